// The real program on a pseudo-terminal of 80 x 25, each figure beside its yardstick:
//   loading a realistic full catalog, from the Enter that picks it to the redrawn menu,
//     vs the same catalog without keywords;
//   what the progress display costs in that load: LoadCatalog in this process, drawing on
//     the real terminal with the progress paced as the program paces it, and without
//     pacing, vs the same load reporting to nobody;
//   start-up to the first full screen vs a trivial ncurses program started the same way;
//   peak resident memory (from /usr/bin/time -v) with the realistic catalog open vs
//   started and left without a catalog.
// A screen counts as complete when the terminal has been sent nothing more for kQuietMs;
// the figure ends at the last byte before that quiet time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_pty.h"
#include "catalog/catalog_index.h"
#include "catalog/catalog_session.h"
#include "catalog/store_events.h"
#include "dialogs/screen_store_events.h"
#include "platform/ncurses_terminal.h"
#include "platform/posix_file_system.h"
#include "realistic_catalog.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "widgets/ui.h"

#ifndef QLZ_PROGRAM
#error "QLZ_PROGRAM must name the program, QLZ_TRIVIAL_CURSES the trivial ncurses program"
#endif

namespace qlz {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kQuietMs = 250;

// The program measured: QLZ_BENCH_PROGRAM names another build of it (to compare two).
std::string Program() {
  const char* other = std::getenv("QLZ_BENCH_PROGRAM");
  return other != nullptr && *other != '\0' ? other : QLZ_PROGRAM;
}

// A program running on a pseudo-terminal of its own.
class PtyProgram {
 public:
  PtyProgram(const std::vector<std::string>& argv, const std::string& dir) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    start_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~PtyProgram() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool Started() const { return pid_ > 0 && master_ >= 0; }
  Clock::time_point StartTime() const { return start_; }

  // Reads until nothing came for kQuietMs (at most 20 s); the time of the last byte.
  Clock::time_point Settle() {
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(20);
    char buffer[16384];
    for (;;) {
      pollfd fd{master_, POLLIN, 0};
      const int ready = poll(&fd, 1, kQuietMs);
      if (ready <= 0 || Clock::now() > give_up) return last_byte_;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return last_byte_;
      last_byte_ = Clock::now();
      bytes_ += n;
    }
  }
  void Send(std::string_view keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      std::abort();
    }
  }
  // Waits for the program to end (reading what it still sends); its exit status.
  int Wait() {
    int status = 0;
    for (int i = 0; i < 500; ++i) {
      Settle();
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  long Bytes() const { return bytes_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  Clock::time_point start_;
  Clock::time_point last_byte_;
  long bytes_ = 0;
};

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The catalogs, each alone in a folder (the chooser then offers it first).
struct ProgramCatalogs {
  ProgramCatalogs() {
    realistic.Write("FULL", bench::KeywordKind::Realistic);
    bare.Write("FULL", bench::KeywordKind::None);
  }
  bench::CatalogFolder realistic;
  bench::CatalogFolder bare;
  bench::CatalogFolder empty;  // for start-up: nothing to list
};
const ProgramCatalogs& Catalogs() {
  static const ProgramCatalogs catalogs;
  return catalogs;
}

// To the main menu, then item 2 (load) and its chooser.
void OpenChooser(PtyProgram& p) {
  p.Settle();  // the information screen
  p.Send("x");
  p.Settle();
  p.Send("L");
  p.Settle();
  p.Send("\r");
  p.Settle();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Each iteration measures the figure and its yardstick one after the other, so that both
// meet the same load of the machine; the counters give the medians and the median of the
// ratios.
void Report(benchmark::State& state, const std::vector<double>& figures,
            const std::vector<double>& yardsticks) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < figures.size() && i < yardsticks.size(); ++i) {
    if (yardsticks[i] > 0) ratios.push_back(figures[i] / yardsticks[i]);
  }
  state.counters["median_ms"] = Median(figures) * 1e3;
  state.counters["yardstick_median_ms"] = Median(yardsticks) * 1e3;
  state.counters["median_ratio"] = Median(ratios);
}

// From the Enter that picks the catalog in the chooser to the redrawn menu: the realistic
// catalog, beside the same catalog without keywords.
void BM_ProgramLoad(benchmark::State& state) {
  std::vector<double> figures;
  std::vector<double> yardsticks;
  for (auto _ : state) {
    for (bool keywords : {true, false}) {
      const std::string& dir = keywords ? Catalogs().realistic.Dir() : Catalogs().bare.Dir();
      PtyProgram p({Program()}, dir);
      if (!p.Started()) {
        state.SkipWithError("program not started");
        return;
      }
      OpenChooser(p);
      const Clock::time_point enter = Clock::now();
      p.Send("\r");
      const double seconds = Seconds(enter, p.Settle());
      (keywords ? figures : yardsticks).push_back(seconds);
      if (keywords) state.SetIterationTime(seconds);
    }
  }
  Report(state, figures, yardsticks);
  state.SetLabel("realistic catalog; yardstick: the same without keywords");
}
BENCHMARK(BM_ProgramLoad)->UseManualTime()->Iterations(21)->Unit(benchmark::kMillisecond);

// From the start of the process to the first full screen: the program, beside a trivial
// ncurses program started the same way.
void BM_StartUp(benchmark::State& state) {
  std::vector<double> figures;
  std::vector<double> yardsticks;
  for (auto _ : state) {
    for (bool program : {true, false}) {
      PtyProgram p({program ? Program() : std::string(QLZ_TRIVIAL_CURSES)}, Catalogs().empty.Dir());
      if (!p.Started()) {
        state.SkipWithError("program not started");
        return;
      }
      const double seconds = Seconds(p.StartTime(), p.Settle());
      (program ? figures : yardsticks).push_back(seconds);
      if (program) state.SetIterationTime(seconds);
    }
  }
  Report(state, figures, yardsticks);
  state.SetLabel("qlzindex; yardstick: a trivial ncurses program");
}
BENCHMARK(BM_StartUp)->UseManualTime()->Iterations(21)->Unit(benchmark::kMillisecond);

// "Maximum resident set size" of the program run under /usr/bin/time -v: with the
// realistic catalog loaded, or left from the menu at once.
void BM_ProgramPeakRss(benchmark::State& state) {
  const bool load = state.range(0) == 0;
  const std::string report = Catalogs().empty.Dir() + "time.txt";
  long kilobytes = 0;
  for (auto _ : state) {
    PtyProgram p({"/usr/bin/time", "-v", "-o", report, Program()}, Catalogs().realistic.Dir());
    if (!p.Started()) {
      state.SkipWithError("program not started");
      break;
    }
    if (load) {
      OpenChooser(p);
      p.Send("\r");
    } else {
      p.Settle();
      p.Send("x");
    }
    p.Settle();
    p.Send("\x1b");
    p.Settle();
    p.Send("y");
    if (const int status = p.Wait(); status != 0) {
      const std::string error = "program did not end cleanly: status " + std::to_string(status);
      state.SkipWithError(error.c_str());
      break;
    }
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
      const auto at = line.find("Maximum resident set size (kbytes): ");
      if (at != std::string::npos) kilobytes = std::stol(line.substr(at + 36));
    }
  }
  state.counters["peak_rss_kb"] = static_cast<double>(kilobytes);
  state.SetLabel(load ? "realistic catalog open" : "no catalog");
}
BENCHMARK(BM_ProgramPeakRss)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// LoadCatalog in this process on the real terminal (a pseudo-terminal drained by a
// thread): 0 reporting to nobody, 1 with the progress panel paced as the program paces
// it, 2 with every step sent and polled.
class Drain {
 public:
  explicit Drain(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~Drain() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    char buffer[16384];
    while (!stop_) {
      pollfd fd{fd_, POLLIN, 0};
      if (poll(&fd, 1, 5) > 0 && read(fd_, buffer, sizeof buffer) <= 0) return;
    }
  }
  int fd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_LoadProgress(benchmark::State& state) {
  int master = -1;
  int slave = -1;
  if (!OpenBenchPty(master, slave)) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  {
    Drain drain(master);
    std::string error;
    auto terminal = StartBenchTerminal(slave, error);
    if (!terminal) {
      state.SkipWithError(error.c_str());
      return;
    }
    PosixFileSystem files;
    TextScreen screen(*terminal);
    ScreenLibrary library(files, screen);
    library.SetDataDirectory(QLZ_BUILD_DIR);
    if (library.OpenScreenLibrary("VUZODUZA.TSL", [] {}) != 0) {
      state.SkipWithError("no screen library");
      return;
    }
    Ui ui(screen, library);
    if (state.range(0) == 1) {
      ui.progress.clock = [] {
        return std::int64_t{
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
                .count()};
      };
    }
    PlainStoreEvents plain;
    ScreenStoreEvents on_screen(ui, files);
    StoreEvents& events = state.range(0) == 0 ? static_cast<StoreEvents&>(plain) : on_screen;
    auto session = std::make_unique<CatalogSession>(files);
    session->path.Dir = Catalogs().realistic.Dir();
    session->path.Name = "FULL";
    session->path.Ext = ".QLX";
    screen.Flush();
    for (auto _ : state) {
      if (LoadCatalog(*session, events) != StoreOk) {
        state.SkipWithError("load failed");
        break;
      }
      state.PauseTiming();
      ClearCatalog(*session, plain);
      screen.FillRect(1, 1, 25, 80, 0x07, ' ');
      screen.Flush();
      state.ResumeTiming();
    }
    terminal->Restore();
  }
  close(master);
  close(slave);
  static const char* const kLabels[] = {"no progress display", "progress paced",
                                        "progress at every step"};
  state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_LoadProgress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qlz

BENCHMARK_MAIN();
