/*
 * Fills the search's match list by walking the index from slot 1 to RecordCount and appending
 * pointers to the summaries of entries that pass a test. Each scan starts with StartScan, so
 * results of an earlier search never mix with the new ones. The title and keyword scans judge from
 * the summaries held in the index, while the author and contains scans share ScanEntries, which
 * reads the full record of each entry through one EntryReader.
 */
#include "search/entry_scan.h"

#include <algorithm>
#include <new>

#include "catalog/catalog_format.h"
#include "catalog/disk_retry.h"
#include "catalog/entry_storage.h"
#include "entries/keyword_dictionary.h"
#include "text/text_ops.h"

namespace qlz {

bool EntryContainsText(const EntryRecord& entry, std::string_view term) {
  for (const ShortString& field : entry.Fields) {
    if (FindTextNoCase(field.View(), term, 1) != 0) return true;
  }
  return false;
}

namespace {

// Runs before the first Append, because Append continues from the current MatchCount.
void StartScan(SearchState& search, SearchMode mode) {
  search.SearchMode = mode;
  search.DropAllReferences();
}

// MatchList is 1-based: the count is raised first, so with MatchCount 0 the first summary lands in
// element 1.
void Append(SearchState& search, const EntrySummary* summary) {
  search.MatchList[++search.MatchCount] = summary;
}

// The scans read through Summary without a further test, so a slot must pass here first.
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
    // The step comes before the test, so an entry on which the user cancels is not tested or
    // listed.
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
      // The break keeps an entry single in the list: if terms 2 and 3 both match, it is appended
      // at term 2 and term 3 is not tried.
      if (FindKeywordInList(slot.Summary->Keywords.View(), terms.Terms[t].View()) != 0) {
        Append(search, slot.Summary);
        break;
      }
    }
    // Here the step follows the test, so a match on the entry where the user cancels is already in
    // the list.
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
