// qlzcat find: the entries of one or many catalogs that a search of the program finds,
// by the program's own scans (title, author, keywords, text anywhere), sorted as the
// program sorts titles. Reading only.
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/entry_storage.h"
#include "catalog/store_events.h"
#include "entries/entry_text.h"
#include "platform/paths.h"
#include "qlzcat/catalog_copy.h"
#include "qlzcat/commands.h"
#include "qlzcat/csv.h"
#include "qlzcat/messages.h"
#include "qlzcat/subcommands.h"
#include "search/entry_scan.h"
#include "search/match_sort.h"
#include "search/search_state.h"
#include "text/cp437.h"
#include "text/text_ops.h"

namespace qlz {

namespace {

// Held by value, because the matches of all catalogs are sorted and printed after the copy each
// one came from is gone.
struct Match {
  std::string catalog;
  EntrySummary summary;              // for the program's order
  std::string title, issue, author;  // as decoded, code page 437
};

// The catalogs named: files as given, directories (with -r) walked for catalog files in
// name order, links to directories not followed.
void CatalogsOf(const std::string& argument, bool recursive, std::vector<std::string>& found) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Anything that is not a directory, a missing name included, is passed on as given, so that
  // SearchCatalog reports what is wrong with it. The same goes for a directory without -r.
  if (!recursive || !fs::is_directory(argument, error)) {
    found.push_back(argument);
    return;
  }
  std::vector<std::string> here;
  for (fs::recursive_directory_iterator
           it(argument, fs::directory_options::skip_permission_denied, error),
       end;
       !error && it != end; it.increment(error)) {
    // is_regular_file looks through symbolic links, so a link to a catalog file is taken although
    // links to directories are not entered.
    if (it->is_regular_file(error) && HasCatalogExtension(it->path().filename().string()))
      here.push_back(it->path().string());
  }
  // The iterator promises no order. Only the names found under this argument are sorted; the
  // arguments themselves keep the order of the command line.
  std::sort(here.begin(), here.end());
  found.insert(found.end(), here.begin(), here.end());
}

// The search terms as the program's dialogs leave them: a text trimmed at both ends, or
// for keywords each keyword of a comma-separated list.
bool SearchTerms(const Arguments& a, TermList& terms, std::string& problem) {
  std::string text;
  if (!HostToCp437(a.words, text, problem)) return false;
  std::vector<std::string> parts;
  if (a.mode == "keyword") {
    // Cuts at each comma: "dos,games" has one at 3, giving substr(0, 3) = "dos" and start = 4; the
    // next search finds none, so the rest, "games", is the last part. An empty part, as in "a,,b",
    // is kept here and dropped below.
    for (std::size_t start = 0;;) {
      const std::size_t comma = text.find(',', start);
      parts.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  } else {
    parts.push_back(text);
  }
  terms.Count = 0;
  for (const std::string& part : parts) {
    ShortString term(255);
    term = part;
    TrimTrailingChar(term, ' ');
    TrimLeadingChar(term, ' ');
    if (term.Empty()) continue;
    // Measured after trimming and in code page 437, where a character is one byte, so blanks
    // around a term do not count and an accented letter counts once.
    if (term.Length() > kSearchTermCapacity) {
      problem = "\"" + Cp437ToUtf8(term.View()) + "\": a search text is at most 20 characters";
      return false;
    }
    // Checked before the term is stored, so that the increment below cannot pass kMaxSearchTerms.
    if (terms.Count == kMaxSearchTerms) {
      problem = "at most 14 keywords are searched for at once";
      return false;
    }
    // Terms is filled from index 1: Count is raised first and then names the last term in use.
    terms.Terms[++terms.Count] = term.View();
  }
  // Reached with no terms when the words were only blanks, or commas with nothing between them.
  if (terms.Count == 0) {
    problem = "nothing to search for";
    return false;
  }
  return true;
}

// One catalog searched as the program searches its open one; false when it cannot be.
bool SearchCatalog(Tool& tool, const std::string& path, const Arguments& a, const TermList& terms,
                   SearchState& search, std::vector<Match>& matches) {
  // The session and all that the search collects from it depend on this copy, so it is declared
  // first and lives until the function returns.
  CatalogCopy copy(tool.files);
  std::string problem;
  // The status is not needed: returning false is enough for Find to set its own exit status.
  if (int status = 0; !RefuseNonRegular(tool, path, path, status)) return false;
  if (!copy.Read(tool, path, problem)) {
    tool.Fail(path, problem);
    return false;
  }
  CatalogSession& session = copy.Session();
  PlainStoreEvents events;
  // The search state is shared by all catalogs, so the terms are set anew before each scan.
  search.SearchTerms = terms;
  if (a.mode == "title") {
    CollectTitleMatches(session, events, search);
  } else if (a.mode == "author") {
    CollectAuthorMatches(session, events, search);
  } else if (a.mode == "keyword") {
    CollectKeywordMatches(session, events, search);
  } else {
    CollectContainsMatches(session, events, search);
  }
  EntryReader reader(session, events);
  // MatchList counts from 1, as the search terms do.
  for (int m = 1; m <= search.MatchCount; ++m) {
    const EntrySummary& summary = *search.MatchList[m];
    EntryRecord entry;
    // The summary serves to find the entry's slot; the title, issue and author shown are read from
    // the stored entry.
    if (reader.Read(SlotOfSummary(session.index, &summary), entry) != StoreOk) continue;
    matches.push_back(Match{path, summary, entry.Field(TitleField).Str(),
                            entry.Field(IssueField).Str(), entry.Field(AuthorField).Str()});
  }
  // MatchList points at summaries of this session, which ends with the function. The references
  // must go before that, as the same search state is used for the next catalog.
  search.DropAllReferences();
  return true;
}

// Checks the terms before touching a catalog, searches the catalogs one after another into a
// single list, then sorts and prints that list. A catalog that fails does not stop the others:
// their matches are still printed, but the failure decides the exit status.
int Find(Tool& tool, const Arguments& a) {
  TermList terms;
  std::string problem;
  if (!SearchTerms(a, terms, problem)) {
    tool.err << "qlzcat: find: " << problem << "\n";
    return kExitUsage;
  }
  std::vector<std::string> catalogs;
  for (const std::string& f : a.files) CatalogsOf(f, a.recursive, catalogs);
  auto search = std::make_unique<SearchState>();
  std::vector<Match> matches;
  bool failed = false;
  {
    // The block ends the progress display before any result is written.
    Progress progress(tool, "find", static_cast<int>(catalogs.size()));
    int done = 0;
    for (const std::string& c : catalogs) {
      if (!SearchCatalog(tool, c, a, terms, *search, matches)) failed = true;
      progress.Step(++done);
    }
  }
  // The program's title order; equal entries keep the order of the catalogs.
  std::stable_sort(matches.begin(), matches.end(), [](const Match& x, const Match& y) {
    // x goes first when y lies after it. For equal entries this must be false both ways, since
    // stable_sort needs a strict order and only then leaves them as they were collected.
    return After(y.summary, x.summary, ByTitle);
  });
  if (a.json) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const Match& m : matches) {
      nlohmann::ordered_json o;
      // The path is already in the host's form and is written as it is; only the texts from the
      // catalog need converting from code page 437.
      o["catalog"] = m.catalog;
      o["title"] = Cp437ToUtf8(m.title);
      o["issue"] = Cp437ToUtf8(m.issue);
      o["author"] = Cp437ToUtf8(m.author);
      all.push_back(std::move(o));
    }
    tool.out << all.dump(2) << "\n";
  } else if (a.csv) {
    // The header row is written even when nothing matched, just as the JSON form then gives an
    // empty array.
    tool.out << CsvRecord({"catalog", "title", "issue", "author"});
    for (const Match& m : matches) {
      tool.out << CsvRecord(
          {m.catalog, Cp437ToUtf8(m.title), Cp437ToUtf8(m.issue), Cp437ToUtf8(m.author)});
    }
  } else {
    for (const Match& m : matches) {
      tool.out << m.catalog << ": " << Cp437ToUtf8(m.title) << " | " << Cp437ToUtf8(m.issue)
               << " | " << Cp437ToUtf8(m.author) << "\n";
    }
  }
  tool.out.flush();
  // As grep: 0 something matched, 1 nothing did, 2 a catalog could not be searched.
  if (failed) return kExitUsage;
  return matches.empty() ? kExitFinding : kExitOk;
}

}  // namespace

void FindOptions(CLI::App& command, Arguments& arguments) {
  // Set while the options are declared, before parsing, so it holds unless one of the flag
  // callbacks replaces it. The callbacks keep a reference to arguments, which must therefore
  // outlive the parse.
  arguments.mode = "text";
  CLI::Option* title = command.add_flag_callback(
      "--title", [&arguments] { arguments.mode = "title"; }, "search the titles");
  CLI::Option* author = command.add_flag_callback(
      "--author", [&arguments] { arguments.mode = "author"; }, "search the authors");
  CLI::Option* keyword = command.add_flag_callback(
      "--keyword", [&arguments] { arguments.mode = "keyword"; },
      "entries holding any of the keywords (WORDS: a comma-separated list)");
  CLI::Option* text = command.add_flag_callback(
      "--text", [&arguments] { arguments.mode = "text"; },
      "search every field of the entries (the default)");
  // An exclusion works in both directions, so each pair is named once: three here, then two, then
  // one cover the six pairs of the four flags.
  title->excludes(author, keyword, text);
  author->excludes(keyword, text);
  keyword->excludes(text);
  CLI::Option* json = command.add_flag("--json", arguments.json, "as a JSON array");
  // As the two exclude each other, the order in which Find tests json and csv does not matter.
  command.add_flag("--csv", arguments.csv, "as CSV with a header row")->excludes(json);
  command.add_flag("-r,--recursive", arguments.recursive,
                   "walk directories for catalog files (*.QLX in any letter case)");
  command.add_option("WORDS", arguments.words, "the text searched for (at most 20 characters)")
      ->required();
  command.add_option("FILE", arguments.files, "catalog files (or directories, with -r)")
      ->required();
}

int RunFind(Tool& tool, const Arguments& arguments) {
  return Find(tool, arguments);
}

}  // namespace qlz
