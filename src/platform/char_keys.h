// The PC KeyCode a typed character arrives as: the scan code of its key on a US keyboard
// in the high byte, the character in the low byte. Used by the terminals to give typed
// characters a plausible scan code, and by tests to script typed text.
#pragma once

#include <cstdint>

#include "platform/cell.h"

namespace qlz {

// Scan code of the key that types ASCII character ch (0 where no key types it).
constexpr std::uint8_t ScanCodeOfChar(std::uint8_t ch) {
  // Rows of the US layout: the characters of each key, unshifted and shifted.
  constexpr struct {
    std::uint8_t scan;
    char plain;
    char shifted;
  } kKeys[] = {
      {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
      {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
      {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
      {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
      {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
      {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
      {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
      {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
      {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
      {0x34, '.', '>'}, {0x35, '/', '?'},  {0x39, ' ', ' '},
  };
  for (const auto& key : kKeys) {
    if (ch == static_cast<std::uint8_t>(key.plain) || ch == static_cast<std::uint8_t>(key.shifted))
      return key.scan;
  }
  // Control characters come from Ctrl and a letter key: Ctrl-A is 0x01 on the A key.
  if (ch >= 0x01 && ch <= 0x1A) {
    for (const auto& key : kKeys) {
      if (key.plain == static_cast<char>('a' + ch - 1)) return key.scan;
    }
  }
  return ch == 0x1B ? 0x01 : 0;
}

// KeyCode of a typed character. The keys with their own codes keep them: Enter 0x1C0D,
// Backspace 0x0E08, Tab 0x0F09, Esc 0x011B, Space 0x3920. Characters of no key (code page
// 437 letters typed through the host's input method) carry scan code 0.
constexpr KeyCode KeyOfChar(std::uint8_t ch) {
  switch (ch) {
    case 0x0D:
      return keys::Enter;
    case 0x0A:
      return keys::CtrlEnter;
    case 0x08:
      return keys::Backspace;
    case 0x09:
      return keys::Tab;
    case 0x1B:
      return keys::Esc;
    case 0x20:
      return keys::Space;
    default:
      break;
  }
  return static_cast<KeyCode>((ScanCodeOfChar(ch) << 8) | ch);
}

// KeyCode of Alt with the key that types printable ASCII character ch: the key's scan code
// with character 0 (Alt-B is 0x3000; Shift makes no difference). The digit row has codes of
// its own, Alt-1 0x7800 to Alt-0 0x8100, Alt-- 0x8200, Alt-= 0x8300; Alt-Space types a
// blank as Space does. 0 when no key types ch.
constexpr KeyCode AltKeyOfChar(std::uint8_t ch) {
  if (ch == ' ') return keys::Space;
  const std::uint8_t scan = ScanCodeOfChar(ch);
  if (ch < 0x21 || ch > 0x7E || scan == 0) return 0;
  if (scan >= 0x02 && scan <= 0x0D) return static_cast<KeyCode>((scan + 0x76) << 8);
  return static_cast<KeyCode>(scan << 8);
}

}  // namespace qlz
