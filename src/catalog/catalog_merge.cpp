#include "catalog/catalog_merge.h"

#include <cstdint>
#include <memory>

#include "catalog/catalog_format.h"
#include "catalog/disk_retry.h"
#include "catalog/entry_storage.h"
#include "catalog/file_chooser.h"
#include "entries/keyword_dictionary.h"
#include "platform/paths.h"
#include "widgets/message_box.h"
#include "widgets/progress.h"

namespace qlz {

namespace {

std::string FileOf(const CatalogPath& path) {
  return Utf8ToCp437(path.Name.Str() + path.Ext.Str());
}

void ClearWorkArea(Ui& ui) {
  ui.screen.FillRect(10, 2, 15, 78, ui.colors.Colors[2], ' ');
}

void ReportMergeDiskError(Ui& ui, int count, const CatalogPath& chosen) {
  ClearWorkArea(ui);
  MessageBox(ui, "The file merge was aborted due to a disk error.", MergeCountLine(count, chosen),
             MessageKind::PressAnyKey, ui.colors.Colors[11]);
}

std::string FullName(const CatalogPath& path) {
  return path.Dir.Str() + path.Name.Str() + path.Ext.Str();
}

}  // namespace

std::string MergeCountLine(int count, const CatalogPath& chosen) {
  return std::to_string(count) + " entries were merged from \"" + FileOf(chosen) + ".\"";
}

bool IsOpenCatalogFile(const CatalogSession& session, const CatalogPath& chosen) {
  const CatalogPath& open = session.path;
  if (chosen.Name == open.Name &&
      CanonicalDirectory(chosen.Dir.View()) == CanonicalDirectory(open.Dir.View())) {
    return true;
  }
  // The same file under another name: a link to it, either way round. Only files that
  // exist resolve, so two missing names never count as one.
  const std::string resolved = ResolvedPath(FullName(chosen));
  return !resolved.empty() && resolved == ResolvedPath(FullName(open));
}

int MergeChosenFile(CatalogSession& session, Ui& ui, const CatalogPath& chosen) {
  FileSystem& files = session.files;
  IoResult opened = io::Ok;
  std::unique_ptr<File> file = files.Open(FullName(chosen), OpenMode::Read, opened);
  if (!file || opened != io::Ok) return 0;
  std::uint8_t count_bytes[2] = {};
  if (file->Seek(kCatalogCountOffset) != io::Ok ||
      ReadWithRetry(ui, files, *file, count_bytes, sizeof count_bytes) != io::Ok) {
    file->Close();
    return 0;
  }
  const int total = count_bytes[0] | (count_bytes[1] << 8);

  ClearWorkArea(ui);
  OpenProgress(ui, 12, 20, total, "file merge", "Merging \"" + FileOf(chosen) + "\"...");
  int merged = 0;
  std::uint8_t payload[kMaxEntryPayload];
  for (int i = 1; i <= total; ++i) {
    if (!CheckEntryMemory(session, ui)) break;
    std::uint8_t header_bytes[kCatalogRecordHeaderSize];
    if (ReadWithRetry(ui, files, *file, header_bytes, sizeof header_bytes) != io::Ok) {
      ReportMergeDiskError(ui, merged, chosen);
      file->Close();
      return merged;
    }
    if (StepProgress(ui, i)) {
      MessageBox(ui, "The file merge was aborted before all entries were merged.",
                 MergeCountLine(merged, chosen), MessageKind::PressAnyKeyQuiet,
                 ui.colors.Colors[12]);
      file->Close();
      return merged;
    }
    const RecordHeader header = ReadRecordHeader(header_bytes);
    bool damaged = false;
    if (header.RecordKind == kEntryRecordKind) {
      // An entry record longer than any the store writes cannot be one of its records.
      EntryRecord entry;
      damaged = header.PayloadLength > kMaxEntryPayload ||
                ReadWithRetry(ui, files, *file, payload, header.PayloadLength) != io::Ok ||
                DecodeEntry(payload, header.PayloadLength, entry) != StoreOk;
      if (!damaged) {
        const StoreResult slot = AddEntry(session, ui, entry);
        if (slot <= 0) {
          ShowStoreError(ui, slot);
          break;
        }
        ++merged;
        // The dictionary gets the keywords as the catalog now holds them.
        const EntrySummary* summary = session.index.Slots[slot].Summary;
        UpdateKeywords(session.keywords, "",
                       summary ? summary->Keywords.View() : entry.Field(KeywordsField).View());
      }
    } else if (header.RecordKind == kFreeRecordKind) {
      damaged = file->Seek(file->Position() + header.PayloadLength) != io::Ok;
    } else {
      damaged = true;
    }
    if (damaged) {
      ReportMergeDiskError(ui, merged, chosen);
      file->Close();
      return merged;
    }
  }
  ClearWorkArea(ui);
  MessageBox(ui, MergeCountLine(merged, chosen), "", MessageKind::PressAnyKeyQuiet,
             ui.colors.Colors[12]);
  file->Close();
  return merged;
}

void MergeCatalog(CatalogSession& session, Ui& ui) {
  CatalogPath chosen = session.path;
  if (!ChooseCatalogFile(session.files, ui, chosen, "MERGE")) return;
  if (IsOpenCatalogFile(session, chosen)) {
    MessageBox(ui, "You cannot merge a file with itself.", "Please select another file to merge.",
               MessageKind::PressAnyKey, ui.colors.Colors[11]);
    return;
  }
  MergeChosenFile(session, ui, chosen);
}

}  // namespace qlz
