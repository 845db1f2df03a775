// qlzcat keywords: every keyword with its use count, or one renamed or merged.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/entry_storage.h"
#include "catalog/store_transaction.h"
#include "entries/entry_text.h"
#include "entries/keyword_dictionary.h"
#include "qlzcat/catalog_walk.h"
#include "qlzcat/commands.h"
#include "qlzcat/keyword_edit.h"
#include "qlzcat/messages.h"
#include "qlzcat/subcommands.h"
#include "text/cp437.h"
#include "text/text_ops.h"

namespace qlz {

namespace {

// The order of the keyword index: A-Z folded, then bytes, a prefix first.
bool KeywordBefore(const std::string& a, const std::string& b) {
  // Two spellings that differ only in A-Z against a-z come out as neither before the other, so a
  // map ordered by this takes them as one key. The casts hand FoldCase values from 0 to 255, where
  // a signed char would make the CP437 characters from 0x80 up negative.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return FoldCase(static_cast<std::uint8_t>(x)) < FoldCase(static_cast<std::uint8_t>(y));
  });
}

// Reads the whole catalog strictly, then counts in a map ordered by KeywordBefore, so walking the
// map gives the rows already in index order. Both output forms come from that one map.
int ListKeywords(Tool& tool, const std::string& file, bool json) {
  std::vector<std::uint8_t> bytes;
  CatalogContents contents;
  int status = kExitOk;
  // ReadStrict has already printed the problem and set status, so nothing more is said here.
  if (!ReadStrict(tool, file, bytes, contents, status)) return status;
  // Counted here, not in the dictionary, whose counts stop at 255.
  std::map<std::string, std::pair<std::string, int>, decltype(&KeywordBefore)> counts(
      &KeywordBefore);
  for (const EntryRecord& e : contents.entries) {
    for (const std::string_view k : SplitKeywordList(e.Field(KeywordsField).View())) {
      // emplace leaves an existing key alone, so the first spelling met is the one shown. "Games"
      // in one entry and then "GAMES" in two others make one row, "Games" with 3. The count starts
      // at 0 because the next line adds the first use as well.
      auto [it, added] = counts.emplace(std::string(k), std::make_pair(std::string(k), 0));
      ++it->second.second;
    }
  }
  if (json) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    // The keywords are turned into UTF-8 first, since dump throws on a string that is not valid
    // UTF-8.
    for (const auto& [key, value] : counts)
      all.push_back({{"keyword", Cp437ToUtf8(value.first)}, {"count", value.second}});
    tool.out << all.dump(2) << "\n";
    return kExitOk;
  }
  for (const auto& [key, value] : counts) {
    std::string n = std::to_string(value.second);
    // Counts are right-aligned in six places: 42 gets four blanks before it. The size test keeps
    // the unsigned subtraction from wrapping when a count has more than six digits.
    tool.out << std::string(n.size() < 6 ? 6 - n.size() : 0, ' ') << n << "  "
             << Cp437ToUtf8(value.first) << "\n";
  }
  return kExitOk;
}

// Converts first and checks afterwards, so that the length limit counts CP437 characters, one byte
// each, and not the bytes typed. The first rule broken sets reason; keyword may have been
// overwritten by then, so a caller uses it only after true.
bool KeywordArgument(const std::string& text, std::string& keyword, std::string& reason) {
  if (!HostToCp437(text, keyword, reason)) return false;
  // The test for empty has to stand first: front() and back() are undefined on an empty string.
  if (keyword.empty() || keyword.front() == ' ' || keyword.back() == ' ') {
    reason = "a keyword is not empty and has no blanks at its ends";
    return false;
  }
  if (keyword.find(',') != std::string::npos || keyword.find('\xFF') != std::string::npos) {
    reason = "a keyword holds no comma";
    return false;
  }
  if (keyword.size() > static_cast<std::size_t>(kKeywordCapacity)) {
    reason = "a keyword is at most 20 characters long";
    return false;
  }
  return true;
}

// Renames or merges in four steps: check both keywords, load the catalog, collect the entries that
// hold the old keyword, then edit them all between BeginChange and EndChange. The keywords are
// checked before the catalog is touched. Once it is loaded, every way out has to close the
// session.
int EditKeywords(Tool& tool, const std::string& file, const std::string& from_text,
                 const std::string& to_text, bool merge) {
  std::string from, to, reason;
  if (!KeywordArgument(from_text, from, reason))
    return tool.Fail(file, "\"" + from_text + "\": " + reason);
  if (!KeywordArgument(to_text, to, reason))
    return tool.Fail(file, "\"" + to_text + "\": " + reason);
  CatalogSession session(tool.files);
  std::string problem;
  if (!ToolCatalogPath(tool.files, file, session.path, problem)) return tool.Fail(file, problem);
  int status = kExitOk;
  ToolEvents events(tool.err);
  if (!LoadForWriting(tool, file, session, events, status)) return status;

  // The summaries stay put while others are deleted and added, so they are collected
  // first and their slots looked up one by one.
  std::vector<const EntrySummary*> holding;
  // Slots count from 1, and one without a summary is passed over. FindKeywordInList gives a number
  // above 0 when the keyword is in the list.
  for (int s = 1; s <= session.index.RecordCount; ++s) {
    const EntrySummary* summary = session.index.Slots[s].Summary;
    if (summary != nullptr && FindKeywordInList(summary->Keywords.View(), from) > 0)
      holding.push_back(summary);
  }
  if (holding.empty()) {
    CloseCatalogAtExit(session, events);
    return tool.Fail(file, "no entry holds the keyword \"" + from_text + "\"; nothing changed");
  }
  int changed = 0;
  int refused = 0;
  // Every entry changes in one step: should anything fail, the catalog stays as it was.
  const auto give_up = [&](const std::string& why) {
    // The change is abandoned before the catalog is closed. From BeginChange on, a failure inside
    // the loop has to leave through here, or the change would stay open.
    AbandonChange(session);
    CloseCatalogAtExit(session, events);
    return tool.Fail(file, why + "; the catalog is unchanged");
  };
  BeginChange(session);
  for (const EntrySummary* summary : holding) {
    const int slot = SlotOfSummary(session.index, summary);
    EntryRecord entry;
    if (const StoreResult rd = ReadEntry(session, events, slot, entry); rd != StoreOk)
      return give_up("an entry cannot be read: " + StoreText(rd));
    // The edit works on a separate list, so the entry keeps its keywords until the result is known
    // to be good. A refusal concerns this entry alone: it is reported and counted, and the loop
    // goes on.
    ShortString list = entry.Field(KeywordsField);
    const KeywordEdit edit = EditKeyword(list, from, to, merge, reason);
    if (edit == KeywordEdit::Refused) {
      ++refused;
      tool.err << file << ": \"" << Cp437ToUtf8(entry.Field(TitleField).View())
               << "\" left as it was: " << reason << "\n";
      continue;
    }
    // An entry already in the wanted form is neither stored again nor counted, so renaming a
    // keyword to its exact present form can end with "0 entries changed" and kExitOk.
    if (edit == KeywordEdit::Unchanged) continue;
    entry.Field(KeywordsField) = list.View();
    // As the entry editor stores a changed entry: the old one is replaced by the new. In
    // a catalog whose records are all taken there may be no room for that; the entry is
    // then rewritten in its own record, when it fits there.
    const bool full = session.index.RecordCount >= kMaxRecords;
    const StoreResult done = full ? RewriteEntryInPlace(session, events, slot, entry)
                                  : ReplaceEntry(session, events, slot, entry);
    if (done == StoreCatalogFull) {
      return give_up("\"" + Cp437ToUtf8(entry.Field(TitleField).View()) +
                     "\" cannot be stored: the catalog holds 2500 records, the most it can, and "
                     "the changed entry is longer than its record (a new keyword no longer than "
                     "the old one fits; or move some entries to another catalog)");
    }
    // Storing succeeds with a number above 0, unlike the calls that are compared with StoreOk, so
    // everything else is a failure.
    if (done <= 0)
      return give_up("\"" + Cp437ToUtf8(entry.Field(TitleField).View()) +
                     "\" cannot be stored: " + StoreText(done));
    ++changed;
  }
  if (const StoreResult end = EndChange(session, StoreRetryAsk(session, events)); end != StoreOk) {
    CloseCatalogAtExit(session, events);
    return tool.Fail(
        file, "the changes cannot be written: " + StoreText(end) + "; the catalog is unchanged");
  }
  CloseCatalogAtExit(session, events);
  tool.out << file << ": " << changed << (changed == 1 ? " entry" : " entries") << " changed";
  if (refused > 0) tool.out << ", " << refused << " left as they were";
  tool.out << "\n";
  // Refused entries do not hold back the others. With five entries found and one refused, four are
  // written, the line reads "4 entries changed, 1 left as they were", and the status is still
  // kExitFinding.
  return refused > 0 ? kExitFinding : kExitOk;
}

}  // namespace

void KeywordsOptions(CLI::App& command, Arguments& arguments) {
  CLI::Option* rename_opt =
      command.add_option("--rename", arguments.rename, "rename keyword OLD to NEW in every entry")
          ->expected(2)
          ->type_name("OLD NEW");
  // Exactly two values are taken, as for --rename, which is why RunKeywords may read elements 0
  // and 1 unchecked. The two options exclude each other.
  command.add_option("--merge", arguments.merge, "replace keyword A by B, keeping one B per entry")
      ->expected(2)
      ->type_name("A B")
      ->excludes(rename_opt);
  command.add_flag("--json", arguments.json, "the list as a JSON array");
  command.add_option("FILE", arguments.file, "the catalog")->required();
}

int RunKeywords(Tool& tool, const Arguments& arguments) {
  const std::string& file = arguments.file;
  // A vector that is not empty means its option was given; the last argument of EditKeywords tells
  // rename (false) from merge (true). With neither option the keywords are listed, the only case
  // in which --json counts.
  if (!arguments.rename.empty())
    return EditKeywords(tool, file, arguments.rename[0], arguments.rename[1], false);
  if (!arguments.merge.empty())
    return EditKeywords(tool, file, arguments.merge[0], arguments.merge[1], true);
  return ListKeywords(tool, file, arguments.json);
}

}  // namespace qlz
