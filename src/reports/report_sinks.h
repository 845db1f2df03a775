// The two channels a report goes to, as ReportSinks: a new disk file and the printer.
// Both collect a page in memory and hand it on whole when the next page begins and when
// they close, so a failure shows at the next check of the writer and the output keeps
// the pages handed on before it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/printer.h"
#include "reports/report_writer.h"

namespace qlz {

class PageBufferSink : public ReportSink {
 public:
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
