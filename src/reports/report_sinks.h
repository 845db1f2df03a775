// The two channels a report goes to, as ReportSinks: a new disk file and the printer.
// Both collect whole pages in memory. The file hands them on in blocks of at least 64 KB,
// the rest when it closes: a write per page would cost more than formatting the report.
// The printer takes each page as it is complete, so a slow device holds the report up
// page by page and the progress panel keeps step with it. A failure shows at the writer's
// next check, and the output keeps the whole pages handed on before.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/printer.h"
#include "reports/report_writer.h"
#include "text/cp437.h"

namespace qlz {

class PageBufferSink : public ReportSink {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // Pages are handed on once block_size bytes are held (0: every page).
  explicit PageBufferSink(std::size_t block_size) : block_size_(block_size) {}

  void Write(std::string_view text) override { page_.append(text); }
  bool Good() const override { return failed_ == io::Ok; }
  void EndPage() override;
  bool Close() override;
  // The first failure, Ok while there is none.
  IoResult Failure() const { return failed_; }

 protected:
  virtual IoResult Put(std::string_view text) = 0;
  virtual IoResult Finish() = 0;

 private:
  std::size_t block_size_;
  std::string page_;
  IoResult failed_ = io::Ok;
  bool closed_ = false;
};

// A disk file created for the report; its bytes are the report text in the encoding given
// (unchanged by default).
class FileSink : public PageBufferSink {
 public:
  explicit FileSink(std::unique_ptr<File> file, OutputEncoding encoding = OutputEncoding::Cp437CrLf)
      : PageBufferSink(kBlockSize), file_(std::move(file)), encoding_(encoding) {}
  ~FileSink() override;

 protected:
  IoResult Put(std::string_view text) override;
  IoResult Finish() override;

 private:
  std::unique_ptr<File> file_;
  OutputEncoding encoding_;
};

// A printout, handed on page by page (the printer converts the text as it is set up to).
class PrinterSink : public PageBufferSink {
 public:
  explicit PrinterSink(std::unique_ptr<PrintJob> job) : PageBufferSink(0), job_(std::move(job)) {}
  ~PrinterSink() override;

 protected:
  IoResult Put(std::string_view text) override;
  IoResult Finish() override;

 private:
  std::unique_ptr<PrintJob> job_;
};

}  // namespace qlz
