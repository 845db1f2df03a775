// How the catalog store reports while it works: a count of work done that the user may
// cancel, a notice while it is busy, and a question when a device reports a recoverable
// condition. The store itself knows no screen; the program gives it a realisation that
// draws (ScreenStoreEvents), tools and benchmarks a plain one (PlainStoreEvents).
#pragma once

#include <iosfwd>
#include <string_view>

#include "platform/file_system.h"

namespace qlz {

class StoreEvents {
 public:
  virtual ~StoreEvents() = default;

  // A count of total units of work begins. noun names the operation in a cancel question
  // ("file load"), caption describes it ("Loading "X.QLX"...").
  virtual void StartProgress(int total, std::string_view noun, std::string_view caption) = 0;
  // done units are finished. True when the user asked to cancel and confirmed it.
  virtual bool StepProgress(int done) = 0;
  // The count is over (finished, cancelled or failed).
  virtual void EndProgress() = 0;

  // A notice that the store is busy ("Please wait" cases), and its end.
  virtual void OpenBusy(std::string_view message) = 0;
  virtual void CloseBusy() = 0;

  // A transfer with the file at path failed with the recoverable result (reading or
  // writing); attempt counts the failures of this transfer, from 1. True: try again.
  virtual bool RetryDeviceError(IoResult result, bool writing, std::string_view path,
                                int attempt) = 0;

  // Opening the catalog at catalog found a journal beside it that does not belong to it
  // as it stands (reason: "damaged", "of another file", "out of date", "of an older
  // version", "not a file"); it was not applied, and now has the name set_aside_as. Told
  // once, when it is set aside.
  virtual void JournalSetAside(std::string_view catalog, std::string_view journal,
                               std::string_view set_aside_as, std::string_view reason) {
    (void)catalog, (void)journal, (void)set_aside_as, (void)reason;
  }
  // Opening the catalog at catalog write-protected (read_only_media: on a file system
  // mounted read-only, else by the permissions) found a journal beside it that does not
  // belong to it (reason as above): it was not applied, and it is left where it is, as
  // nothing can be set aside there. Told once, at that opening.
  virtual void JournalLeftInPlace(std::string_view catalog, std::string_view journal,
                                  std::string_view reason, bool read_only_media) {
    (void)catalog, (void)journal, (void)reason, (void)read_only_media;
  }
  // A file the store meant to remove (an emptied journal at close) stays: path, and the
  // result of the second attempt.
  virtual void LeftoverKept(std::string_view path, IoResult result) { (void)path, (void)result; }
};

// Without a terminal: never cancels, shows nothing, retries a device error up to
// `retries` times and, given a stream, reports each failure there.
class PlainStoreEvents : public StoreEvents {
 public:
  explicit PlainStoreEvents(std::ostream* errors = nullptr, int retries = 0)
      : errors_(errors), retries_(retries) {}

  void StartProgress(int, std::string_view, std::string_view) override {}
  bool StepProgress(int) override { return false; }
  void EndProgress() override {}
  void OpenBusy(std::string_view) override {}
  void CloseBusy() override {}
  bool RetryDeviceError(IoResult result, bool writing, std::string_view path, int attempt) override;
  void JournalLeftInPlace(std::string_view catalog, std::string_view journal,
                          std::string_view reason, bool read_only_media) override;
  void JournalSetAside(std::string_view catalog, std::string_view journal,
                       std::string_view set_aside_as, std::string_view reason) override;
  void LeftoverKept(std::string_view path, IoResult result) override;

 private:
  std::ostream* errors_;
  int retries_;
};

}  // namespace qlz
