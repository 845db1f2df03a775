// The printer behind a small interface: a printout is opened, written as code page 437 text
// and closed, and every step reports an I/O result. The host realisations are in
// posix_printer.h; tests use their own.
#pragma once

#include <memory>
#include <string_view>

#include "platform/file_system.h"

namespace qlz {

// One printout on its way to the printer.
class PrintJob {
 public:
  virtual ~PrintJob() = default;
  // Code page 437 text, with CR LF line ends and form feeds between pages.
  virtual IoResult Write(std::string_view text) = 0;
  // Ends the printout. Ok only when every byte reached the printer and it accepted them.
  virtual IoResult Close() = 0;
};

class Printer {
 public:
  virtual ~Printer() = default;
  // Null on failure, with result set.
  virtual std::unique_ptr<PrintJob> Open(IoResult& result) = 0;
};

}  // namespace qlz
