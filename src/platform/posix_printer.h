// The host's printers: the system print queue through the `lp` program, or a device or
// file named on the command line.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.h"

namespace qlz {

// The print queue's default destination. Each printout runs `lp -s` (found through PATH,
// started without a shell) with the text on its standard input, converted to UTF-8 for
// the queue's text filter; line ends and form feeds pass unchanged. lp is started by the
// first write, so an empty printout never reaches the queue. A missing lp, a broken pipe
// or a non-zero exit status fail the printout.
class QueuePrinter : public Printer {
 public:
  std::unique_ptr<PrintJob> Open(IoResult& result) override;
};

// A printer device or a file: the code page 437 bytes go there unchanged, appended to what
// the file holds already (a missing file is created).
class DevicePrinter : public Printer {
 public:
  explicit DevicePrinter(std::string path) : path_(std::move(path)) {}
  std::unique_ptr<PrintJob> Open(IoResult& result) override;

 private:
  std::string path_;
};

// The printer the command line asks for: the value of the last "P=" (or "p=") argument
// names a device or file; without one, or with an empty value, the print queue.
std::unique_ptr<Printer> MakeSystemPrinter(const std::vector<std::string>& args);

// The bytes that go to the print queue for code page 437 text: every byte as its UTF-8
// glyph, except CR, LF and form feed, which stay control characters.
std::string PrinterTextToUtf8(std::string_view cp437);

}  // namespace qlz
