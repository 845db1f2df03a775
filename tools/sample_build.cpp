// Builds the sample catalog from its readable source through the catalog store, as if
// every entry had been typed in: sample_build SOURCE OUT.QLX (OUT.QLX is replaced).
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "catalog/catalog_index.h"
#include "catalog/catalog_location.h"
#include "catalog/catalog_session.h"
#include "catalog/entry_storage.h"
#include "catalog/store_events.h"
#include "platform/posix_file_system.h"
#include "tools/sample_source.h"

// Returns 2 for wrong usage, 1 for any failure it reports and 0 once every entry is stored.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: sample_build SOURCE OUT.QLX\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "sample_build: " << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::stringstream text;
  // An empty source inserts nothing and sets the fail state of text, yet text.str() still yields
  // an empty string for the parser.
  text << in.rdbuf();
  qlz::SampleCatalog sample;
  std::string error;
  // The whole source is parsed before the output path is touched, so a source error leaves an
  // existing catalog as it was.
  if (!qlz::ParseSampleSource(text.str(), sample, error)) {
    std::cerr << argv[1] << ": " << error << "\n";
    return 1;
  }

  qlz::PosixFileSystem files;
  auto session = std::make_unique<qlz::CatalogSession>(files);
  if (qlz::CatalogPathFromArgument(files, argv[2], session->path) != qlz::LocationProblem::None) {
    std::cerr << "sample_build: " << argv[2] << ": no catalog location holds it\n";
    return 1;
  }
  const std::string out = qlz::CatalogFileOf(session->path);
  // The comment has to be in the session's path before CreateCatalog, which receives it only
  // through the session.
  session->path.Comment = sample.comment;
  files.Remove(out);  // the build's own product, made again
  qlz::PlainStoreEvents events(&std::cerr);
  if (qlz::CreateCatalog(*session, events) != qlz::StoreOk) {
    std::cerr << "sample_build: " << out << ": cannot be created\n";
    return 1;
  }
  for (const qlz::EntryRecord& entry : sample.entries) {
    // Zero counts as a failure here, just like a negative result.
    if (qlz::AddEntry(*session, events, entry) <= 0) {
      std::cerr << "sample_build: " << out << ": an entry could not be added\n";
      // The session is closed before its file is removed, so a failed build does not keep a partly
      // filled catalog in use.
      qlz::CloseCatalogAtExit(*session, events);
      files.Remove(out);
      return 1;
    }
  }
  qlz::CloseCatalogAtExit(*session, events);
  return 0;
}
