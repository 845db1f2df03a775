/*
 * Checks the text functions with tables of inputs and expected results, and with random texts
 * compared against simple reference versions written here. Positions are 1-based, and a start of 0
 * counts as 1 where comparing, searching and tokenizing try it. A result of 0 means not found from
 * the searches and nothing left to read from the tokenizers. The tests share no state, and some
 * pass one text as both source and target to pin down that such calls work.
 */
#include "text/text_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace qlz {
namespace {

using namespace std::string_literals;

struct CompareCase {
  std::string a, b;
  std::uint8_t start_a, start_b, max_len;
  // Sign of the comparison as exactly -1, 0 or 1, since the test checks for equality and not just
  // for the sign.
  int expected;
};

TEST(CompareNoCase, FoldsOnlyAToZAndRespectsSlices) {
  // The rows with '_' and '[' fix the direction of folding. '_' (0x5F) lies between 'Z' and 'a',
  // so it sorts before a folded 'a' (0x61) but would sort after 'A' (0x41). The pair of 60-letter
  // prefixes shows max_len at work: the texts are equal within 60 characters and differ at the
  // 61st.
  const CompareCase cases[] = {
      {"abc", "ABC", 1, 1, 60, 0},
      {"ab", "abc", 1, 1, 60, -1},
      {"b", "Abc", 1, 1, 60, 1},
      {"_", "a", 1, 1, 60, -1},  // folding is toward lower case: '_' < 'a'
      {"_", "A", 1, 1, 60, -1},
      {"[", "Z", 1, 1, 60, -1},
      {"abX", "abY", 1, 1, 2, 0},
      {std::string(60, 'q') + "a", std::string(60, 'Q') + "zzz", 1, 1, 60, 0},
      {std::string(60, 'q') + "a", std::string(60, 'Q') + "zzz", 1, 1, 255, -1},
      {"anything", "else", 1, 1, 0, 0},
      {"", "", 1, 1, 60, 0},
      {"", "a", 1, 1, 60, -1},
      {"\x82"
       "a",
       "\x90"
       "a",
       1, 1, 60, -1},  // accented letters do not fold
      {"\x90", "\x82", 1, 1, 60, 1},
      {"\xFF", "\x01", 1, 1, 60, 1},  // unsigned bytes
      {"xABC", "abc", 2, 1, 60, 0},   // start positions
      {"xABC", "abc", 0, 0, 60, 1},   // start 0 counts as 1
      {"ab", "xyzab", 5, 1, 60, -1},  // start beyond the end: empty slice
      {"ab", "xyzab", 1, 4, 60, 0},
  };
  for (const CompareCase& c : cases) {
    EXPECT_EQ(CompareNoCase(c.a, c.b, c.start_a, c.start_b, c.max_len), c.expected)
        << "'" << c.a << "' vs '" << c.b << "' from " << int{c.start_a} << "," << int{c.start_b}
        << " max " << int{c.max_len};
  }
}

// Both comparisons against a byte-by-byte reference, on texts that share long prefixes
// (so that the word-at-a-time part runs) and differ in case, in the bytes next to the
// letters and in length.
TEST(CompareNoCase, AgreesWithReferenceOnRandomTexts) {
  // The first differing folded byte decides; if there is none, the shorter text is the smaller.
  // Going through uint8_t keeps bytes from 0x80 up above the ASCII ones where char is signed.
  auto reference = [](std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      const int ca = FoldCase(static_cast<std::uint8_t>(a[i]));
      const int cb = FoldCase(static_cast<std::uint8_t>(b[i]));
      if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
  };
  // A fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 rng(77);
  // '@' and '[' enclose A-Z, '`' and '{' enclose a-z, so a folding range that is off by one at
  // either end gives a wrong order.
  const std::string alphabet = "aAzZ@[`{\x80\xFF";
  auto random_text = [&](std::size_t length) {
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    // The common prefix is 0 to 39 characters long and the tails 0 to 3, so a difference falls at
    // varying offsets within a word, or the texts differ only in length.
    const std::string prefix = random_text(rng() % 40);
    std::string a = prefix + random_text(rng() % 4);
    std::string b = prefix + random_text(rng() % 4);
    // The same text in other letter cases half of the time.
    if (i % 2 == 0) {
      b = a;
      for (char& c : b) {
        if (rng() % 2 == 0) c = static_cast<char>(UpCase(static_cast<std::uint8_t>(c)));
      }
    }
    ASSERT_EQ(CompareNoCase(a, b), reference(a, b)) << a << " / " << b;
    ASSERT_EQ(CompareNoCase(a, b, 1, 1, 255), reference(a, b)) << a << " / " << b;
    // Starts run from 0 to 5 and can pass the end of a short text; a max_len of 0 makes both
    // slices empty and therefore equal.
    const auto start = static_cast<std::uint8_t>(rng() % 6);
    const auto max_len = static_cast<std::uint8_t>(rng() % 50);
    // Builds by hand the slice the function should see. The offset is held to the text size
    // because substr throws beyond it: start 5 in a text of 3 characters gives offset 3, an empty
    // slice.
    const std::string_view sa =
        std::string_view(a).substr(std::min<std::size_t>(start == 0 ? 0 : start - 1u, a.size()));
    const std::string_view sb =
        std::string_view(b).substr(std::min<std::size_t>(start == 0 ? 0 : start - 1u, b.size()));
    ASSERT_EQ(CompareNoCase(a, b, start, start, max_len),
              reference(sa.substr(0, max_len), sb.substr(0, max_len)))
        << a << " / " << b << " from " << int{start} << " max " << int{max_len};
  }
  // Texts longer than 255 compare as their first 255 characters.
  EXPECT_EQ(CompareNoCase(std::string(255, 'a') + "b", std::string(255, 'A') + "c"), 0);
}

struct FindCase {
  std::string text, pattern;
  std::uint8_t start;
  // Expected 1-based positions, 0 for no match, from the case-sensitive and the case-folding
  // search of the same text.
  int exact, no_case;
};

TEST(FindText, PositionsStartsAndCase) {
  // Positions count from the beginning of the text, not from start: "World" searched from 7 is
  // found at 7. In the last row five characters match at 1 before 'B' meets 'c', and the search
  // has to resume at 3 without skipping the overlapping match.
  const FindCase cases[] = {
      {"Hello World", "WORLD", 1, 0, 7},
      {"Hello World", "WORLD", 8, 0, 0},
      {"Hello World", "WORLD", 0, 0, 7},
      {"Hello World", "World", 7, 7, 7},
      {"Hello World", "", 1, 0, 0},
      {"Hi", "Hello", 1, 0, 0},
      {"aaa", "aa", 2, 2, 2},  // overlapping occurrence
      {"aaa", "aa", 3, 0, 0},
      {"abc", "c", 3, 3, 3},
      {"abc", "c", 4, 0, 0},
      {"", "a", 1, 0, 0},
      {"x_y", "_Y", 1, 0, 2},
      {"\x82t\xE9", "\x90T", 1, 0, 0},  // only A-Z fold
      {"ABABABAC", "ababac", 1, 0, 3},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(FindText(c.text, c.pattern, c.start), c.exact)
        << "'" << c.pattern << "' in '" << c.text << "' from " << int{c.start};
    EXPECT_EQ(FindTextNoCase(c.text, c.pattern, c.start), c.no_case)
        << "'" << c.pattern << "' in '" << c.text << "' from " << int{c.start};
  }
}

// Reference: fold both, then the plain search from the clamped start.
int ReferenceFindNoCase(std::string text, std::string pattern, std::uint8_t start) {
  for (char& c : text) c = static_cast<char>(FoldCase(static_cast<std::uint8_t>(c)));
  for (char& c : pattern) c = static_cast<char>(FoldCase(static_cast<std::uint8_t>(c)));
  const std::size_t from = start == 0 ? 0 : start - 1u;
  // An empty pattern needs its own answer, as std::search would report it found at once. The
  // second test keeps the iterator below from going past the end.
  if (pattern.empty() || from >= text.size()) return 0;
  const auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                              pattern.begin(), pattern.end());
  // Measured from the beginning of the text and not from the search start, plus 1 to make it
  // 1-based.
  return it == text.end() ? 0 : static_cast<int>(it - text.begin()) + 1;
}

TEST(FindText, AgreesWithReferenceOnRepetitiveAndRandomTexts) {
  // Small alphabets make near-matches frequent, which drives the search into its fallback.
  std::mt19937 rng(7);
  // The one-letter alphabet gives texts where each shorter pattern matches at once; the one with
  // '_' and 0xFF mixes in bytes that must not fold.
  const std::string alphabets[] = {"aA", "abAB", "ab_\xFF", "a"};
  for (int round = 0; round < 4000; ++round) {
    const std::string& alpha = alphabets[static_cast<std::size_t>(round) % 4];
    std::uniform_int_distribution<std::size_t> pick(0, alpha.size() - 1);
    const auto text_len = std::uniform_int_distribution<int>(0, 255)(rng);
    const auto pattern_len = std::uniform_int_distribution<int>(0, 40)(rng);
    std::string text, pattern;
    for (int i = 0; i < text_len; ++i) text += alpha[pick(rng)];
    for (int i = 0; i < pattern_len; ++i) pattern += alpha[pick(rng)];
    if (round % 3 == 0 && !pattern.empty()) text += pattern;  // some sure hits near the end
    // The cut can split the appended pattern: 240 characters and a pattern of 30 make 270, so its
    // last 15 are lost and the text may end in a near-match.
    text = text.substr(0, 255);
    const auto start = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 20)(rng));
    ASSERT_EQ(FindTextNoCase(text, pattern, start), ReferenceFindNoCase(text, pattern, start))
        << "'" << pattern << "' in '" << text << "' from " << int{start};
  }
  // The classic worst case for a naive scan, with the match only at the very end.
  const std::string text = std::string(254, 'a') + "b";
  const std::string pattern = std::string(99, 'A') + "B";
  // The 'b' is character 255 and the last of the pattern's 100, so the match begins at 255 - 99 =
  // 156.
  EXPECT_EQ(FindTextNoCase(text, pattern, 1), 156);
  EXPECT_EQ(FindText(text, std::string(99, 'a') + "b", 1), 156);
}

struct TokenStep {
  std::string token;
  // Position after the token was taken, which is where the next call starts; 0 when the source is
  // used up.
  int pos;
};

void ExpectTokens(bool skipping, const std::string& source, const std::string& delimiters,
                  const std::vector<TokenStep>& steps) {
  // One position and one token are carried through the steps, so each call continues where the
  // last one stopped and must replace the earlier token, also with an empty one.
  std::uint8_t pos = 1;
  ShortString token;
  for (const TokenStep& step : steps) {
    if (skipping) {
      NextTokenSkipping(token, source, delimiters, pos);
    } else {
      NextToken(token, source, delimiters, pos);
    }
    EXPECT_EQ(token.Str(), step.token) << "source '" << source << "'";
    EXPECT_EQ(int{pos}, step.pos) << "source '" << source << "' token '" << step.token << "'";
  }
}

TEST(NextToken, EmptyTokensBetweenAdjacentDelimiters) {
  // The literal is split because 'b' is a hex digit and would be read as part of the escape. "a"
  // ends at the comma in 2, so pos is 3; the 0xFF there yields an empty token and pos 4; "b"
  // reaches the end and gives 0.
  ExpectTokens(false,
               "a,\xFF"
               "b",
               ",\xFF", {{"a", 3}, {"", 4}, {"b", 0}});
  ExpectTokens(false, "a,", ",", {{"a", 3}, {"", 0}});  // pos one beyond the end
  ExpectTokens(false, "", ",", {{"", 0}});
  ExpectTokens(false, "a,b", "", {{"a,b", 0}});
  ExpectTokens(false, ",a", ",", {{"", 2}, {"a", 0}});
}

TEST(NextToken, SkippingPassesOverDelimiterRuns) {
  // The two leading commas are passed over, "ab" fills 3 and 4, and the comma at 5 is consumed,
  // leaving pos 6.
  ExpectTokens(true, ",,ab,c", ",", {{"ab", 6}, {"c", 0}});
  ExpectTokens(true, ",,,", ",", {{"", 0}});
  // Only one delimiter is consumed after a token, so pos 4 is still on a comma. A nonzero pos
  // therefore does not promise another token: the next call yields an empty one and 0.
  ExpectTokens(true, "ab,,", ",", {{"ab", 4}, {"", 0}});
}

TEST(NextToken, StartBeyondEndAndZeroStart) {
  ShortString token("old");
  std::uint8_t pos = 9;
  // Nothing is left to read at 9, yet the old token must be cleared and not kept.
  NextToken(token, "abc", ",", pos);
  EXPECT_EQ(token, "");
  EXPECT_EQ(pos, 0);
  // Since 0 is also the end mark, a loop that calls again after getting 0 would start over from
  // the first token.
  pos = 0;  // counts as 1
  NextToken(token, "ab,c", ",", pos);
  EXPECT_EQ(token, "ab");
  EXPECT_EQ(pos, 4);
}

TEST(NextToken, TokenMayBeTheSourceItself) {
  ShortString text("first,second");
  std::uint8_t pos = 7;
  // "second" starts at 7. The source has to be read before the target is overwritten, as both are
  // the same object.
  NextToken(text, text, ",", pos);
  EXPECT_EQ(text, "second");
  EXPECT_EQ(pos, 0);
}

TEST(DeleteAndCopySubText, IndexClampingDiffers) {
  struct Case {
    std::string text;
    std::int16_t index, count;
    std::string after_delete, copy;
  };
  // For index 0 and count 3, deletion covers positions 0 to 2, of which only 1 and 2 exist, so two
  // characters go; copying moves the index to 1 and still takes three. With -2 and 4, deletion
  // reaches only position 1 while the copy has four characters.
  const Case cases[] = {
      {"abcdef", 0, 3, "cdef", "abc"},  // delete reduces the count for an index below 1
      {"abcdef", -2, 4, "bcdef", "abcd"},
      {"abc", 3, 10, "ab", "c"},
      {"abc", 4, 1, "abc", ""},
      {"abc", 2, 0, "abc", ""},
      {"abc", 2, -1, "abc", ""},
      {"abcdef", 2, 2, "adef", "bc"},
      {"", 1, 1, "", ""},
  };
  for (const Case& c : cases) {
    ShortString text(c.text);
    DeleteChars(text, c.index, c.count);
    EXPECT_EQ(text.Str(), c.after_delete) << c.text << " " << c.index << " " << c.count;
    EXPECT_EQ(CopySubText(c.text, c.index, c.count).Str(), c.copy)
        << c.text << " " << c.index << " " << c.count;
  }
}

TEST(Numbers, LongToTextAndWidth) {
  EXPECT_EQ(LongToText(-7), "-7");
  EXPECT_EQ(LongToText(0), "0");
  EXPECT_EQ(LongToText(2147483647), "2147483647");
  // The smallest value has no positive counterpart in 32 bits, so a conversion that negated it in
  // that type would overflow.
  EXPECT_EQ(LongToText(INT32_MIN), "-2147483648");
  EXPECT_EQ(LongToTextWidth(5, 2), " 5");
  EXPECT_EQ(LongToTextWidth(123, 2), "123");
  EXPECT_EQ(LongToTextWidth(-5, 4), "  -5");
  EXPECT_EQ(LongToTextWidth(5, -3), "5");
  // The width is a minimum, but the result is still a ShortString and ends at its 255 characters.
  EXPECT_EQ(LongToTextWidth(5, 1000).Length(), 255);
}

TEST(Padding, NeverShortens) {
  EXPECT_EQ(PadRight("abc", 2), "abc");
  EXPECT_EQ(PadRight("abc", 5), "abc  ");
  EXPECT_EQ(PadLeft("7", 3), "  7");
  EXPECT_EQ(PadLeft("1234", 3), "1234");
  ShortString field("ab", 10);
  PadWithChar(field, 0xFA, 5);
  EXPECT_EQ(field, "ab\xFA\xFA\xFA");
  // The field already has 5 characters, so a width of 3 changes nothing. The later width of 200
  // adds five dots and stops at the capacity of 10.
  PadWithChar(field, '.', 3);
  EXPECT_EQ(field, "ab\xFA\xFA\xFA");
  PadWithChar(field, '.', 200);  // held to the capacity
  EXPECT_EQ(field, "ab\xFA\xFA\xFA.....");
}

TEST(Trimming, RemovesRunsOnly) {
  // A text made only of the trimmed character must end up empty, which checks that the scan stops
  // at the end of the text.
  ShortString text("   ");
  TrimLeadingChar(text, ' ');
  EXPECT_EQ(text, "");
  text = "  a b  ";
  TrimLeadingChar(text, ' ');
  EXPECT_EQ(text, "a b  ");
  TrimTrailingChar(text, ' ');
  EXPECT_EQ(text, "a b");
  text = "xxx";
  TrimTrailingChar(text, 'x');
  EXPECT_EQ(text, "");
}

TEST(AppendLimited, KeepsAtMostMax) {
  ShortString text("abc");
  // The limit is the total length after appending, not the number of characters added: 3 are
  // there, so 2 of the 5 fit.
  AppendLimited(text, "defgh", 5);
  EXPECT_EQ(text, "abcde");
  text = "abc";
  AppendLimited(text, "defgh", 3);
  EXPECT_EQ(text, "abc");
  text = "abc";
  AppendLimited(text, text, 10);  // appending a text to itself
  EXPECT_EQ(text, "abcabc");
  ShortString small("ab", 4);
  AppendLimited(small, "cdef", 255);  // and never beyond the capacity
  EXPECT_EQ(small, "abcd");
}

TEST(CaseAndReplace, OnlyAToZAndCountedReplacements) {
  ShortString text("AZaz@[\x80\x90");
  LowerCaseInPlace(text);
  EXPECT_EQ(text, "azaz@[\x80\x90");
  text = "a,b,c,d";
  // The commas are at 2, 4 and 6; a count of 2 uses up the first two and leaves the third.
  ReplaceChars(text, ',', ';', 1, 2);
  EXPECT_EQ(text, "a;b;c,d");
  text = "a,b,c,d";
  ReplaceChars(text, ',', ';', 5, 255);
  EXPECT_EQ(text, "a,b,c;d");
  // Commas remain at 2 and 4, so the unchanged text shows that a count of 0 means none and not
  // unlimited.
  ReplaceChars(text, ',', ';', 0, 0);
  EXPECT_EQ(text, "a,b,c;d");
  CopyText(text, "whole");
  EXPECT_EQ(text, "whole");
}

TEST(CharacterSets, FindFirstAndSpan) {
  // The search returns a position and the span a length: the digits begin at 6 and two of them
  // follow in a row from there.
  EXPECT_EQ(FindFirstOfSet("QLZ #12", "0123456789", 1), 6);
  EXPECT_EQ(CountSpanOfSet("QLZ #12", "0123456789", 6), 2);
  EXPECT_EQ(FindFirstOfSet("a1b2", "0123456789", 3), 4);  // an absolute position
  EXPECT_EQ(FindFirstOfSet("abc", "", 1), 0);
  EXPECT_EQ(FindFirstOfSet("", "a", 1), 0);
  EXPECT_EQ(FindFirstOfSet("abc", "c", 4), 0);
  EXPECT_EQ(CountSpanOfSet(" , ,x", " ,", 0), 4);
  EXPECT_EQ(CountSpanOfSet("123", "0123456789", 1), 3);
  EXPECT_EQ(CountSpanOfSet("123", "0123456789", 4), 0);
  EXPECT_EQ(CountSpanOfSet("\xFF\xFF"
                           "a",
                           "\xFF", 1),
            2);
}

}  // namespace
}  // namespace qlz
