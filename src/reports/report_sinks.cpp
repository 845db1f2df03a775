/*
 * Passes buffered pages to a channel through the derived class's Put, then releases it through
 * Finish; after the first failure nothing more is put.
 */
#include "reports/report_sinks.h"

namespace qlz {

void PageBufferSink::EndPage() {
  // With block_size_ 0 this never returns; at 65536, a buffer of 65535 bytes waits for another
  // page.
  if (page_.size() < block_size_) return;
  if (failed_ == io::Ok) failed_ = Put(page_);
  page_.clear();
}

bool PageBufferSink::Close() {
  // A second call must not reach Finish, which has already reset its pointer.
  if (closed_) return failed_ == io::Ok;
  closed_ = true;
  if (failed_ == io::Ok && !page_.empty()) failed_ = Put(page_);
  page_.clear();
  // The channel is released even after a failure; the first failure is the one kept.
  const IoResult finished = Finish();
  if (failed_ == io::Ok) failed_ = finished;
  return failed_ == io::Ok;
}

FileSink::~FileSink() {
  // Still set only if Finish never ran; text left in the buffer is then dropped.
  if (file_) file_->Close();
}

IoResult FileSink::Put(std::string_view text) {
  if (encoding_ == OutputEncoding::Cp437CrLf) return file_->Write(text.data(), text.size());
  const std::string encoded = EncodeOutput(text, encoding_);
  return file_->Write(encoded.data(), encoded.size());
}

IoResult FileSink::Finish() {
  const IoResult result = file_->Close();
  file_.reset();
  return result;
}

PrinterSink::~PrinterSink() {
  if (job_) job_->Close();
}

IoResult PrinterSink::Put(std::string_view text) {
  return job_->Write(text);
}

IoResult PrinterSink::Finish() {
  const IoResult result = job_->Close();
  // Keeps the destructor from closing the job again.
  job_.reset();
  return result;
}

}  // namespace qlz
