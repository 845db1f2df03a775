// One catalogued program: twelve text fields, a category word and four video flags.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/short_string.h"

namespace qlz {

constexpr int kFieldCount = 12;
constexpr int kFieldCapacity = 60;

// Field numbers by which the rest of the system addresses the texts.
enum FieldNumber : int {
  TitleField = 1,
  IssueField = 2,
  KeywordsField = 3,
  AuthorField = 4,
  PublisherField = 5,
  DosField = 6,
  MemoryField = 7,
  HardwareField = 8,
  Description1Field = 9,
  Description2Field = 10,
  Description3Field = 11,
  Description4Field = 12,
};

// Default texts of fields 5 to 8. The codec stores a field equal to its default (ignoring
// the case of A-Z) as a one-byte marker; the entry form fills them in on request.
inline constexpr std::string_view kDefaultPublisher = "Brindlex, Inc.";
inline constexpr std::string_view kDefaultDos = "DOS 2.1 or higher";
inline constexpr std::string_view kDefaultMemory = "256K";
inline constexpr std::string_view kDefaultHardware = "hard disk recommended";

// The default of text field n; empty for the fields that have none.
constexpr std::string_view FieldDefault(int n) {
  switch (n) {
    case PublisherField:
      return kDefaultPublisher;
    case DosField:
      return kDefaultDos;
    case MemoryField:
      return kDefaultMemory;
    case HardwareField:
      return kDefaultHardware;
    default:
      return {};
  }
}

struct EntryRecord {
  std::uint16_t Category = 0;  // group * 256 + subcategory; 0 = none
  std::uint8_t Mono = 0;
  std::uint8_t CGA = 0;
  std::uint8_t EGA = 0;
  std::uint8_t VGA = 0;
  ShortString Fields[kFieldCount] = {
      ShortString(kFieldCapacity), ShortString(kFieldCapacity), ShortString(kFieldCapacity),
      ShortString(kFieldCapacity), ShortString(kFieldCapacity), ShortString(kFieldCapacity),
      ShortString(kFieldCapacity), ShortString(kFieldCapacity), ShortString(kFieldCapacity),
      ShortString(kFieldCapacity), ShortString(kFieldCapacity), ShortString(kFieldCapacity)};

  // Text field n, 1..12.
  ShortString& Field(int n) { return Fields[n - 1]; }
  const ShortString& Field(int n) const { return Fields[n - 1]; }

  friend bool operator==(const EntryRecord& a, const EntryRecord& b) {
    if (a.Category != b.Category || a.Mono != b.Mono || a.CGA != b.CGA || a.EGA != b.EGA ||
        a.VGA != b.VGA)
      return false;
    for (int i = 0; i < kFieldCount; ++i) {
      if (!(a.Fields[i] == b.Fields[i])) return false;
    }
    return true;
  }
};

}  // namespace qlz
