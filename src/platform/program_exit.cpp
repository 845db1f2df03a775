#include "platform/program_exit.h"

#include <cstdlib>
#include <utility>

namespace qlz {
namespace {

std::function<void()>& CatalogCloser() {
  static std::function<void()> closer;
  return closer;
}

std::function<void()>& TerminalRestorer() {
  static std::function<void()> restorer;
  return restorer;
}

// Takes the hook out before running it, so a failure inside cannot run it twice.
void RunOnce(std::function<void()>& hook) {
  std::function<void()> run = std::move(hook);
  hook = nullptr;
  if (run) run();
}

}  // namespace

void SetCatalogCloser(std::function<void()> closer) {
  CatalogCloser() = std::move(closer);
}

void SetTerminalRestorer(std::function<void()> restorer) {
  TerminalRestorer() = std::move(restorer);
}

void RunShutdown() {
  RunOnce(CatalogCloser());
  RunOnce(TerminalRestorer());
}

void EndProgram(int code) {
  RunShutdown();
  std::exit(code);
}

}  // namespace qlz
