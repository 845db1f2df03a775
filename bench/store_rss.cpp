// Loads a full catalog and keeps it open, then reports the peak resident memory of the
// process (read it with /usr/bin/time -v as well). With "merge", the full catalog is
// merged into an empty one instead, and the peak during the merge is reported.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "catalog/catalog_index.h"
#include "catalog/catalog_merge.h"
#include "full_catalog.h"

namespace {

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int Merge(const qlz::bench::FullCatalog& catalog) {
  using namespace qlz;
  bench::LoadRig rig(catalog);
  CatalogSession& session = *rig.session;
  CatalogPath source = session.path;
  session.path.Name = "NEW";
  if (CreateCatalog(session, rig.events) != StoreOk) return 1;
  const long before = PeakKilobytes();
  const MergeOutcome m = MergeCatalogFile(session, rig.events, source);
  std::printf("merge stop %d, %d entries merged\n", static_cast<int>(m.stop), m.merged);
  std::printf("peak resident: %ld KB before merging, %ld KB after the merge\n", before,
              PeakKilobytes());
  CloseCatalogAtExit(session, rig.events);
  return m.stop == MergeStop::Done && m.merged == kMaxRecords ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qlz;
  const bench::FullCatalog catalog;
  if (argc > 1 && std::strcmp(argv[1], "merge") == 0) return Merge(catalog);
  bench::LoadRig rig(catalog);
  CatalogSession* session = rig.session.get();
  StoreEvents& events = rig.events;
  const long before = PeakKilobytes();
  const StoreResult r = LoadCatalog(*session, events);
  std::printf("load result %d, %u entries, file %zu bytes\n", r, session->index.EntryCount,
              catalog.Size());
  std::printf("peak resident: %ld KB before loading, %ld KB with the catalog open\n", before,
              PeakKilobytes());
  CloseCatalogAtExit(*session, events);
  return r == StoreOk ? 0 : 1;
}
