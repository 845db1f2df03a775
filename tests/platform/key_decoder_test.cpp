#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/char_keys.h"

namespace qlz {
namespace {

std::string Printable(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0x1B) {
      out += "ESC";
    } else if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

// Every key the decoder gives for bytes that arrive at once, then once the Esc delay has
// passed (D stands for a dropped character).
std::vector<KeyCode> DecodeAll(std::string_view bytes, KeyDecoder decoder = KeyDecoder(25)) {
  std::vector<KeyCode> out;
  decoder.Feed(bytes, 1000);
  for (std::int64_t now : {1000, 2000}) {
    for (DecodedKey k = decoder.Next(now); k.kind != DecodedKey::None; k = decoder.Next(now))
      out.push_back(k.kind == DecodedKey::Key ? k.key : KeyCode{0xDDDD});
  }
  return out;
}

struct Case {
  const char* bytes;
  KeyCode key;
};

void ExpectKeys(const char* terminal, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << terminal << " " << Printable(c.bytes));
    const auto got = DecodeAll(c.bytes);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], c.key) << std::hex << got[0];
  }
}

// Keys that every terminal sends the same way.
TEST(KeyDecoderTest, ControlKeys) {
  ExpectKeys("any", {
                        {"\x1B", keys::Esc},
                        {"\t", keys::Tab},
                        {"\r", keys::Enter},
                        {"\n", keys::CtrlEnter},
                        {"\x7F", keys::Backspace},
                        {"\x08", keys::Backspace},
                        {" ", keys::Space},
                        {"\x03", 0x2E03},  // Ctrl-C is an ordinary key
                        {"a", 0x1E61},
                        {"A", 0x1E41},
                        {"7", 0x0837},
                        {"?", 0x353F},
                    });
}

TEST(KeyDecoderTest, Xterm) {
  ExpectKeys("xterm", {
                          {"\x1B[A", keys::Up},
                          {"\x1B[B", keys::Down},
                          {"\x1B[C", keys::Right},
                          {"\x1B[D", keys::Left},
                          {"\x1BOA", keys::Up},
                          {"\x1BOD", keys::Left},
                          {"\x1B[H", keys::Home},
                          {"\x1B[F", keys::End},
                          {"\x1BOH", keys::Home},
                          {"\x1BOF", keys::End},
                          {"\x1B[2~", keys::Ins},
                          {"\x1B[3~", keys::Del},
                          {"\x1B[5~", keys::PgUp},
                          {"\x1B[6~", keys::PgDn},
                          {"\x1BOP", keys::F1},
                          {"\x1BOQ", keys::F2},
                          {"\x1BOR", keys::F3},
                          {"\x1BOS", keys::F4},
                          {"\x1B[15~", keys::F5},
                          {"\x1B[17~", keys::F6},
                          {"\x1B[18~", keys::F7},
                          {"\x1B[19~", keys::F8},
                          {"\x1B[20~", keys::F9},
                          {"\x1B[21~", keys::F10},
                          {"\x1B[Z", keys::ShiftTab},
                          {"\x1B[1;5D", keys::CtrlLeft},
                          {"\x1B[1;5C", keys::CtrlRight},
                          {"\x1B[1;5H", keys::CtrlHome},
                          {"\x1B[1;5F", keys::CtrlEnd},
                          {"\x1B[27;5;13~", keys::CtrlEnter},
                          {"\x1B[27;2;9~", keys::ShiftTab},
                          {"\x1B[1;2A", keys::Up},
                          {"\x1BOM", keys::Enter},
                          // keypad in application mode: the keypad's codes with NumLock on
                          {"\x1BOw", keys::PadHome},
                          {"\x1BOx", keys::PadUp},
                          {"\x1BOt", keys::PadLeft},
                          {"\x1BOv", keys::PadRight},
                          {"\x1BOq", keys::PadEnd},
                          {"\x1BOr", keys::PadDown},
                          {"\x1BOk", 0x4E2B},
                          {"\x1BOy", 0x4939},
                          {"\x1BOs", 0x5133},
                          {"\x1BOp", 0x5230},
                          {"\x1BOn", 0x532E},
                          {"\x1BOj", 0x372A},
                          {"\x1BOm", 0x4A2D},
                          // the other-keys form with an upper-case letter: Ctrl and the letter
                          {"\x1B[27;5;90~", 0x2C1A},
                      });
}

TEST(KeyDecoderTest, TmuxAndScreen) {
  ExpectKeys("tmux", {
                         {"\x1B[1~", keys::Home},
                         {"\x1B[4~", keys::End},
                         {"\x1B[13;5u", keys::CtrlEnter},
                         {"\x1B[13u", keys::Enter},
                         {"\x1B[1;5D", keys::CtrlLeft},
                         {"\x1B[1;5C", keys::CtrlRight},
                         {"\x1B[1;5H", keys::CtrlHome},
                         {"\x1B[1;5F", keys::CtrlEnd},
                         {"\x1B[1;5~", keys::CtrlHome},
                         {"\x1B[4;5~", keys::CtrlEnd},
                         {"\x1B[97;5u", 0x1E01},
                         {"\x1B[65;5u", 0x1E01},
                         {"\x1B[9;2u", keys::ShiftTab},
                     });
}

TEST(KeyDecoderTest, LinuxConsoleAndRxvt) {
  ExpectKeys("linux", {
                          {"\x1B[[A", keys::F1},
                          {"\x1B[[B", keys::F2},
                          {"\x1B[[C", keys::F3},
                          {"\x1B[[D", keys::F4},
                          {"\x1B[[E", keys::F5},
                          {"\x1B[1~", keys::Home},
                          {"\x1B[4~", keys::End},
                          {"\x1B[11~", keys::F1},
                          {"\x1B[14~", keys::F4},
                          {"\x1B[7~", keys::Home},
                          {"\x1B[8~", keys::End},
                          {"\x1BOd", keys::CtrlLeft},
                          {"\x1BOc", keys::CtrlRight},
                      });
}

TEST(KeyDecoderTest, Utf8ToCodePage) {
  ExpectKeys("utf8", {
                         {"\xC3\xA9", 0x0082},      // é
                         {"\xC2\xA3", 0x009C},      // £
                         {"\xC3\xBC", 0x0081},      // ü
                         {"\xE2\x96\x91", 0x00B0},  // light shade
                     });
  // No code page character: dropped (the terminal beeps), and the next key survives.
  EXPECT_EQ(DecodeAll("\xE2\x82\xAC"
                      "a"),
            (std::vector<KeyCode>{0xDDDD, 0x1E61}));
  EXPECT_EQ(DecodeAll("\xF0\x9F\x98\x80"), (std::vector<KeyCode>{0xDDDD}));
  // A stray continuation byte and a cut sequence are dropped, not turned into letters.
  EXPECT_EQ(DecodeAll("\x80"
                      "b"),
            (std::vector<KeyCode>{0xDDDD, 0x3062}));
  EXPECT_EQ(DecodeAll("\xC3"
                      "b"),
            (std::vector<KeyCode>{0xDDDD, 0x3062}));
  // Without UTF-8 each byte is a Latin-1 character.
  EXPECT_EQ(DecodeAll("\xE9", KeyDecoder(25, false)), (std::vector<KeyCode>{0x0082}));
}

TEST(KeyDecoderTest, LoneEscWaitsForTheDelay) {
  KeyDecoder decoder(25);
  decoder.Feed("\x1B", 100);
  EXPECT_EQ(decoder.Next(100).kind, DecodedKey::None);
  EXPECT_EQ(decoder.Next(124).kind, DecodedKey::None);
  EXPECT_EQ(decoder.Deadline(), 125);
  const DecodedKey esc = decoder.Next(125);
  EXPECT_EQ(esc.kind, DecodedKey::Key);
  EXPECT_EQ(esc.key, keys::Esc);
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoderTest, EscStartingASequenceInPieces) {
  // The rest of the sequence comes 20 ms later, inside the delay: one key.
  KeyDecoder decoder(25);
  decoder.Feed("\x1B", 100);
  EXPECT_EQ(decoder.Next(110).kind, DecodedKey::None);
  decoder.Feed("[1;", 120);
  EXPECT_EQ(decoder.Next(140).kind, DecodedKey::None);  // the delay counts from the last byte
  decoder.Feed("5D", 141);
  const DecodedKey key = decoder.Next(141);
  EXPECT_EQ(key.key, keys::CtrlLeft);
  EXPECT_FALSE(decoder.Pending());

  // Esc, then '[' typed after the delay: Esc and then the '[' key.
  decoder.Feed("\x1B", 200);
  EXPECT_EQ(decoder.Next(230).key, keys::Esc);
  decoder.Feed("[", 230);
  EXPECT_EQ(decoder.Next(230).key, 0x1A5B);
}

TEST(KeyDecoderTest, SequencesBackToBack) {
  EXPECT_EQ(DecodeAll("\x1B[A\x1B[B\x1B\x1B[6~x"),
            (std::vector<KeyCode>{keys::Up, keys::Down, keys::Esc, keys::PgDn, 0x2D78}));
  // Sequences of no use here are swallowed whole instead of typing their letters.
  EXPECT_EQ(DecodeAll("\x1B[23~\x1B[<0;3;4M\x1B[?1;2c\x1B[I"
                      "z"),
            (std::vector<KeyCode>{0x2C7A}));
  // So is one whose number is too long for any key (the sanitizer build watches the
  // arithmetic).
  EXPECT_EQ(DecodeAll("\x1B[123456789012345678901234567890;5~z"), (std::vector<KeyCode>{0x2C7A}));
}

// Terminals send Alt and a key as Esc and the key's character: the PC's Alt codes, which
// no dialog ends on, instead of Esc.
TEST(KeyDecoderTest, EscWithACharacterIsAlt) {
  ExpectKeys("alt", {
                        {"\x1B"
                         "b",
                         0x3000},
                        {"\x1B"
                         "B",
                         0x3000},
                        {"\x1B"
                         "c",
                         0x2E00},
                        {"\x1Bq", 0x1000},
                        {"\x1Bm", 0x3200},
                        {"\x1B"
                         "1",
                         0x7800},
                        {"\x1B"
                         "0",
                         0x8100},
                        {"\x1B!", 0x7800},
                        {"\x1B-", 0x8200},
                        {"\x1B=", 0x8300},
                        {"\x1B/", 0x3500},
                        {"\x1B ", keys::Space},
                        // the introducers of sequences, when nothing follows them
                        {"\x1B[", 0x1A00},
                        {"\x1BO", 0x1800},
                    });
  // Not printable: Esc and then the key itself.
  EXPECT_EQ(DecodeAll("\x1B\r"), (std::vector<KeyCode>{keys::Esc, keys::Enter}));
  EXPECT_EQ(DecodeAll("\x1B\x7F"), (std::vector<KeyCode>{keys::Esc, keys::Backspace}));
  EXPECT_EQ(DecodeAll("\x1B\xC3\xA9"), (std::vector<KeyCode>{keys::Esc, 0x0082}));
  EXPECT_EQ(DecodeAll("\x1B\x1B"
                      "b"),
            (std::vector<KeyCode>{keys::Esc, 0x3000}));
  // Sequences keep their meaning: Esc [ A is Up, not Alt-[ and A.
  EXPECT_EQ(DecodeAll("\x1B[A\x1Bx"), (std::vector<KeyCode>{keys::Up, 0x2D00}));
}

TEST(KeyDecoderTest, EscThenALetterAfterTheDelayIsTwoKeys) {
  // The letter comes within the delay: one key, whether or not anyone asked in between.
  KeyDecoder decoder(25);
  decoder.Feed("\x1B", 100);
  EXPECT_EQ(decoder.Next(110).kind, DecodedKey::None);
  decoder.Feed("b", 124);
  EXPECT_EQ(decoder.Next(124).key, 0x3000);
  EXPECT_FALSE(decoder.Pending());

  // Asked after the delay, before the letter: Esc, then the letter.
  decoder.Feed("\x1B", 200);
  EXPECT_EQ(decoder.Next(225).key, keys::Esc);
  decoder.Feed("b", 240);
  EXPECT_EQ(decoder.Next(240).key, 0x3062);

  // Nobody asked until the letter had come too late: still two keys, as they were typed.
  decoder.Feed("\x1B", 300);
  decoder.Feed("b", 325);
  EXPECT_EQ(decoder.Next(325).key, keys::Esc);
  EXPECT_EQ(decoder.Next(325).key, 0x3062);
  // The same for a sequence whose rest came too late, and what comes after it is fresh.
  decoder.Feed("\x1B[", 400);
  decoder.Feed(
      "A\x1B"
      "b",
      500);
  EXPECT_EQ(decoder.Next(500).key, 0x1A00);
  EXPECT_EQ(decoder.Next(500).key, 0x1E41);
  EXPECT_EQ(decoder.Next(500).key, 0x3000);
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoderTest, AddedSequencesWin) {
  KeyDecoder decoder(25);
  decoder.AddSequence("\x1B[1;5D", keys::CtrlLeft);
  decoder.AddSequence("\x1Bz9", keys::F9);  // a sequence the built-in rules do not know
  EXPECT_EQ(DecodeAll("\x1Bz9\x1B[1;5D", decoder),
            (std::vector<KeyCode>{keys::F9, keys::CtrlLeft}));
  // A prefix of an added sequence waits like any other.
  decoder.Feed("\x1Bz", 0);
  EXPECT_EQ(decoder.Next(10).kind, DecodedKey::None);
  decoder.Feed("9", 10);
  EXPECT_EQ(decoder.Next(10).key, keys::F9);
}

TEST(KeyDecoderTest, OfTwoAddedSequencesTheLongerWins) {
  // One added sequence is the start of another; whichever was added first, the longer one
  // decodes whole and the shorter one alone.
  for (bool longer_first : {true, false}) {
    SCOPED_TRACE(longer_first);
    KeyDecoder decoder(25);
    if (longer_first) decoder.AddSequence("\x1B[99;9", keys::F6);
    decoder.AddSequence("\x1B[99", keys::F5);
    if (!longer_first) decoder.AddSequence("\x1B[99;9", keys::F6);
    EXPECT_EQ(DecodeAll("\x1B[99;9\x1B[99x", decoder),
              (std::vector<KeyCode>{keys::F6, keys::F5, 0x2D78}));
  }
}

// Random byte streams, heavy in the bytes sequences are made of: decoding always ends,
// leaves nothing behind once the delay has passed, and does not depend on how the bytes
// were split into reads.
TEST(KeyDecoderTest, RandomStreamsDecodeTheSameInAnyPieces) {
  const std::string alphabet =
      "\x1B\x1B\x1B[[[OOO0123456789;;;~~~uABCDFHPZqw\r\n\x7F\x80\xC3\xA9\xE2\x96";
  std::mt19937 random(1234);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const int length = static_cast<int>(random() % 24) + 1;
    for (int i = 0; i < length; ++i) bytes += alphabet[random() % alphabet.size()];
    SCOPED_TRACE(Printable(bytes));
    const std::vector<KeyCode> whole = DecodeAll(bytes);

    KeyDecoder decoder(25);
    std::vector<KeyCode> pieces;
    auto collect = [&](std::int64_t now) {
      for (DecodedKey k = decoder.Next(now); k.kind != DecodedKey::None; k = decoder.Next(now))
        pieces.push_back(k.kind == DecodedKey::Key ? k.key : KeyCode{0xDDDD});
    };
    for (std::size_t pos = 0; pos < bytes.size();) {
      const std::size_t n = std::min<std::size_t>(random() % 4 + 1, bytes.size() - pos);
      decoder.Feed(std::string_view(bytes).substr(pos, n), 1000);
      collect(1000);
      pos += n;
    }
    collect(2000);
    EXPECT_FALSE(decoder.Pending());
    EXPECT_EQ(pieces, whole);
  }
}

TEST(CharKeysTest, TypedCharactersCarryTheirKeys) {
  EXPECT_EQ(KeyOfChar(' '), keys::Space);
  EXPECT_EQ(KeyOfChar('\r'), keys::Enter);
  EXPECT_EQ(KeyOfChar(0x1B), keys::Esc);
  EXPECT_EQ(KeyOfChar('y'), 0x1579);
  EXPECT_EQ(KeyOfChar('N'), 0x314E);
  EXPECT_EQ(KeyOfChar('0'), 0x0B30);
  EXPECT_EQ(KeyOfChar(0x82), 0x0082);
  // Every printable ASCII character has a key.
  for (int ch = 0x21; ch < 0x7F; ++ch)
    EXPECT_NE(ScanCodeOfChar(static_cast<std::uint8_t>(ch)), 0) << static_cast<char>(ch);
}

}  // namespace
}  // namespace qlz
