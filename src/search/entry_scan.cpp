#include "search/entry_scan.h"

#include <algorithm>
#include <new>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/disk_retry.h"
#include "catalog/entry_storage.h"
#include "entries/keyword_dictionary.h"
#include "text/text_ops.h"

namespace qlz {

EntryReader::EntryReader(CatalogSession& session, StoreEvents& events)
    : session_(session), events_(events), buffer_(new (std::nothrow) std::uint8_t[kBlock]) {}

EntryReader::~EntryReader() = default;

bool EntryReader::Fill(std::uint64_t position, std::size_t at_least) {
  const CatalogIndex& index = session_.index;
  const IndexSlot& last = index.Slots[index.RecordCount];
  const std::uint64_t end = std::uint64_t{last.FilePosition} + last.RecordLength;
  const auto length = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(end > position ? end - position : 0, at_least, kBlock));
  length_ = 0;
  if (session_.file->Seek(position) != io::Ok ||
      ReadWithRetry(events_, *session_.file, buffer_.get(), length) != io::Ok) {
    single_until_ = position + length;
    return false;
  }
  start_ = position;
  length_ = length;
  return true;
}

StoreResult EntryReader::Read(int slot, EntryRecord& entry) {
  const CatalogIndex& index = session_.index;
  if (!session_.file || slot < 1 || slot > index.RecordCount ||
      index.Slots[slot].Kind != kEntryRecordKind) {
    return StoreReadError;
  }
  const IndexSlot& at = index.Slots[slot];
  if (buffer_ == nullptr || at.FilePosition < single_until_ ||
      at.RecordLength < kCatalogRecordHeaderSize + kMinEncodedEntry ||
      at.RecordLength > kMaxEntryRecord) {
    return ReadEntry(session_, events_, slot, entry);
  }
  const std::uint64_t position = at.FilePosition;
  const bool held = position >= start_ && position + at.RecordLength <= start_ + length_;
  if (!held && !Fill(position, at.RecordLength)) return ReadEntry(session_, events_, slot, entry);
  const std::uint8_t* record = buffer_.get() + (position - start_);
  if (DecodeEntry(record + kCatalogRecordHeaderSize, at.RecordLength - kCatalogRecordHeaderSize,
                  entry) != StoreOk) {
    return StoreReadError;
  }
  return StoreOk;
}

const std::uint8_t* EntryReader::Record(int slot) {
  const CatalogIndex& index = session_.index;
  if (!session_.file || buffer_ == nullptr || slot < 1 || slot > index.RecordCount ||
      index.Slots[slot].Kind != kEntryRecordKind) {
    return nullptr;
  }
  const IndexSlot& at = index.Slots[slot];
  if (at.FilePosition < single_until_ ||
      at.RecordLength < kCatalogRecordHeaderSize + kMinEncodedEntry ||
      at.RecordLength > kMaxEntryRecord) {
    return nullptr;
  }
  const std::uint64_t position = at.FilePosition;
  const bool held = position >= start_ && position + at.RecordLength <= start_ + length_;
  if (!held && !Fill(position, at.RecordLength)) return nullptr;
  return buffer_.get() + (position - start_);
}

ListedEntries::ListedEntries(CatalogSession& session, StoreEvents& events,
                             std::span<const EntrySummary* const> list)
    : session_(session), events_(events) {
  const CatalogIndex& index = session.index;
  slots_.reserve(list.size());
  std::size_t total = 0;
  for (const EntrySummary* summary : list) {
    const int slot = SlotOfSummary(index, summary);
    slots_.push_back(slot);
    if (slot != 0) total += index.Slots[slot].RecordLength;
  }
  offsets_.assign(list.size(), kNotHeld);
  std::vector<std::size_t> order(list.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return slots_[a] < slots_[b]; });
  bytes_.reserve(total);
  EntryReader reader(session, events);
  for (const std::size_t i : order) {
    if (slots_[i] == 0) continue;
    const std::uint8_t* record = reader.Record(slots_[i]);
    if (record == nullptr) continue;
    offsets_[i] = static_cast<std::uint32_t>(bytes_.size());
    bytes_.insert(bytes_.end(), record, record + index.Slots[slots_[i]].RecordLength);
  }
}

StoreResult ListedEntries::Read(std::size_t i, EntryRecord& entry) {
  if (i >= slots_.size() || slots_[i] == 0) return StoreReadError;
  const int slot = slots_[i];
  if (offsets_[i] == kNotHeld) return ReadEntry(session_, events_, slot, entry);
  const std::uint16_t length = session_.index.Slots[slot].RecordLength;
  return DecodeEntry(bytes_.data() + offsets_[i] + kCatalogRecordHeaderSize,
                     length - kCatalogRecordHeaderSize, entry) == StoreOk
             ? StoreOk
             : StoreReadError;
}

bool EntryContainsText(const EntryRecord& entry, std::string_view term) {
  for (const ShortString& field : entry.Fields) {
    if (FindTextNoCase(field.View(), term, 1) != 0) return true;
  }
  return false;
}

namespace {

void StartScan(SearchState& search, std::uint8_t mode) {
  search.SearchMode = mode;
  search.DropAllReferences();
}

void Append(SearchState& search, const EntrySummary* summary) {
  search.MatchList[++search.MatchCount] = summary;
}

bool IsEntry(const IndexSlot& slot) {
  return slot.Kind == kEntryRecordKind && slot.Summary != nullptr;
}

// The author and contains scans: each readable entry steps the bar, then is tested.
template <typename Test>
bool ScanEntries(CatalogSession& session, StoreEvents& events, SearchState& search, Test matches) {
  EntryReader reader(session, events);
  EntryRecord entry;
  const CatalogIndex& index = session.index;
  for (int i = 1; i <= index.RecordCount; ++i) {
    const IndexSlot& slot = index.Slots[i];
    if (!IsEntry(slot)) continue;
    if (reader.Read(i, entry) != StoreOk) continue;
    if (events.StepProgress(i)) return false;
    if (matches(entry)) Append(search, slot.Summary);
  }
  return true;
}

}  // namespace

void CollectAllEntries(const CatalogSession& session, SearchState& search) {
  StartScan(search, AllEntries);
  const CatalogIndex& index = session.index;
  for (int i = 1; i <= index.RecordCount; ++i) {
    if (IsEntry(index.Slots[i])) Append(search, index.Slots[i].Summary);
  }
}

bool CollectTitleMatches(const CatalogSession& session, StoreEvents& events, SearchState& search) {
  StartScan(search, TitleSearch);
  const std::string_view term = search.SearchTerms.Terms[1].View();
  const CatalogIndex& index = session.index;
  for (int i = 1; i <= index.RecordCount; ++i) {
    const IndexSlot& slot = index.Slots[i];
    if (!IsEntry(slot)) continue;
    if (events.StepProgress(i)) return false;
    if (FindTextNoCase(slot.Summary->Title.View(), term, 1) != 0) Append(search, slot.Summary);
  }
  return true;
}

bool CollectKeywordMatches(const CatalogSession& session, StoreEvents& events,
                           SearchState& search) {
  StartScan(search, KeywordSearch);
  const TermList& terms = search.SearchTerms;
  const CatalogIndex& index = session.index;
  for (int i = 1; i <= index.RecordCount; ++i) {
    const IndexSlot& slot = index.Slots[i];
    if (!IsEntry(slot)) continue;
    // Term 1 is always tried, even with a count of 0.
    for (int t = 1; t == 1 || t <= terms.Count; ++t) {
      if (FindKeywordInList(slot.Summary->Keywords.View(), terms.Terms[t].View()) != 0) {
        Append(search, slot.Summary);
        break;
      }
    }
    if (events.StepProgress(i)) return false;
  }
  return true;
}

bool CollectAuthorMatches(CatalogSession& session, StoreEvents& events, SearchState& search) {
  StartScan(search, AuthorSearch);
  const ShortString term = search.SearchTerms.Terms[1];
  return ScanEntries(session, events, search, [&term](const EntryRecord& entry) {
    return FindTextNoCase(entry.Field(AuthorField).View(), term.View(), 1) != 0;
  });
}

bool CollectContainsMatches(CatalogSession& session, StoreEvents& events, SearchState& search) {
  StartScan(search, ContainsSearch);
  const ShortString term = search.SearchTerms.Terms[1];
  return ScanEntries(session, events, search, [&term](const EntryRecord& entry) {
    return EntryContainsText(entry, term.View());
  });
}

}  // namespace qlz
