// A catalog read into memory as the program would load it, so that the reading commands
// run the program's own scans and sorts on it: the bytes are read under a shared lock
// (a program changing the catalog holds it exclusively), a journal left by an interrupted
// change is applied in memory, and the index and summaries are built over them exactly as
// the store builds them. Nothing is ever written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_session.h"
#include "platform/file_system.h"
#include "qlzcat/tool.h"

namespace qlz {

class CatalogCopy {
 public:
  explicit CatalogCopy(FileSystem& files) : session_(files) {}

  // Reads the catalog at path; a journal found beside it is reported on the tool's error
  // stream as the reading commands report it. False, with problem set to what is wrong in
  // the tool's words, when it cannot be read, is locked for writing, or is no sound
  // catalog (as the program's load would refuse it).
  bool Read(Tool& tool, const std::string& path, std::string& problem);

  // The session over the copy: its index, summaries and a read-only file of the bytes.
  CatalogSession& Session() { return session_; }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  CatalogSession session_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace qlz
