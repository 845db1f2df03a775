// Loads a full catalog and keeps it open, then reports the peak resident memory of the
// process (read it with /usr/bin/time -v as well).
#include <sys/resource.h>

#include <cstdio>
#include <memory>

#include "catalog/catalog_index.h"
#include "full_catalog.h"

namespace {

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main() {
  using namespace qlz;
  const bench::FullCatalog catalog;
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
