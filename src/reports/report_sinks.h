// The two channels a report goes to, as ReportSinks: a new disk file and the printer.
// Both collect whole pages in memory and hand them on in blocks of at least 64 KB, the rest
// when they close: a write per page would cost more than formatting the report. A failure
// shows at the writer's next check, and the output keeps the whole pages handed on before.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/printer.h"
#include "reports/report_writer.h"

namespace qlz {

class PageBufferSink : public ReportSink {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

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
  std::string page_;
  IoResult failed_ = io::Ok;
  bool closed_ = false;
};

// A disk file created for the report; its bytes are the report text unchanged.
class FileSink : public PageBufferSink {
 public:
  explicit FileSink(std::unique_ptr<File> file) : file_(std::move(file)) {}
  ~FileSink() override;

 protected:
  IoResult Put(std::string_view text) override;
  IoResult Finish() override;

 private:
  std::unique_ptr<File> file_;
};

// A printout.
class PrinterSink : public PageBufferSink {
 public:
  explicit PrinterSink(std::unique_ptr<PrintJob> job) : job_(std::move(job)) {}
  ~PrinterSink() override;

 protected:
  IoResult Put(std::string_view text) override;
  IoResult Finish() override;

 private:
  std::unique_ptr<PrintJob> job_;
};

}  // namespace qlz
