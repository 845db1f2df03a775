// Feeds arbitrary bytes to the key decoder in reads of arbitrary size, with arbitrary time
// between reads and between polls, under an arbitrary Esc delay, character set and table of
// added sequences.
//
// Beyond the sanitizers it checks what the decoder promises whatever the bytes are: every
// key is one the program knows (a typed character, a named key, a keypad key, an Alt key or
// a key of the added table); every key takes at least one byte; bytes still pending after a poll
// wait only until Deadline, and nothing is left once it has passed. Without added
// sequences of its own making (the terminal's well-formed ones are fine), bytes that all
// arrive together give the same keys in one read as in reads of one byte.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/char_keys.h"
#include "platform/key_decoder.h"

namespace {

using namespace qlz;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "key decoder fuzzer: %s\n", what);
  std::abort();
}

// Sequences a terminal's description gives for the named keys (xterm, the Linux console,
// rxvt, screen): each a complete escape sequence of its own.
struct NamedSequence {
  const char* bytes;
  KeyCode key;
};
constexpr NamedSequence kTerminalSequences[] = {
    {"\x1BOA", keys::Up},          {"\x1BOB", keys::Down},         {"\x1BOD", keys::Left},
    {"\x1BOC", keys::Right},       {"\x1B[1~", keys::Home},        {"\x1B[4~", keys::End},
    {"\x1B[7~", keys::Home},       {"\x1B[8~", keys::End},         {"\x1BOH", keys::Home},
    {"\x1BOF", keys::End},         {"\x1B[2~", keys::Ins},         {"\x1B[3~", keys::Del},
    {"\x1B[Z", keys::ShiftTab},    {"\x1BOM", keys::Enter},        {"\x1B[[A", keys::F1},
    {"\x1BOP", keys::F1},          {"\x1B[11~", keys::F1},         {"\x1B[21~", keys::F10},
    {"\x1B[1;5D", keys::CtrlLeft}, {"\x1B[1;5C", keys::CtrlRight}, {"\x1B[1;5H", keys::CtrlHome},
    {"\x1B[1;5F", keys::CtrlEnd},  {"\x1BOd", keys::CtrlLeft},     {"\x1BOc", keys::CtrlRight},
};

// Every KeyCode the decoder may give without an added table.
std::bitset<65536> KnownKeys() {
  std::bitset<65536> known;
  // A typed character: with its key's scan code, or as its code page 437 byte alone when
  // it came as a character of no key (a UTF-8 or Latin-1 letter, a CSI u code point).
  for (int b = 1; b < 256; ++b) {
    known.set(KeyOfChar(static_cast<std::uint8_t>(b)));
    known.set(static_cast<std::size_t>(b));
  }
  for (const KeyCode k :
       {keys::Esc,       keys::Backspace, keys::Tab,      keys::ShiftTab,  keys::Enter,
        keys::CtrlEnter, keys::Space,     keys::F1,       keys::F2,        keys::F3,
        keys::F4,        keys::F5,        keys::F6,       keys::F7,        keys::F8,
        keys::F9,        keys::F10,       keys::Home,     keys::Up,        keys::PgUp,
        keys::Left,      keys::Right,     keys::End,      keys::Down,      keys::PgDn,
        keys::Ins,       keys::Del,       keys::CtrlLeft, keys::CtrlRight, keys::CtrlEnd,
        keys::CtrlHome}) {
    known.set(k);
  }
  known.set(0x0300);  // Ctrl-2
  // Alt and a key: Esc with a printable character.
  for (int ch = 0x20; ch < 0x7F; ++ch) {
    if (const KeyCode alt = AltKeyOfChar(static_cast<std::uint8_t>(ch))) known.set(alt);
  }
  // Keypad keys in application mode: the pad's scan code with its character.
  const struct {
    std::uint8_t scan;
    char ch;
  } pad[] = {{0x47, '7'}, {0x48, '8'}, {0x49, '9'}, {0x4A, '-'}, {0x4B, '4'},
             {0x4C, '5'}, {0x4D, '6'}, {0x4E, '+'}, {0x4F, '1'}, {0x50, '2'},
             {0x51, '3'}, {0x52, '0'}, {0x53, '.'}, {0x37, '*'}};
  for (const auto& p : pad) known.set(static_cast<std::size_t>((p.scan << 8) | p.ch));
  return known;
}

class Checked {
 public:
  Checked(KeyDecoder decoder, const std::bitset<65536>& known)
      : decoder_(std::move(decoder)), known_(known) {}

  void Feed(std::string_view bytes, std::int64_t now) {
    decoder_.Feed(bytes, now);
    fed_ += bytes.size();
  }

  // Takes every key Next decides at now.
  void Poll(std::int64_t now) {
    for (;;) {
      const DecodedKey k = decoder_.Next(now);
      if (k.kind == DecodedKey::None) {
        if (k.key != 0) Fail("no key, but a KeyCode");
        if (decoder_.Pending() && now >= decoder_.Deadline()) Fail("undecided past the deadline");
        return;
      }
      if (k.kind == DecodedKey::Key) {
        if (!known_.test(k.key)) {
          std::fprintf(stderr, "key decoder fuzzer: KeyCode %04X\n", k.key);
          Fail("a KeyCode the program does not know");
        }
      } else if (k.kind == DecodedKey::Drop) {
        if (k.key != 0) Fail("a dropped character with a KeyCode");
      } else {
        Fail("a result of no kind");
      }
      keys_.push_back(k);
      if (keys_.size() > fed_) Fail("more keys than bytes");
    }
  }

  // Lets the delay pass: everything pending must be decided.
  void Finish(std::int64_t now) {
    if (decoder_.Pending()) now = std::max(now, decoder_.Deadline());
    Poll(now);
    if (decoder_.Pending()) Fail("bytes left after the deadline");
  }

  const std::vector<DecodedKey>& keys() const { return keys_; }

 private:
  KeyDecoder decoder_;
  const std::bitset<65536>& known_;
  std::vector<DecodedKey> keys_;
  std::size_t fed_ = 0;
};

bool SameKeys(const std::vector<DecodedKey>& a, const std::vector<DecodedKey>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].key != b[i].key) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::bitset<65536> kKnown = KnownKeys();
  FuzzedDataProvider in(data, size);

  const int delay = in.ConsumeIntegralInRange<int>(-5, 200);
  const bool utf8 = in.ConsumeBool();
  KeyDecoder decoder(delay, utf8);
  std::bitset<65536> known = kKnown;
  const auto chosen = in.ConsumeIntegral<std::uint32_t>();
  for (std::size_t i = 0; i < std::size(kTerminalSequences); ++i) {
    if ((chosen >> i) & 1)
      decoder.AddSequence(kTerminalSequences[i].bytes, kTerminalSequences[i].key);
  }
  // Sequences of the fuzzer's own making, with keys of its own: the decoder must cope
  // with any table, but then a sequence may be decided before a longer added one is
  // complete, so reads of one byte may decode differently.
  const int own = in.ConsumeIntegralInRange<int>(0, 3);
  for (int i = 0; i < own; ++i) {
    const std::string bytes = in.ConsumeRandomLengthString(8);
    const auto key = in.ConsumeIntegral<KeyCode>();
    decoder.AddSequence(bytes, key);
    // AddSequence ignores what is not an escape sequence.
    if (bytes.size() >= 2 && bytes[0] == '\x1B') known.set(key);
  }
  const KeyDecoder fresh = decoder;

  // The stream: reads of 1-32 bytes; before each read and after it, time passes.
  Checked timed(decoder, known);
  std::string stream;
  std::int64_t now = 1000;
  while (in.remaining_bytes() > 0) {
    now += in.ConsumeIntegralInRange<int>(0, 300);
    const std::string chunk = in.ConsumeRandomLengthString(32);
    timed.Feed(chunk, now);
    stream += chunk;
    const int polls = in.ConsumeIntegralInRange<int>(0, 3);
    for (int p = 0; p < polls; ++p) {
      now += in.ConsumeIntegralInRange<int>(0, 100);
      timed.Poll(now);
    }
  }
  timed.Finish(now);

  // Splitting into reads, all at one moment.
  if (own == 0 && delay > 0) {
    Checked whole(fresh, known);
    whole.Feed(stream, 0);
    whole.Poll(0);
    whole.Finish(0);
    Checked bytewise(fresh, known);
    for (const char c : stream) {
      bytewise.Feed(std::string_view(&c, 1), 0);
      bytewise.Poll(0);
    }
    bytewise.Finish(0);
    if (!SameKeys(whole.keys(), bytewise.keys())) Fail("reads of one byte decode differently");
  }
  return 0;
}
