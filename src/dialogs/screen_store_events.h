// The store's events on the screen: the progress panel with its Esc poll, the "Please
// Wait" message box, and the retry prompt over rows 11-14 for a recoverable device error.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "catalog/store_events.h"
#include "platform/file_system.h"
#include "widgets/ui.h"

namespace qlz {

class ScreenStoreEvents : public StoreEvents {
 public:
  ScreenStoreEvents(Ui& ui, FileSystem& files) : ui_(ui), files_(files) {}

  // Run just before the progress panel is drawn (the merge clears the work area).
  std::function<void()> before_progress;

  void StartProgress(int total, std::string_view noun, std::string_view caption) override;
  bool StepProgress(int done) override;
  void EndProgress() override {}
  void OpenBusy(std::string_view message) override;
  void CloseBusy() override;
  // The prompt names the mount point of path and waits for Enter (true) or Esc (false);
  // the screen and cursor are put back before it returns.
  bool RetryDeviceError(IoResult result, bool writing, std::string_view path, int attempt) override;
  // A message box: the journal was not applied, and where it now lies.
  // A message box: the journal was not applied, and stays where it is.
  void JournalLeftInPlace(std::string_view catalog, std::string_view journal,
                          std::string_view reason, bool read_only_media) override;
  void JournalSetAside(std::string_view catalog, std::string_view journal,
                       std::string_view set_aside_as, std::string_view reason) override;
  void LeftoverKept(std::string_view path, IoResult result) override;

 private:
  Ui& ui_;
  FileSystem& files_;
};

// The prompt's message line for result r: the text, the mount point cut so that the line
// fits inside the frame, and the closing characters. Empty for a number without a prompt.
std::string RetryMessage(IoResult r, bool writing, std::string_view mount_point);

}  // namespace qlz
