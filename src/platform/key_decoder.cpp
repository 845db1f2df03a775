#include "platform/key_decoder.h"

#include <algorithm>

#include "platform/char_keys.h"
#include "text/cp437.h"

namespace qlz {
namespace {

constexpr char kEsc = '\x1B';

DecodedKey KeyResult(KeyCode key) {
  return {DecodedKey::Key, key};
}
// A complete sequence the program has no use for (Shift-F11, a focus report): swallowed.
DecodedKey Swallowed() {
  return {DecodedKey::None, 0};
}

// A typed character given as a code point: its code page 437 byte with scan code 0, or a
// drop when the code page has no such character.
DecodedKey CharOfCodePoint(char32_t u) {
  if (u < 0x80) return KeyResult(KeyOfChar(static_cast<std::uint8_t>(u)));
  std::uint8_t b = 0;
  if (!UnicodeToCp437(u, b)) return {DecodedKey::Drop, 0};
  return KeyResult(b);
}

// The key of the "other keys" forms: CSI 27;mod;char~ (modifyOtherKeys) and CSI char;mod u.
DecodedKey OtherKey(int ch, int mod) {
  const int bits = mod > 0 ? mod - 1 : 0;
  const bool shift = (bits & 1) != 0;
  const bool ctrl = (bits & 4) != 0;
  switch (ch) {
    case 13:
      return KeyResult(ctrl ? keys::CtrlEnter : keys::Enter);
    case 9:
      return KeyResult(shift ? keys::ShiftTab : keys::Tab);
    case 27:
      return KeyResult(keys::Esc);
    case 8:
    case 127:
      return KeyResult(keys::Backspace);
    default:
      break;
  }
  if (ch <= 0 || ch > 0x10FFFF) return Swallowed();
  if (ctrl && ch < 0x80) {
    const int lower = ch >= 'A' && ch <= 'Z' ? ch + 32 : ch;
    if (lower >= 'a' && lower <= 'z')
      return KeyResult(KeyOfChar(static_cast<std::uint8_t>(lower & 0x1F)));
  }
  return CharOfCodePoint(static_cast<char32_t>(ch));
}

// Cursor and editing keys by their CSI final byte (also the SS3 forms).
KeyCode CursorKey(char final_byte, bool ctrl) {
  switch (final_byte) {
    case 'A':
      return keys::Up;
    case 'B':
      return keys::Down;
    case 'C':
      return ctrl ? keys::CtrlRight : keys::Right;
    case 'D':
      return ctrl ? keys::CtrlLeft : keys::Left;
    case 'H':
      return ctrl ? keys::CtrlHome : keys::Home;
    case 'F':
      return ctrl ? keys::CtrlEnd : keys::End;
    case 'P':
      return keys::F1;
    case 'Q':
      return keys::F2;
    case 'R':
      return keys::F3;
    case 'S':
      return keys::F4;
    default:
      return 0;
  }
}

// The keys of CSI number ~.
KeyCode TildeKey(int number, bool ctrl) {
  switch (number) {
    case 1:
    case 7:
      return ctrl ? keys::CtrlHome : keys::Home;
    case 4:
    case 8:
      return ctrl ? keys::CtrlEnd : keys::End;
    case 2:
      return keys::Ins;
    case 3:
      return keys::Del;
    case 5:
      return keys::PgUp;
    case 6:
      return keys::PgDn;
    case 11:
      return keys::F1;
    case 12:
      return keys::F2;
    case 13:
      return keys::F3;
    case 14:
      return keys::F4;
    case 15:
      return keys::F5;
    case 17:
      return keys::F6;
    case 18:
      return keys::F7;
    case 19:
      return keys::F8;
    case 20:
      return keys::F9;
    case 21:
      return keys::F10;
    default:
      return 0;
  }
}

// A keypad key in application mode (Esc O j..y for * + , - . / 0-9): the keypad's own
// scan code with its character, as with NumLock on: 7 is 0x4737, 8 is 0x4838.
KeyCode KeypadKey(std::uint8_t ch) {
  std::uint8_t scan = 0;
  switch (ch) {
    case '7':
      scan = 0x47;
      break;
    case '8':
      scan = 0x48;
      break;
    case '9':
      scan = 0x49;
      break;
    case '-':
      scan = 0x4A;
      break;
    case '4':
      scan = 0x4B;
      break;
    case '5':
      scan = 0x4C;
      break;
    case '6':
      scan = 0x4D;
      break;
    case '+':
      scan = 0x4E;
      break;
    case '1':
      scan = 0x4F;
      break;
    case '2':
      scan = 0x50;
      break;
    case '3':
      scan = 0x51;
      break;
    case '0':
      scan = 0x52;
      break;
    case '.':
      scan = 0x53;
      break;
    case '*':
      scan = 0x37;
      break;
    default:
      return KeyOfChar(ch);
  }
  return static_cast<KeyCode>((scan << 8) | ch);
}

}  // namespace

KeyDecoder::KeyDecoder(int escape_delay_ms, bool utf8)
    : escape_delay_ms_(std::max(0, escape_delay_ms)), utf8_(utf8) {}

void KeyDecoder::AddSequence(std::string_view bytes, KeyCode key) {
  // Only escape sequences need the table: single control characters decode on their own.
  if (bytes.size() < 2 || bytes[0] != kEsc) return;
  table_.emplace_back(std::string(bytes), key);
}

void KeyDecoder::Feed(std::string_view bytes, std::int64_t now_ms) {
  if (bytes.empty()) return;
  if (!buffer_.empty() && now_ms >= Deadline()) stale_ = buffer_.size();
  buffer_.append(bytes);
  last_byte_ms_ = now_ms;
}

KeyDecoder::Match KeyDecoder::MatchTable(std::string_view in, std::size_t& length,
                                         KeyCode& key) const {
  Match best = Match::No;
  length = 0;
  for (const auto& [seq, code] : table_) {
    if (in.size() >= seq.size()) {
      if (in.compare(0, seq.size(), seq) == 0 && seq.size() > length) {
        best = Match::Full;
        length = seq.size();
        key = code;
      }
    } else if (best != Match::Full && seq.compare(0, in.size(), in) == 0) {
      best = Match::Partial;
    }
  }
  return best;
}

// Pre: in starts with Esc.
KeyDecoder::Match KeyDecoder::MatchEscape(std::string_view in, std::size_t& length,
                                          DecodedKey& out) const {
  const std::size_t n = in.size();
  if (n < 2) return Match::Partial;
  const char intro = in[1];
  if (intro == 'O') {
    // SS3: cursor keys in application mode, F1-F4, keypad keys.
    if (n < 3) return Match::Partial;
    const char f = in[2];
    length = 3;
    if (const KeyCode key = CursorKey(f, false)) {
      out = KeyResult(key);
    } else if (f == 'M') {
      out = KeyResult(keys::Enter);
    } else if (f == 'c' || f == 'd') {
      out = KeyResult(f == 'c' ? keys::CtrlRight : keys::CtrlLeft);
    } else if (f >= 'j' && f <= 'y') {
      out = KeyResult(KeypadKey(static_cast<std::uint8_t>(f - 0x40)));
    } else {
      out = Swallowed();
    }
    return Match::Full;
  }
  if (intro != '[') return Match::No;
  if (n < 3) return Match::Partial;
  if (in[2] == '[') {
    // The Linux console's F1-F5: Esc [ [ A..E.
    if (n < 4) return Match::Partial;
    length = 4;
    const char f = in[3];
    out = f >= 'A' && f <= 'E' ? KeyResult(static_cast<KeyCode>(keys::F1 + ((f - 'A') << 8)))
                               : Swallowed();
    return Match::Full;
  }
  // CSI: parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, one final byte.
  std::size_t i = 2;
  int params[4] = {0, 0, 0, 0};
  int count = 0;
  bool private_form = false;
  bool overflow = false;
  for (; i < n; ++i) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b >= '0' && b <= '9') {
      // Past 0xFFFFF the sequence is swallowed; stop counting so the number cannot
      // overflow.
      if (count < 4 && !overflow) {
        params[count] = params[count] * 10 + (b - '0');
        if (params[count] > 0xFFFFF) overflow = true;
      }
    } else if (b == ';' || b == ':') {
      ++count;
    } else if (b >= 0x3C && b <= 0x3F) {
      private_form = true;
    } else if (b >= 0x20 && b <= 0x2F) {
      private_form = true;
    } else {
      break;
    }
  }
  if (i == n) return Match::Partial;
  const auto final_byte = static_cast<unsigned char>(in[i]);
  if (final_byte < 0x40 || final_byte > 0x7E) return Match::No;
  length = i + 1;
  out = Swallowed();
  if (private_form || overflow) return Match::Full;
  const int mod = params[1];
  const bool ctrl = mod > 0 && ((mod - 1) & 4) != 0;
  if (final_byte == '~') {
    if (params[0] == 27) {
      out = OtherKey(params[2], mod);
    } else if (const KeyCode key = TildeKey(params[0], ctrl)) {
      out = KeyResult(key);
    }
  } else if (final_byte == 'u') {
    out = OtherKey(params[0], mod);
  } else if (final_byte == 'Z') {
    out = KeyResult(keys::ShiftTab);
  } else if (const KeyCode key = CursorKey(static_cast<char>(final_byte), ctrl)) {
    out = KeyResult(key);
  }
  return Match::Full;
}

DecodedKey KeyDecoder::DecodePlain(std::string_view in, std::size_t& length, bool timed_out) const {
  const auto b = static_cast<unsigned char>(in[0]);
  length = 1;
  if (b < 0x80) {
    switch (b) {
      case 0x0D:
        return KeyResult(keys::Enter);
      case 0x0A:
        return KeyResult(keys::CtrlEnter);
      case 0x08:
      case 0x7F:
        return KeyResult(keys::Backspace);
      case 0x00:
        return KeyResult(0x0300);  // Ctrl-2 / Ctrl-Space
      default:
        return KeyResult(KeyOfChar(b));
    }
  }
  if (!utf8_) return CharOfCodePoint(b);
  std::size_t need = 0;
  if ((b & 0xE0) == 0xC0) {
    need = 2;
  } else if ((b & 0xF0) == 0xE0) {
    need = 3;
  } else if ((b & 0xF8) == 0xF0) {
    need = 4;
  } else {
    return {DecodedKey::Drop, 0};
  }
  for (std::size_t k = 1; k < need && k < in.size(); ++k) {
    if ((static_cast<unsigned char>(in[k]) & 0xC0) != 0x80) {
      length = k;
      return {DecodedKey::Drop, 0};
    }
  }
  if (in.size() < need) {
    if (!timed_out) return {DecodedKey::None, 0};
    length = in.size();
    return {DecodedKey::Drop, 0};
  }
  std::size_t pos = 0;
  const char32_t u = NextUtf8(in.substr(0, need), pos);
  length = need;
  if (u == 0xFFFD) return {DecodedKey::Drop, 0};
  return CharOfCodePoint(u);
}

DecodedKey KeyDecoder::Next(std::int64_t now_ms) {
  while (!buffer_.empty()) {
    // Stale bytes are decided as if nothing had come after them.
    const std::string_view in =
        stale_ > 0 ? std::string_view(buffer_).substr(0, stale_) : std::string_view(buffer_);
    const bool timed_out = stale_ > 0 || now_ms >= last_byte_ms_ + escape_delay_ms_;
    std::size_t length = 1;
    DecodedKey out;
    if (in[0] == kEsc) {
      std::size_t table_length = 0;
      KeyCode table_key = 0;
      const Match table = MatchTable(in, table_length, table_key);
      Match built_in = MatchEscape(in, length, out);
      if (table == Match::Full) {
        length = table_length;
        out = KeyResult(table_key);
        built_in = Match::Full;
      } else if (table == Match::Partial && built_in == Match::No) {
        built_in = Match::Partial;
      }
      if (built_in == Match::Partial && !timed_out) return {};
      if (built_in != Match::Full) {
        // Esc with a printable character that came with it is Alt and that key, as
        // terminals send Alt-letter; a lone Esc, or one before anything else, is Esc.
        const KeyCode alt = in.size() >= 2 ? AltKeyOfChar(static_cast<std::uint8_t>(in[1])) : 0;
        length = alt != 0 ? 2 : 1;
        out = KeyResult(alt != 0 ? alt : keys::Esc);
      }
    } else {
      out = DecodePlain(in, length, timed_out);
      if (out.kind == DecodedKey::None) return {};
    }
    buffer_.erase(0, length);
    stale_ -= std::min(stale_, length);
    if (out.kind != DecodedKey::None) return out;
  }
  return {};
}

}  // namespace qlz
