/*
 * Pins down the stored form of the catalog header, the record header and the entry payload, and
 * the failure rules of the cursor they are read and written with. Fixed cases compare the
 * encoder's output with bytes spelled out by hand and then decode those same bytes. Random cases
 * take entries from EntryGenerator, encode them, and compare the length and the decoded entry with
 * what CanonicalOf predicts. Encoding may change an entry's text, so the tests expect a normalized
 * entry back rather than the one put in. Payloads with cuts, slack or bad lengths go through heap
 * blocks of exact size, so a read past the end shows up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "entries/issue_number.h"
#include "text/text_ops.h"

namespace qlz {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// The buffer is sized by kMaxEncodedEntry, the bound that SmallestAndLargestPayloads proves is
// reached exactly. EncodeEntry returns the number of bytes it wrote, and only those are copied
// out, so the unset rest of the buffer never enters a comparison.
Bytes Encode(const EntryRecord& e) {
  std::uint8_t buffer[kMaxEncodedEntry];
  const int n = EncodeEntry(e, buffer);
  return Bytes(buffer, buffer + n);
}

// Decodes from a heap block of exactly the given size, so that any read past it is caught
// by the address sanitizer.
StoreResult DecodeExact(const Bytes& payload, std::size_t length, EntryRecord& out) {
  auto block = std::make_unique<std::uint8_t[]>(length == 0 ? 1 : length);
  // copy_n does no bounds check, so length must not exceed payload.size(); a shorter length is how
  // callers produce a cut payload.
  std::copy_n(payload.begin(), length, block.get());
  return DecodeEntry(block.get(), length, out);
}

TEST(CatalogHeader, NewCatalogBytes) {
  const std::string magic_and_program = "QLZ (c)Brindlex, Inc.\r\nQLZ Indexer   Version 0m1.00\r\n";
  // The first line has 21 characters and the second 28, each followed by CR LF: 23 + 30 = 53. The
  // offsets checked below build on this sum.
  ASSERT_EQ(magic_and_program.size(), 53u);

  Bytes expected = ToBytes(magic_and_program + "\r\n\x1A");
  // The header has a fixed size of 118 bytes; whatever follows the end mark is zero. With no
  // comment the CR LF sits at 53 and 54 and the mark at 55; with 40 characters the mark moves to
  // 53 + 40 + 2 = 95.
  expected.resize(118, 0);
  const CatalogHeader empty = BuildCatalogHeader(ProgramLine, "");
  EXPECT_EQ(Bytes(empty.begin(), empty.end()), expected);
  EXPECT_EQ(empty[55], 26);

  const std::string comment40 = "My programs, sorted by issue and title!!";
  ASSERT_EQ(comment40.size(), 40u);
  expected = ToBytes(magic_and_program + comment40 + "\r\n\x1A");
  expected.resize(118, 0);
  const CatalogHeader full = BuildCatalogHeader(ProgramLine, comment40);
  EXPECT_EQ(Bytes(full.begin(), full.end()), expected);
  EXPECT_EQ(full[95], 26);
  // A longer comment is cut to 40 characters.
  const CatalogHeader cut = BuildCatalogHeader(ProgramLine, comment40 + "and more");
  EXPECT_EQ(cut, full);

  // The longest content, a 50-character program line and a 40-character comment, fills
  // the header exactly; longer ones are cut and nothing is written beyond it.
  const CatalogHeader longest = BuildCatalogHeader(std::string(60, 'P'), std::string(60, 'C'));
  // The first line and its CR LF take 23 bytes, so a 50-character program line ends at 72 and its
  // CR is at 73. The comment then fills 75 to 114, CR LF takes 115 and 116, and the end mark lands
  // on 117, the last byte.
  EXPECT_EQ(longest[21 + 2 + 50], '\r');
  EXPECT_EQ(longest[117], 26);
}

TEST(CatalogHeader, ParsedAsATextReaderSeesItsLines) {
  const CatalogHeader built = BuildCatalogHeader(ProgramLine, "Games");
  // No line end follows the program line, so each case can add its own and show that CR LF, a lone
  // LF and a lone CR all end a line.
  const std::string fixed = std::string(HeaderMagic) + "\r\n" + std::string(ProgramLine);
  struct Case {
    std::string text;
    bool accepted;
    std::string comment;
  };
  // The first case appends record bytes after the header, as in a whole catalog: the end mark must
  // stop the text before them. The rejected cases show that both fixed lines must match exactly,
  // case and version included, and that an end mark inside the first line hides the second.
  const Case cases[] = {
      {std::string(built.begin(), built.end()) + std::string("\x02\x00", 2), true, "Games"},
      {fixed + "\nLF only\n", true, "LF only"},
      {fixed + "\rCR only\r", true, "CR only"},
      {fixed, true, ""},                                                    // two lines: no comment
      {fixed + "\r\n" + std::string(90, 'c'), true, std::string(80, 'c')},  // cut to 80
      {fixed + "\r\nend\x1Amark", true, "end"},  // the end mark ends the text
      {std::string(HeaderMagic) + "\r\nQLZ Indexer   Version 0m1.01\r\n", false, ""},
      {std::string(HeaderMagic) + "\x1A\r\n" + std::string(ProgramLine), false, ""},
      {"qlz (c)brindlex, inc.\r\n" + std::string(ProgramLine) + "\r\n", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    // The preset value shows that an accepted header without a comment must set the result to
    // empty, not leave it as it was. After a rejection the value is not checked.
    std::string_view comment = "unchanged";
    EXPECT_EQ(ParseCatalogHeader(c.text, comment), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_EQ(comment, c.comment) << c.text;
    }
  }
}

TEST(RecordHeader, LittleEndianLengthThenKind) {
  std::uint8_t bytes[3];
  // 0x02E3 has two different bytes, so a swapped byte order would fail: the low byte E3 comes
  // first, then 02, then the kind.
  WriteRecordHeader({0x02E3, kEntryRecordKind}, bytes);
  EXPECT_EQ(bytes[0], 0xE3);
  EXPECT_EQ(bytes[1], 0x02);
  EXPECT_EQ(bytes[2], 1);
  const RecordHeader back = ReadRecordHeader(bytes);
  EXPECT_EQ(back.PayloadLength, 0x02E3);
  EXPECT_EQ(back.RecordKind, kEntryRecordKind);
}

TEST(EncodeEntry, ByteExactWithIssueCodeDefaultsAndFlags) {
  EntryRecord e;
  e.Category = 0x0203;
  e.Mono = 1;
  e.VGA = 7;  // any non-zero value counts
  e.Field(TitleField) = "Tetrix";
  e.Field(IssueField) = "QLZ #42 disk 2  ";
  e.Field(KeywordsField) = "arcade,\xFFgames";
  e.Field(AuthorField) = "J. Doe  ";
  e.Field(PublisherField) = "BRINDLEX, INC.";
  e.Field(DosField) = "DOS 2.1 or higher";
  e.Field(MemoryField) = "512K";
  e.Field(Description1Field) = "  lead blanks stay";
  const EntryRecord original = e;

  // The layout is the category with its low byte first, twelve fields each led by a length byte,
  // then the flags. "QLZ #42 disk 2" shrinks to the marker 01 and the number 0x2A, losing the text
  // after the number. Mono is bit 0 and VGA bit 3, giving 09. Some literals are split because a
  // hex escape takes in every hex digit that follows: "\x04" joined to "512K" would be read as one
  // oversized escape.
  const std::string expected = std::string("\x03\x02", 2) + "\x06Tetrix" + "\x02\x01\x2A" +
                               "\x0D"
                               "arcade,\xFFgames" +
                               "\x06J. Doe" + "\x01\x01" + "\x01\x01" +
                               "\x04"
                               "512K" +
                               std::string(1, '\0') + "\x12  lead blanks stay" +
                               std::string(3, '\0') + "\x09";
  EXPECT_EQ(Encode(e), ToBytes(expected));
  EXPECT_EQ(e, original);  // the caller's entry is left as it was

  EntryRecord back;
  ASSERT_EQ(DecodeEntry(ToBytes(expected).data(), expected.size(), back), StoreOk);
  EXPECT_EQ(back.Category, 0x0203);
  EXPECT_EQ(back.Field(IssueField), "Quarterlyzine #42");
  EXPECT_EQ(back.Field(AuthorField), "J. Doe");
  EXPECT_EQ(back.Field(PublisherField), "Brindlex, Inc.");
  EXPECT_EQ(back.Field(DosField), "DOS 2.1 or higher");
  EXPECT_EQ(back.Field(MemoryField), "512K");
  EXPECT_EQ(back.Field(HardwareField), "");
  EXPECT_EQ(back.Field(Description1Field), "  lead blanks stay");
  // Packs the four flags into one decimal number, one digit each, so a single check covers them
  // all. 1001 means Mono and VGA; the 7 stored in VGA comes back as 1.
  EXPECT_EQ(int{back.Mono} * 1000 + back.CGA * 100 + back.EGA * 10 + back.VGA, 1001);
}

TEST(EncodeEntry, ByteExactRenewalAndLowerCaseDefaults) {
  EntryRecord e;
  e.Category = 0x040D;
  e.CGA = 1;
  e.EGA = 1;
  e.Field(TitleField) = "X";
  e.Field(IssueField) = "Quarterlyzine Subscription Renewal Premium   ";
  e.Field(PublisherField) = "brindlex, inc.   ";
  e.Field(MemoryField) = "256k";
  e.Field(HardwareField) = "HARD DISK RECOMMENDED";
  // The renewal text, trailing blanks dropped, becomes the single byte 02. Publisher, memory and
  // hardware match their defaults in any letter case and become the single byte 01, so the typed
  // case is lost and decoding gives the default's own spelling. CGA is bit 1 and EGA bit 2, giving
  // 06.
  const std::string expected = std::string("\x0D\x04", 2) + "\x01X" + "\x01\x02" +
                               std::string(2, '\0') + "\x01\x01" + std::string(1, '\0') +
                               "\x01\x01" + "\x01\x01" + std::string(4, '\0') + "\x06";
  EXPECT_EQ(Encode(e), ToBytes(expected));
  EntryRecord back;
  ASSERT_EQ(DecodeEntry(ToBytes(expected).data(), expected.size(), back), StoreOk);
  EXPECT_EQ(back.Field(IssueField), "Quarterlyzine Subscription Renewal Premium");
  EXPECT_EQ(back.Field(PublisherField), "Brindlex, Inc.");
  EXPECT_EQ(back.Field(MemoryField), "256K");
  EXPECT_EQ(back.Field(HardwareField), "hard disk recommended");
  EXPECT_EQ(back.Field(DosField), "");  // empty stays empty, never the default
}

TEST(EncodeEntry, SmallestAndLargestPayloads) {
  EntryRecord empty;
  // Two category bytes, twelve zero lengths and one flags byte make 15.
  EXPECT_EQ(Encode(empty), Bytes(15, 0));
  EntryRecord full;
  for (int f = 1; f <= kFieldCount; ++f)
    full.Field(f) = std::string(60, static_cast<char>('a' + f));
  const Bytes bytes = Encode(full);
  // Twelve full fields give 2 + 12 * 61 + 1 = 735 bytes. The fill letters run from b to m, so no
  // text is trimmed or coded and the entry must come back unchanged.
  EXPECT_EQ(bytes.size(), kMaxEncodedEntry);
  EntryRecord back;
  ASSERT_EQ(DecodeEntry(bytes.data(), bytes.size(), back), StoreOk);
  EXPECT_EQ(back, full);
}

TEST(DecodeEntry, IssueAndMarkerForms) {
  struct Case {
    std::string stored_issue, issue;
  };
  // A number code is exactly two bytes, 01 and the number, and numbers below 10 are padded with a
  // blank. A renewal code is 02 alone or with one more byte. Other lengths are plain text and are
  // kept, as is a spelled-out "#0".
  const Case cases[] = {
      {std::string("\x01\x05", 2), "Quarterlyzine # 5"},
      {std::string("\x01\x2A", 2), "Quarterlyzine #42"},
      {std::string("\x01\xC8", 2), "Quarterlyzine #200"},
      {std::string("\x01\x00", 2), "Quarterlyzine # 0"},
      {"\x02", "Quarterlyzine Subscription Renewal Premium"},
      {"\x02z", "Quarterlyzine Subscription Renewal Premium"},
      {"\x02zz", "\x02zz"},
      {"\x01", "\x01"},
      {std::string("\x01\x05x", 3), std::string("\x01\x05x", 3)},
      {"Quarterlyzine #0", "Quarterlyzine #0"},
  };
  for (const Case& c : cases) {
    Bytes payload = {0, 0};
    payload.push_back(0);  // title
    payload.push_back(static_cast<std::uint8_t>(c.stored_issue.size()));
    payload.insert(payload.end(), c.stored_issue.begin(), c.stored_issue.end());
    for (int f = 3; f <= 12; ++f) payload.push_back(0);
    payload.push_back(0xF5);  // bits above bit 3 are ignored
    EntryRecord back;
    ASSERT_EQ(DecodeEntry(payload.data(), payload.size(), back), StoreOk);
    EXPECT_EQ(back.Field(IssueField).Str(), c.issue);
    EXPECT_EQ(int{back.Mono} * 1000 + back.CGA * 100 + back.EGA * 10 + back.VGA,
              1010);  // 0xF5: Mono and EGA
  }
}

TEST(EntryCodec, DefaultMarkerBelongsToFieldsFiveToEightOnly) {
  // Every field stored as the single byte 1: only Publisher, DOS, Memory and Hardware read
  // it as their default; the other fields, Issue included, keep the byte.
  Bytes payload = {0, 0};
  // For the issue field the stored byte 01 is a number marker without its number, so it too must
  // survive as plain text.
  for (int f = 1; f <= kFieldCount; ++f) {
    payload.push_back(1);
    payload.push_back(DefaultMarker);
  }
  payload.push_back(0);
  EntryRecord back;
  ASSERT_EQ(DecodeEntry(payload.data(), payload.size(), back), StoreOk);
  for (int f = 1; f <= kFieldCount; ++f) {
    const bool has_default = f >= PublisherField && f <= HardwareField;
    EXPECT_EQ(back.Field(f).Str(), has_default ? std::string(FieldDefault(f)) : "\x01")
        << "field " << f;
  }

  // A default's text in a field without that default is stored as typed.
  EntryRecord e;
  e.Field(AuthorField) = "brindlex, inc.";
  e.Field(Description1Field) = "256k";
  e.Field(PublisherField) = "256K";  // another field's default
  // The five leading zeros are the category and the empty title, issue and keywords; the last four
  // are three empty fields and the flags.
  const std::string expected = std::string(5, '\0') + "\x0E" + "brindlex, inc." + "\x04" + "256K" +
                               std::string(3, '\0') + "\x04" + "256k" + std::string(4, '\0');
  EXPECT_EQ(Encode(e), ToBytes(expected));
}

// What an entry reads back as after a write, worked out from the rules of the format.
struct Canonical {
  EntryRecord entry;
  std::size_t encoded_length = 3;  // category and flags
};

// Models the write and the read in one step without calling the codec, and returns both the entry
// expected back and its encoded size. It still borrows IssueNumber, FoldCase and FieldDefault, so
// an error inside those would not show up as a difference here.
Canonical CanonicalOf(const EntryRecord& e) {
  Canonical c;
  c.entry = e;
  EntryRecord& r = c.entry;
  for (int f = 1; f <= kFieldCount; ++f) {
    std::string t = r.Field(f).Str();
    while (!t.empty() && t.back() == ' ') t.pop_back();
    // Taken before the text is rewritten, because the two can differ: a typed "\x02q" is stored as
    // its own two bytes yet reads back as the full renewal text. Only the branches that really
    // shorten the stored form change this value.
    std::size_t stored = t.size();
    if (f == IssueField) {
      // Trailing blanks are already gone here, so a typed marker 01 followed by a blank is down to
      // one byte and no longer passes the two-byte test below. A result of 0 means no number to
      // code.
      const int n = IssueNumber(t);
      if (n != 0) {
        t = std::string("Quarterlyzine #") + (n < 10 ? " " : "") + std::to_string(n);
        stored = 2;
      } else if (t == "Quarterlyzine Subscription Renewal Premium") {
        stored = 1;
      } else if (t.size() == 2 && t[0] == '\x01') {
        t = "Quarterlyzine # 0";  // the stored form of a number 0, typed in
      } else if ((t.size() == 1 || t.size() == 2) && t[0] == '\x02') {
        t = "Quarterlyzine Subscription Renewal Premium";
      }
    } else if (f >= PublisherField && f <= HardwareField) {
      std::string folded = t, def(FieldDefault(f));
      for (char& ch : folded) ch = static_cast<char>(FoldCase(static_cast<std::uint8_t>(ch)));
      for (char& ch : def) ch = static_cast<char>(FoldCase(static_cast<std::uint8_t>(ch)));
      // The emptiness check keeps an empty field from ever being taken for a default. A match
      // costs one stored byte; a typed 01 already is that byte, so the branch below changes only
      // the text read back.
      if (!t.empty() && folded == def) {
        t = std::string(FieldDefault(f));
        stored = 1;
      } else if (t == "\x01") {
        t = std::string(FieldDefault(f));
      }
    }
    r.Field(f) = t;
    // The extra 1 is the field's length byte.
    c.encoded_length += stored + 1;
  }
  r.Mono = r.Mono != 0;
  r.CGA = r.CGA != 0;
  r.EGA = r.EGA != 0;
  r.VGA = r.VGA != 0;
  return c;
}

// Produces entries weighted toward the places where coding rules meet: defaults in mixed case, raw
// marker bytes, trailing blanks, full-length fields and near misses of the issue forms. A given
// seed repeats its sequence within one build, but uniform_int_distribution may give other values
// under another standard library.
class EntryGenerator {
 public:
  explicit EntryGenerator(unsigned seed) : rng_(seed) {}

  EntryRecord Next() {
    EntryRecord e;
    e.Category = static_cast<std::uint16_t>(Int(0, 0xFFFF));
    // Mono and CGA go beyond 1 so that the reduction of any non-zero flag to 1 gets exercised.
    e.Mono = static_cast<std::uint8_t>(Int(0, 2));
    e.CGA = static_cast<std::uint8_t>(Int(0, 255));
    e.EGA = static_cast<std::uint8_t>(Int(0, 1));
    e.VGA = static_cast<std::uint8_t>(Int(0, 1));
    for (int f = 1; f <= kFieldCount; ++f) e.Field(f) = AnyText();
    // The later assignments win: the issue text replaces the random one, a default replaces about
    // a third of the texts in its fields, and a raw marker may replace that default in turn.
    e.Field(IssueField) = IssueText();
    for (int f = PublisherField; f <= HardwareField; ++f) {
      if (Int(0, 2) == 0) e.Field(f) = MixCase(std::string(FieldDefault(f))) + Blanks();
      if (Int(0, 9) == 0) e.Field(f) = "\x01";
    }
    return e;
  }

 private:
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::string AnyText() {
    std::string t;
    // One text in four starts at the full 60 characters, and any byte value may occur, zero
    // included. The final cut to 60 matters because the added blanks can push the text past a
    // field's capacity.
    const int len = Int(0, 3) == 0 ? 60 : Int(0, 60);
    for (int i = 0; i < len; ++i) t += static_cast<char>(Int(0, 255));
    if (Int(0, 3) == 0) t = t.substr(0, static_cast<std::size_t>(Int(0, 60))) + Blanks();
    return t.substr(0, 60);
  }
  std::string Blanks() { return std::string(static_cast<std::size_t>(Int(0, 3)), ' '); }
  std::string MixCase(std::string s) {
    for (char& c : s) {
      if (Int(0, 1) == 0)
        c = static_cast<char>(UpCase(static_cast<std::uint8_t>(c)));
      else
        c = static_cast<char>(FoldCase(static_cast<std::uint8_t>(c)));
    }
    return s;
  }
  std::string IssueText() {
    // Running to 400 goes past what the single number byte can hold, so both codable and too large
    // numbers turn up.
    const std::string number = std::to_string(Int(0, 400));
    switch (Int(0, 9)) {
      case 0:
        return "Quarterlyzine #" + number;
      case 1:
        return "Quarterlyzine #" + std::string(static_cast<std::size_t>(Int(0, 3)), '0') + number +
               " side B";
      case 2:
        return "QLZ #" + number + Blanks();
      case 3:
        return "QLZ # x" + number;
      case 4:
        return "quarterlyzine #" + number;
      case 5:
        return "Quarterlyzine Subscription Renewal Premium" + Blanks();
      case 6:
        return "quarterlyzine subscription renewal premium";
      case 7:
        // The second byte covers every value, including 0 and the blank, which is trimmed away
        // before coding.
        return std::string(1, '\x01') + static_cast<char>(Int(0, 255));
      case 8:
        return std::string(1, '\x02') + (Int(0, 1) ? "" : "q");
      default:
        return AnyText();
    }
  }
  std::mt19937 rng_;
};

TEST(EntryCodec, RoundTripGivesTheCanonicalForm) {
  EntryGenerator gen(42);
  for (int i = 0; i < 5000; ++i) {
    const EntryRecord e = gen.Next();
    const Canonical expected = CanonicalOf(e);
    const Bytes bytes = Encode(e);
    ASSERT_EQ(bytes.size(), expected.encoded_length) << "entry " << i;
    ASSERT_GE(bytes.size(), kMinEncodedEntry);
    ASSERT_LE(bytes.size(), kMaxEncodedEntry);
    EntryRecord back;
    ASSERT_EQ(DecodeExact(bytes, bytes.size(), back), StoreOk) << "entry " << i;
    ASSERT_EQ(back, expected.entry)
        << "entry " << i << " issue '" << e.Field(IssueField).Str() << "'";
    // Slack after the encoding belongs to the record but is never read.
    Bytes slack = bytes;
    slack.insert(slack.end(), 4, 0xEE);
    EntryRecord with_slack;
    ASSERT_EQ(DecodeExact(slack, slack.size(), with_slack), StoreOk);
    ASSERT_EQ(with_slack, back);
    // The canonical form is a fixed point: writing it again reads back the same.
    const Bytes again = Encode(back);
    EntryRecord back_again;
    ASSERT_EQ(DecodeExact(again, again.size(), back_again), StoreOk);
    ASSERT_EQ(back_again, back) << "entry " << i;
  }
}

// A payload is taken as it stands exactly when rewriting what it decodes to gives its own
// bytes: over stored texts of every kind (codes, defaults in any case, trailing blanks,
// raw issue texts), any flags byte, slack, and cuts.
TEST(CanonicalEncodingLength, ExactlyWhenARewriteGivesTheSameBytes) {
  EntryGenerator gen(7);
  // A generator of its own, so changes to how payloads are shaped, cut or padded do not shift the
  // sequence of entries.
  std::mt19937 rng(11);
  int canonical = 0;
  int other = 0;
  for (int i = 0; i < 20000; ++i) {
    const EntryRecord e = gen.Next();
    Bytes payload;
    if (i % 2 == 0) {
      payload = Encode(e);
    } else {
      // The generated texts as stored texts, coded or not.
      payload = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
      for (int f = 1; f <= kFieldCount; ++f) {
        const std::string text = e.Field(f).Str();
        payload.push_back(static_cast<std::uint8_t>(text.size()));
        // Stored without any coding, so a text such as "QLZ #42" or one with trailing blanks
        // decodes fine but would be rewritten shorter, which makes the payload non-canonical.
        payload.insert(payload.end(), text.begin(), text.end());
      }
      // About two payloads in three get flags within the four known bits; the others get any byte,
      // and one with higher bits set decodes but cannot be rewritten the same.
      payload.push_back(static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() : rng() % 16));
    }
    // Measured before slack is added, since the expected answer covers the encoding alone.
    const std::size_t length = payload.size();
    if (i % 5 == 0) payload.insert(payload.end(), 1 + rng() % 4, 0xEE);
    // Every seventh payload is cut at a random point from 0 up to its full size; a cut that falls
    // within the slack still leaves a whole encoding.
    const std::size_t given = i % 7 == 0 ? rng() % (payload.size() + 1) : payload.size();
    auto block = std::make_unique<std::uint8_t[]>(given == 0 ? 1 : given);
    std::copy_n(payload.begin(), given, block.get());
    const std::size_t n = CanonicalEncodingLength(block.get(), given);
    EntryRecord decoded;
    if (DecodeEntry(block.get(), given, decoded) != StoreOk) {
      // 0 stands for both a damaged payload and one a rewrite would change. It cannot be mistaken
      // for a length, as the smallest encoding has 15 bytes.
      ASSERT_EQ(n, 0u) << "damaged payload " << i;
      continue;
    }
    const Bytes rewritten = Encode(decoded);
    const bool same =
        given >= length &&
        Bytes(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(length)) == rewritten;
    ASSERT_EQ(n, same ? length : 0u) << "payload " << i;
    (same ? canonical : other)++;
  }
  // Both kinds came up often.
  EXPECT_GT(canonical, 5000);
  EXPECT_GT(other, 3000);
}

TEST(DecodeEntry, DamagedPayloadsAreReportedAndLeaveTheEntryAlone) {
  EntryGenerator gen(9);
  EntryRecord sentinel;
  sentinel.Field(TitleField) = "untouched";
  for (int i = 0; i < 40; ++i) {
    const Bytes bytes = Encode(gen.Next());
    // Cut at every byte.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
      EntryRecord out = sentinel;
      // The flags byte comes last, so even a cut of one byte leaves the payload incomplete. The
      // sentinel check then requires that fields decoded before the failure do not reach the
      // caller's entry.
      ASSERT_EQ(DecodeExact(bytes, cut, out), StoreDamaged) << "cut at " << cut;
      ASSERT_EQ(out, sentinel);
    }
    // Every field's length byte set to each value above 60.
    std::size_t at = 2;
    for (int f = 1; f <= kFieldCount; ++f) {
      const std::size_t length_at = at;
      at += bytes[length_at] + 1u;
      for (int bad = 61; bad <= 255; ++bad) {
        Bytes damaged = bytes;
        damaged[length_at] = static_cast<std::uint8_t>(bad);
        // Padding keeps some long lengths inside the buffer: they fail on the field's size.
        damaged.resize(bytes.size() + (bad % 2 == 0 ? 300 : 0), 'x');
        EntryRecord out = sentinel;
        ASSERT_EQ(DecodeExact(damaged, damaged.size(), out), StoreDamaged)
            << "field " << f << " length " << bad;
        ASSERT_EQ(out, sentinel);
      }
    }
  }
}

TEST(ByteCursor, BoundsAndStickyFailure) {
  std::uint8_t buffer[4] = {3, 'a', 'b', 'c'};
  ByteCursor in = ByteCursor::ForReading(buffer, 4);
  ShortString small(2);
  EXPECT_FALSE(UnpackText(in, small));  // 3 characters do not fit a capacity of 2
  EXPECT_TRUE(in.failed);
  // A failed read consumes nothing, not even the length byte, and leaves the target empty.
  EXPECT_EQ(in.position, 0u);
  EXPECT_EQ(small, "");

  in = ByteCursor::ForReading(buffer, 3);  // the text runs past the end
  ShortString field(60);
  // The length byte and three characters need 4 bytes, one more than this cursor was given. The
  // next cursor is built afresh, which clears the failed state.
  EXPECT_FALSE(UnpackText(in, field));
  in = ByteCursor::ForReading(buffer, 4);
  EXPECT_TRUE(UnpackText(in, field));
  EXPECT_EQ(field, "abc");
  EXPECT_EQ(in.position, 4u);
  std::uint8_t byte = 0;
  EXPECT_FALSE(UnpackBytes(in, &byte, 1));
  // Reading zero bytes needs no room, so only the remembered failure can make this call fail.
  EXPECT_FALSE(UnpackBytes(in, &byte, 0));  // once failed, always failed

  std::uint8_t out[3] = {9, 9, 9};
  ByteCursor w = ByteCursor::ForWriting(out, 3);
  // The length byte and two characters fill all 3 bytes, so the next single byte has no room and
  // must leave the position at 3.
  EXPECT_TRUE(PackText(w, "ab"));
  EXPECT_FALSE(PackBytes(w, "x", 1));
  EXPECT_EQ(w.position, 3u);
  EXPECT_EQ(out[0], 2);
  ByteCursor read_only = ByteCursor::ForReading(buffer, 4);
  // A cursor made for reading refuses writes even with room left, and the check on the first byte
  // shows that the buffer was not touched.
  EXPECT_FALSE(PackBytes(read_only, "x", 1));
  EXPECT_EQ(buffer[0], 3);
}

}  // namespace
}  // namespace qlz
