#include "screen/text_screen.h"

#include <algorithm>

namespace qlz {

TextScreen::TextScreen(Terminal& terminal) : terminal_(terminal) {}

void TextScreen::WriteText(int row, int col, std::uint8_t attr, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (Cell* cell = Find(row, col + static_cast<int>(i)))
      Put(*cell, static_cast<std::uint8_t>(text[i]), attr);
  }
}

void TextScreen::WriteChars(int row, int col, std::string_view text) {
  WriteText(row, col, KeepAttr, text);
}

void TextScreen::WriteCentered(int row, int first_col, int last_col, std::uint8_t attr,
                               std::string_view text) {
  const int length = static_cast<int>(text.size());
  // Floor division: the numerator may be negative only for texts wider than the range.
  const int numerator = first_col + last_col + 1 - length;
  const int start = numerator >= 0 ? numerator / 2 : -((-numerator + 1) / 2);
  WriteText(row, start, attr, text);
}

void TextScreen::FillRect(int row, int col, int height, int width, std::uint8_t attr,
                          std::uint8_t ch) {
  for (int r = row; r < row + height; ++r) {
    for (int c = col; c < col + width; ++c) {
      if (Cell* cell = Find(r, c)) Put(*cell, ch, attr);
    }
  }
}

void TextScreen::PaintRect(int row, int col, int height, int width, std::uint8_t attr) {
  if (attr == KeepAttr) return;
  for (int r = row; r < row + height; ++r) {
    for (int c = col; c < col + width; ++c) {
      if (Cell* cell = Find(r, c)) Put(*cell, Cell{cell->ch, attr});
    }
  }
}

void TextScreen::DrawFrame(int row, int col, int height, int width, std::uint8_t inner_attr,
                           std::uint8_t frame_attr, const FrameChars& f) {
  auto put = [&](int r, int c, char ch, std::uint8_t attr) {
    if (Cell* cell = Find(r, c)) Put(*cell, static_cast<std::uint8_t>(ch), attr);
  };
  const int last_row = row + height - 1;
  const int last_col = col + width - 1;
  put(row, col, f[0], frame_attr);
  for (int c = col + 1; c < last_col; ++c) put(row, c, f[1], frame_attr);
  put(row, last_col, f[2], frame_attr);
  for (int r = row + 1; r < last_row; ++r) {
    put(r, col, f[3], frame_attr);
    if (inner_attr != KeepAttr) {
      for (int c = col + 1; c < last_col; ++c) put(r, c, f[4], inner_attr);
    }
    put(r, last_col, f[5], frame_attr);
  }
  put(last_row, col, f[6], frame_attr);
  for (int c = col + 1; c < last_col; ++c) put(last_row, c, f[7], frame_attr);
  put(last_row, last_col, f[8], frame_attr);
}

CellBlock TextScreen::SaveRect(int row, int col, int height, int width) const {
  // Callers keep the rectangle on the screen; the size is still capped at the screen so
  // that a wrong call cannot run past the block, and cells off the screen read as blanks.
  width = std::clamp(width, 0, kScreenCols);
  height = std::clamp(height, 0, kScreenRows);
  CellBlock block;
  block.width = static_cast<std::uint8_t>(width);
  block.height = static_cast<std::uint8_t>(height);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const int sr = row + r;
      const int sc = col + c;
      if (sr >= 1 && sr <= kScreenRows && sc >= 1 && sc <= kScreenCols) {
        block.At(r + 1, c + 1) = CellAt(sr, sc);
      }
    }
  }
  return block;
}

void TextScreen::PutImage(int row, int col, const CellBlock& block) {
  const int w = block.width;
  const int h = block.height;
  if (w == 0 || h == 0) return;
  // A block larger than the screen cannot be a valid block; its cells would lie beyond
  // the storage.
  if (w > kScreenCols || h > kScreenRows) return;
  if (col > kScreenCols || col + w - 1 < 1 || row > kScreenRows || row + h - 1 < 1) return;
  const int skip_top = std::max(0, 1 - row);
  const int skip_left = std::max(0, 1 - col);
  const int start_row = std::max(row, 1);
  const int start_col = std::max(col, 1);
  const int rows = std::min(h - skip_top, kScreenRows - start_row + 1);
  const int cols = std::min(w - skip_left, kScreenCols - start_col + 1);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      Put(At(start_row + r, start_col + c), block.At(skip_top + r + 1, skip_left + c + 1));
    }
  }
}

void TextScreen::RestoreRect(int row, int col, int height, int width, const CellBlock& full) {
  if (col < 1) {
    width -= 1 - col;
    col = 1;
  }
  if (row < 1) {
    height -= 1 - row;
    row = 1;
  }
  if (height <= 0 || width <= 0 || row > kScreenRows || col > kScreenCols) return;
  const int last_row = std::min(row + height - 1, kScreenRows);
  const int last_col = std::min(col + width - 1, kScreenCols);
  for (int r = row; r <= last_row; ++r) {
    for (int c = col; c <= last_col; ++c) Put(At(r, c), full.cells[(r - 1) * kScreenCols + c - 1]);
  }
}

void TextScreen::ScrollRect(int row, int col, int height, int width, int lines, int direction,
                            std::uint8_t attr) {
  // Clip the window to the screen first; nothing outside it is touched.
  const int top = std::max(row, 1);
  const int left = std::max(col, 1);
  const int bottom = std::min(row + height - 1, kScreenRows);
  const int right = std::min(col + width - 1, kScreenCols);
  if (top > bottom || left > right) return;
  const int rows = bottom - top + 1;
  // As with the video BIOS scroll, a count of 0 or of the whole height blanks the window.
  if (lines <= 0 || lines > rows) lines = rows;
  const Cell blank{' ', attr};
  if (direction == 0) {
    for (int r = top; r <= bottom; ++r) {
      for (int c = left; c <= right; ++c)
        Put(At(r, c), r + lines <= bottom ? At(r + lines, c) : blank);
    }
  } else {
    for (int r = bottom; r >= top; --r) {
      for (int c = left; c <= right; ++c)
        Put(At(r, c), r - lines >= top ? At(r - lines, c) : blank);
    }
  }
}

void TextScreen::SetCursor(int row, int col) {
  cursor_row_ = row;
  cursor_col_ = col;
}

std::uint16_t TextScreen::GetCursor() const {
  return static_cast<std::uint16_t>(((cursor_row_ & 0xFF) << 8) | (cursor_col_ & 0xFF));
}

void TextScreen::Flush() {
  // Long operations poll the keyboard often and mostly find the screen as it was: the
  // drawing calls note every cell they really change, so an unchanged screen costs a few
  // comparisons here and spares the terminal a cell-by-cell pass over the whole grid.
  if (presented_ && !dirty_ && cursor_row_ == presented_row_ && cursor_col_ == presented_col_ &&
      shape_ == presented_shape_) {
    return;
  }
  terminal_.Present(cells_, cursor_row_, cursor_col_, shape_);
  dirty_ = false;
  presented_row_ = cursor_row_;
  presented_col_ = cursor_col_;
  presented_shape_ = shape_;
  presented_ = true;
}

KeyCode TextScreen::ReadKey() {
  Flush();
  KeyCode key = terminal_.ReadKey();
  // The grey cursor keys of enhanced keyboards carry 0xE0; they count as the keypad keys.
  if (KeyChar(key) == 0xE0) key = static_cast<KeyCode>(key & 0xFF00);
  return key;
}

bool TextScreen::KeyPressed() {
  Flush();
  return terminal_.KeyPressed();
}

void TextScreen::Beep() {
  // Waiting out the two 60 ms tones would hold up every key behind a rejected one (a
  // paste beeps once per character): the tone is started and stopped at once, and a beep
  // within kBeepIntervalMs of the last one is not sounded.
  const std::int64_t now = terminal_.NowMs();
  if (beeped_ && now - last_beep_ms_ < kBeepIntervalMs) return;
  beeped_ = true;
  last_beep_ms_ = now;
  Sound(880);
  NoSound();
}

void TextScreen::Sound(int hz) {
  if (hz <= 18) return;
  terminal_.Sound(hz);
}

void TextScreen::NoSound() {
  terminal_.NoSound();
}

void TextScreen::Delay(int ms) {
  Flush();
  terminal_.Delay(ms);
}

void TextScreen::DetectVideo() {
  if (terminal_.IsMonochrome()) {
    adapter_kind_ = AdapterKind::Mono;
    snow_check_ = false;
  } else {
    // Every colour terminal answers like a VGA: no retrace waiting needed.
    adapter_kind_ = AdapterKind::VGA;
    snow_check_ = false;
  }
  shape_ = terminal_.InitialCursorShape();
}

void TextScreen::CalibrateDelay() {
  // Delay sleeps on the host clock; there is no loop speed to measure.
}

int FindKey(KeyCode key, const KeyList& keys) {
  for (int i = 0; i < keys.count && i < 16; ++i) {
    if (keys.keys[i] == key) return i + 1;
  }
  return 0;
}

}  // namespace qlz
