// The host's printers: the system print queue through the `lp` program, or a device or
// file named on the command line.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.h"
#include "text/cp437.h"

namespace qlz {

// The print queue's default destination. Each printout runs `lp -s` (found through PATH,
// started without a shell) with the text on its standard input, converted to UTF-8 for
// the queue's text filter; form feeds pass unchanged, and so do CR LF line ends unless
// the encoding asks for LF alone. lp is started by the first write, so an empty printout
// never reaches the queue. A missing lp, a broken pipe or a non-zero exit status fail the
// printout.
class QueuePrinter : public Printer {
 public:
  explicit QueuePrinter(OutputEncoding encoding = OutputEncoding::Cp437CrLf)
      : lf_only_(encoding == OutputEncoding::Utf8Lf) {}
  std::unique_ptr<PrintJob> Open(IoResult& result) override;

 private:
  bool lf_only_;
};

// A printer device or a file: the text goes there in the encoding given (code page 437
// bytes unchanged by default), appended to what the file holds already (a missing file is
// created).
class DevicePrinter : public Printer {
 public:
  explicit DevicePrinter(std::string path, OutputEncoding encoding = OutputEncoding::Cp437CrLf)
      : path_(std::move(path)), encoding_(encoding) {}
  std::unique_ptr<PrintJob> Open(IoResult& result) override;

 private:
  std::string path_;
  OutputEncoding encoding_;
};

// The printer the command line asks for: the value of the last "P=" (or "p=") argument
// names a device or file; without one, or with an empty value, the print queue.
std::unique_ptr<Printer> MakeSystemPrinter(const std::vector<std::string>& args,
                                           OutputEncoding encoding = OutputEncoding::Cp437CrLf);

// The bytes that go to the print queue for code page 437 text: every byte as its UTF-8
// glyph, except CR, LF and form feed, which stay control characters.
std::string PrinterTextToUtf8(std::string_view cp437);

}  // namespace qlz
