// Bytes the real terminal sends for typical screen changes, on a pseudo-terminal: a
// highlight bar moving between two main-menu items, a key poll with nothing changed, a
// change of the whole screen, and a full redraw. The counters give the bytes of each and
// the ratios of the first and third to the full redraw.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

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
#include "platform/ncurses_terminal.h"
#include "screen/text_screen.h"
#include "text/cp437.h"

#ifndef QLZ_DATA_SOURCE_DIR
#error "QLZ_DATA_SOURCE_DIR must name the screen library sources"
#endif

namespace qlz {
namespace {

// Counts every byte written to the pseudo-terminal.
class ByteCounter {
 public:
  explicit ByteCounter(int master) : master_(master), thread_([this] { Run(); }) {}
  ~ByteCounter() {
    stop_ = true;
    thread_.join();
  }
  // Waits until the terminal has taken everything written so far; the running total.
  long Settle() {
    long last = -1;
    for (;;) {
      int waiting = 0;
      ioctl(master_, FIONREAD, &waiting);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      const long now = total_.load();
      if (waiting == 0 && now == last) return now;
      last = now;
    }
  }

 private:
  void Run() {
    char buffer[8192];
    while (!stop_) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 5) <= 0) continue;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) total_ += n;
    }
  }

  int master_;
  std::atomic<bool> stop_{false};
  std::atomic<long> total_{0};
  std::thread thread_;
};

// The colour bytes of palette record n in the palette source.
std::vector<std::uint8_t> Palette(int n) {
  std::ifstream in(std::string(QLZ_DATA_SOURCE_DIR) + "/palettes.txt");
  std::string line;
  const std::string wanted = "record " + std::to_string(n);
  while (std::getline(in, line)) {
    if (line != wanted) continue;
    std::getline(in, line);
    std::istringstream bytes(line.substr(line.find(' ') + 1));
    std::vector<std::uint8_t> palette;
    for (std::string hex; bytes >> hex;)
      palette.push_back(static_cast<std::uint8_t>(std::stoi(hex, nullptr, 16)));
    return palette;
  }
  return {};
}

// A picture of the screen library sources as a block: rows between bars, glyphs in
// UTF-8, and one palette digit per cell.
CellBlock Picture(const char* file) {
  std::ifstream in(std::string(QLZ_DATA_SOURCE_DIR) + "/screens/" + file);
  std::vector<std::string> rows;
  std::vector<std::string> attrs;
  std::vector<std::uint8_t> palette;
  std::vector<std::string>* target = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("image", 0) == 0) {
      palette = Palette(std::stoi(line.substr(line.find("palette") + 8)));
    } else if (line == "picture") {
      target = &rows;
    } else if (line == "attrs") {
      target = &attrs;
    } else if (line == "end") {
      break;
    } else if (target != nullptr && line.size() >= 2 && line.front() == '|') {
      target->push_back(line.substr(1, line.size() - 2));
    }
  }
  CellBlock block;
  block.height = static_cast<std::uint8_t>(rows.size());
  std::vector<std::vector<std::uint8_t>> glyphs;
  for (const std::string& row : rows) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t pos = 0; pos < row.size();) {
      std::uint8_t b = '?';
      const char32_t u = NextUtf8(row, pos);
      if (u == 0x20)
        b = ' ';
      else if (!UnicodeToCp437(u, b))
        b = '?';
      bytes.push_back(b);
    }
    glyphs.push_back(bytes);
  }
  block.width = static_cast<std::uint8_t>(glyphs.empty() ? 0 : glyphs[0].size());
  for (int r = 0; r < block.height; ++r) {
    for (int c = 0; c < block.width; ++c) {
      const auto index = static_cast<std::size_t>(std::stoi(
          attrs[static_cast<std::size_t>(r)].substr(static_cast<std::size_t>(c), 1), nullptr, 16));
      block.At(r + 1, c + 1) =
          Cell{glyphs[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)],
               index < palette.size() ? palette[index] : std::uint8_t{7}};
    }
  }
  return block;
}

// The main menu as the program shows it: the framed background, the title picture and
// the panel of nine 3 x 23 items at rows 12, 16, 20 and columns 3, 29, 55.
constexpr std::uint8_t kItemNormal = 0x30;
constexpr std::uint8_t kItemHighlight = 0x4E;

void DrawMenu(TextScreen& screen, const CellBlock& title, const CellBlock& panel) {
  screen.DrawFrame(1, 1, 25, 80, 0x1F, 0x1F, SingleFrame);
  screen.PutImage(2, (80 - title.width) / 2 + 1, title);
  screen.PutImage(12, 3, panel);
}

void PaintItem(TextScreen& screen, int item, std::uint8_t attr) {
  screen.PaintRect(12 + (item % 3) * 4, 3 + (item / 3) * 26, 3, 23, attr);
}

void BM_ScreenBytes(benchmark::State& state) {
  int master = -1;
  int slave = -1;
  if (!OpenBenchPty(master, slave)) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  std::string error;
  long highlight = 0;
  long change = 0;
  long redraw = 0;
  long idle = 0;
  long steps = 0;
  {
    ByteCounter counter(master);
    auto terminal = StartBenchTerminal(slave, error);
    if (!terminal) {
      state.SkipWithError(error.c_str());
      close(master);
      close(slave);
      return;
    }
    TextScreen screen(*terminal);
    const CellBlock title = Picture("06.txt");
    const CellBlock panel = Picture("07.txt");
    if (title.width == 0 || panel.width == 0) {
      state.SkipWithError("screen sources not found");
      return;
    }
    DrawMenu(screen, title, panel);
    PaintItem(screen, 0, kItemHighlight);
    screen.Flush();
    int current = 0;
    for (auto _ : state) {
      // Highlight moves to the next item.
      long before = counter.Settle();
      const int next = (current + 1) % 9;
      PaintItem(screen, current, kItemNormal);
      PaintItem(screen, next, kItemHighlight);
      screen.Flush();
      current = next;
      long after = counter.Settle();
      highlight += after - before;

      // Polls with nothing changed (the progress loops poll once per record).
      before = after;
      for (int i = 0; i < 10; ++i) screen.KeyPressed();
      after = counter.Settle();
      idle += after - before;

      // The whole screen changes (another full-screen picture), then back to the menu.
      before = after;
      screen.DrawFrame(1, 1, 25, 80, 0x4F, 0x4E, DoubleFrame);
      for (int r = 3; r <= 23; r += 2)
        screen.WriteText(r, 3, 0x4F, std::string(76, static_cast<char>('A' + r)));
      screen.Flush();
      after = counter.Settle();
      change += after - before;
      DrawMenu(screen, title, panel);
      PaintItem(screen, current, kItemHighlight);
      screen.Flush();

      // Everything sent again.
      before = counter.Settle();
      terminal->RedrawAll();
      after = counter.Settle();
      redraw += after - before;
      ++steps;
    }
    terminal->Restore();
  }
  close(master);
  close(slave);
  if (steps == 0 || redraw == 0) return;
  const double n = static_cast<double>(steps);
  state.counters["highlight_bytes"] = static_cast<double>(highlight) / n;
  state.counters["change_bytes"] = static_cast<double>(change) / n;
  state.counters["idle_poll_bytes"] = static_cast<double>(idle) / n / 10;
  state.counters["redraw_bytes"] = static_cast<double>(redraw) / n;
  state.counters["highlight_ratio"] = static_cast<double>(highlight) / static_cast<double>(redraw);
  state.counters["change_ratio"] = static_cast<double>(change) / static_cast<double>(redraw);
}
BENCHMARK(BM_ScreenBytes)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qlz

BENCHMARK_MAIN();
