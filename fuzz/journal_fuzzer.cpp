// Decodes arbitrary bytes as the rollback journal of an arbitrary in-memory catalog,
// validates it and rolls it back as an opening would, without touching a file.
//
// The first byte chooses repairs that let the fuzzer past the checks it cannot forge:
// bit 0 sets both checksums right, bit 1 gives the journal the catalog's identity, bit 2
// sets the recorded old checksum to that of the rollback, bit 3 makes the catalog one a
// torn change could leave (the regions' old bytes, then the change's writes, put in). Bytes 1 and 2
// give the length of the catalog that follows; the rest is the journal.
//
// Beyond the sanitizers it checks what must hold whatever the bytes are: a journal is
// applied only when its structure holds and the rollback gives the recorded checksum;
// the result is exactly the old size, holds the catalog's own bytes wherever no region
// lies, and a journal not applied leaves the catalog as it was.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "catalog/rollback_journal.h"

namespace {

using namespace qlz;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "journal fuzzer: %s\n", what);
  std::abort();
}

void Put(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t Get(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t n) {
  std::uint64_t value = 0;
  for (std::size_t i = n; i > 0; --i) value = (value << 8) | bytes[at + i - 1];
  return value;
}

// Head checksum at 44, and the trailing one after the part whose length stands at 40.
void FixChecksums(std::vector<std::uint8_t>& j) {
  if (j.size() < kJournalHeadSize) return;
  Put(j, 44, Crc32Of(j.data(), 44), 4);
  const std::uint64_t body = Get(j, 40, 4);
  if (body <= j.size() - kJournalHeadSize && j.size() - kJournalHeadSize - body >= 4) {
    const std::size_t end = kJournalHeadSize + static_cast<std::size_t>(body);
    Put(j, end, Crc32Of(j.data(), end), 4);
  }
}

constexpr FileIdentity kIdentity{3, 77};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t repairs = data[0];
  const std::size_t catalog_size =
      std::min<std::size_t>(static_cast<std::size_t>(data[1] | (data[2] << 8)), size - 3);
  std::vector<std::uint8_t> original(data + 3, data + 3 + catalog_size);
  std::vector<std::uint8_t> journal(data + 3 + catalog_size, data + size);

  if ((repairs & 2) != 0 && journal.size() >= 24) {
    Put(journal, 8, kIdentity.device, 8);
    Put(journal, 16, kIdentity.inode, 8);
  }
  if ((repairs & 1) != 0) FixChecksums(journal);
  if ((repairs & 8) != 0) {
    JournalImage image;
    if (DecodeJournal(journal.data(), journal.size(), image) == JournalFault::None) {
      for (const JournalImage::Saved& r : image.regions) {
        for (std::size_t i = 0; i < r.bytes.size() && r.offset + i < original.size(); ++i) {
          original[static_cast<std::size_t>(r.offset) + i] = r.bytes[i];
        }
      }
      for (const JournalImage::Saved& w : image.written) {
        for (std::size_t i = 0; i < w.bytes.size() && w.offset + i < original.size(); ++i) {
          original[static_cast<std::size_t>(w.offset) + i] = w.bytes[i];
        }
      }
    }
  }
  if ((repairs & 4) != 0) {
    JournalImage image;
    if (DecodeJournal(journal.data(), journal.size(), image) == JournalFault::None) {
      std::vector<std::uint8_t> restored = original;
      RollBackInMemory(image, restored);
      Put(journal, 32, Crc32Of(restored.data(), restored.size()), 4);
      FixChecksums(journal);
    }
  }

  JournalImage decoded;
  const JournalFault fault = DecodeJournal(journal.data(), journal.size(), decoded);
  if (fault == JournalFault::None && !ValidateJournal(decoded)) Fail("decoded but invalid");

  int reads = 0;
  std::vector<std::uint8_t> catalog;
  const JournalFinding finding = ClassifyJournal(
      journal.data(), journal.size(), kIdentity, "FUZZ.QLX",
      [&](std::vector<std::uint8_t>& out) {
        ++reads;
        out = original;
        return io::Ok;
      },
      catalog);
  if (reads > 1) Fail("catalog read twice");
  if (reads == 0) catalog = original;

  if (finding.state != JournalState::Hot) {
    if (catalog != original) Fail("a journal not applied changed the catalog");
    if (finding.state == JournalState::Refused && finding.fault == JournalFault::None) {
      Fail("refused without a fault");
    }
    return 0;
  }
  const JournalImage& image = finding.image;
  if (fault != JournalFault::None) Fail("applied a journal that does not decode");
  if (!ValidateJournal(image)) Fail("applied an invalid journal");
  if (catalog.size() != image.old_size) Fail("rollback not of the old size");
  if (Crc32Of(catalog.data(), catalog.size()) != image.old_crc) Fail("rollback checksum");
  // Outside the regions the catalog keeps its own bytes (zero past its end).
  std::vector<bool> covered(catalog.size(), false);
  for (const JournalImage::Saved& r : image.regions) {
    for (std::size_t i = 0; i < r.bytes.size(); ++i) {
      covered[static_cast<std::size_t>(r.offset) + i] = true;
      if (catalog[static_cast<std::size_t>(r.offset) + i] != r.bytes[i])
        Fail("region not put back");
    }
  }
  for (std::size_t p = 0; p < catalog.size(); ++p) {
    const std::uint8_t own = p < original.size() ? original[p] : 0;
    if (!covered[p] && catalog[p] != own) Fail("a byte outside the regions changed");
  }
  return 0;
}
