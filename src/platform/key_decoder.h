// Turns the bytes a terminal sends into PC KeyCodes. Pure: bytes and the time they arrived
// go in, keys come out, so the timing of a lone Esc is decided by the caller's clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cell.h"

namespace qlz {

// What the decoder can say about the input so far.
struct DecodedKey {
  enum Kind : std::uint8_t {
    None,  // nothing complete yet: feed more bytes or wait until Deadline
    Key,   // key holds the KeyCode
    Drop,  // a character with no code page 437 byte was typed: the caller beeps
  };
  Kind kind = None;
  KeyCode key = 0;
};

class KeyDecoder {
 public:
  // escape_delay_ms: how long an Esc (or an unfinished sequence) may wait for the rest of
  // a sequence before it counts as the Esc key alone.
  // utf8: bytes of 0x80 and above are UTF-8; otherwise each is one Latin-1 character.
  explicit KeyDecoder(int escape_delay_ms = 25, bool utf8 = true);

  // Extra sequences, e.g. the ones the terminal's description names. They take
  // precedence over the built-in decoding.
  void AddSequence(std::string_view bytes, KeyCode key);

  // Bytes received at now_ms.
  void Feed(std::string_view bytes, std::int64_t now_ms);
  // The next key, if one can be decided at now_ms.
  DecodedKey Next(std::int64_t now_ms);
  // True when bytes are waiting; Deadline is the time at which Next will decide them
  // without further input (meaningful only when Next returned None with bytes pending).
  bool Pending() const { return !buffer_.empty(); }
  std::int64_t Deadline() const { return last_byte_ms_ + escape_delay_ms_; }

 private:
  enum class Match { No, Partial, Full };
  // Tries to read one escape sequence from the start of the buffer.
  Match MatchEscape(std::string_view in, std::size_t& length, DecodedKey& out) const;
  Match MatchTable(std::string_view in, std::size_t& length, KeyCode& key) const;
  // Decodes one character that does not start with Esc; None while a UTF-8 character is
  // still incomplete.
  DecodedKey DecodePlain(std::string_view in, std::size_t& length, bool timed_out) const;

  int escape_delay_ms_;
  bool utf8_;
  std::string buffer_;
  std::int64_t last_byte_ms_ = 0;
  // The first stale_ bytes of buffer_ had waited out the delay when later bytes came:
  // they decode on their own, never joined with what followed them.
  std::size_t stale_ = 0;
  std::vector<std::pair<std::string, KeyCode>> table_;
};

}  // namespace qlz
