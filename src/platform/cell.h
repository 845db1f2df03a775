// Screen cells, saved rectangles, key codes and frame sets shared by every screen Part.
#pragma once

#include <cstdint>

namespace qlz {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kScreenCells = kScreenRows * kScreenCols;

// One screen position: code page 437 character, then PC text attribute.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};
static_assert(sizeof(Cell) == 2);

// Passing this attribute means "leave the attribute as it is".
constexpr std::uint8_t KeepAttr = 0x55;

// A rectangle of cells in memory, in its exact byte layout: width, height, then
// height x width cells row by row. A full-screen block is 4002 bytes.
struct CellBlock {
  std::uint8_t width = 0;
  std::uint8_t height = 0;
  Cell cells[kScreenCells] = {};

  // 1-based cell of the block.
  Cell& At(int r, int c) { return cells[(r - 1) * width + (c - 1)]; }
  const Cell& At(int r, int c) const { return cells[(r - 1) * width + (c - 1)]; }
};
static_assert(sizeof(CellBlock) == 4002);

// Nine frame characters: corners, edges and interior fill, followed by a 0 byte.
using FrameChars = char[10];
inline constexpr FrameChars SingleFrame = "\xDA\xC4\xBF\xB3 \xB3\xC0\xC4\xD9";
inline constexpr FrameChars DoubleFrame = "\xC9\xCD\xBB\xBA \xBA\xC8\xCD\xBC";
inline constexpr FrameChars GroupFrame = "\xDA\xC4\xB7\xB3 \xBA\xD4\xCD\xBC";

// 16-bit key code: scan code high, character low.
using KeyCode = std::uint16_t;

namespace keys {
constexpr KeyCode Esc = 0x011B;
constexpr KeyCode Backspace = 0x0E08;
constexpr KeyCode Tab = 0x0F09;
constexpr KeyCode ShiftTab = 0x0F00;
constexpr KeyCode Enter = 0x1C0D;
constexpr KeyCode CtrlEnter = 0x1C0A;
constexpr KeyCode Space = 0x3920;
constexpr KeyCode F1 = 0x3B00;
constexpr KeyCode F2 = 0x3C00;
constexpr KeyCode F3 = 0x3D00;
constexpr KeyCode F4 = 0x3E00;
constexpr KeyCode F5 = 0x3F00;
constexpr KeyCode F6 = 0x4000;
constexpr KeyCode F7 = 0x4100;
constexpr KeyCode F8 = 0x4200;
constexpr KeyCode F9 = 0x4300;
constexpr KeyCode F10 = 0x4400;
constexpr KeyCode Home = 0x4700;
constexpr KeyCode Up = 0x4800;
constexpr KeyCode PgUp = 0x4900;
constexpr KeyCode Left = 0x4B00;
constexpr KeyCode Right = 0x4D00;
constexpr KeyCode End = 0x4F00;
constexpr KeyCode Down = 0x5000;
constexpr KeyCode PgDn = 0x5100;
constexpr KeyCode Ins = 0x5200;
constexpr KeyCode Del = 0x5300;
constexpr KeyCode CtrlLeft = 0x7300;
constexpr KeyCode CtrlRight = 0x7400;
constexpr KeyCode CtrlEnd = 0x7500;
constexpr KeyCode CtrlHome = 0x7700;
// Keypad keys with NumLock on: scan code with the digit as character.
constexpr KeyCode PadHome = 0x4737;
constexpr KeyCode PadUp = 0x4838;
constexpr KeyCode PadLeft = 0x4B34;
constexpr KeyCode PadRight = 0x4D36;
constexpr KeyCode PadEnd = 0x4F31;
constexpr KeyCode PadDown = 0x5032;
}  // namespace keys

constexpr std::uint8_t KeyChar(KeyCode key) {
  return static_cast<std::uint8_t>(key & 0xFF);
}

// A counted list of key codes.
struct KeyList {
  std::uint16_t count = 0;
  KeyCode keys[16] = {};
};

template <typename... K>
constexpr KeyList MakeKeyList(K... k) {
  static_assert(sizeof...(k) <= 16);
  return KeyList{static_cast<std::uint16_t>(sizeof...(k)), {static_cast<KeyCode>(k)...}};
}

// Cursor shapes: first scan line high, last low.
using CursorShape = std::uint16_t;
constexpr CursorShape kBlockCursor = 0x000E;
constexpr CursorShape kHiddenCursor = 0xFFFF;
constexpr CursorShape kMonoCursor = 0x0B0C;

enum class AdapterKind : std::uint8_t { Mono = 0, CGA = 1, EGA = 2, VGA = 3 };

}  // namespace qlz
