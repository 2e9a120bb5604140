// The text helpers at their edges: positions of 0 or less, counts past the end, empty texts,
// the 255-character bound, and the reading of whole numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "text/Text.h"

namespace vexa::text {
namespace {

// Positions count from 1. A start below 1 is raised to 1 with the count kept whole, so Copy("abc",
// 0, 2) gives "ab", not the "a" that counting from position 0 would give. A count past the end
// takes what is there, and a start past the end gives an empty text.
TEST(TextTest, CopyAndRightPartAtTheEdges) {
  struct Case {
    std::string text;
    int index;
    int count;
    std::string expected;
  };
  const Case copies[] = {
      {"abc", 4, 1, ""}, {"abc", 0, 2, "ab"}, {"abc", -5, 1, "a"}, {"abc", 2, 99, "bc"},
      {"abc", 2, 0, ""}, {"abc", 2, -1, ""},  {"abc", 3, 1, "c"},  {"abc", 1, 3, "abc"},
      {"", 0, 5, ""},    {"", 1, 1, ""},      {"abc", 99, 99, ""}, {"abcdef", 3, 2, "cd"},
  };
  for (const Case& c : copies) {
    EXPECT_EQ(Copy(c.text, c.index, c.count), c.expected)
        << "Copy(" << c.text << ", " << c.index << ", " << c.count << ")";
  }

  struct PartCase {
    std::string text;
    int count;
    std::string right;
  };
  // The count is held to the range from 0 to the length: 5 of "abc" gives all three characters,
  // and -1 gives none.
  const PartCase parts[] = {
      {"abc", 5, "abc"}, {"abc", 3, "abc"}, {"abc", 2, "bc"}, {"abc", 1, "c"},
      {"abc", 0, ""},    {"abc", -1, ""},   {"", 2, ""},
  };
  for (const PartCase& c : parts) {
    EXPECT_EQ(RightPart(c.text, c.count), c.right)
        << "RightPart(" << c.text << ", " << c.count << ")";
  }
}

TEST(TextTest, ReplicateIsHeldTo255Characters) {
  // 200 copies of "ab" would be 400 characters. The bound cuts within a pattern, not between
  // patterns: 255 is odd, so the text ends on the first half, 'a'.
  const std::string ab = Replicate("ab", 200);
  // An assertion that stops the test, since back() on an empty string is undefined.
  ASSERT_EQ(ab.size(), 255u);
  EXPECT_EQ(ab.back(), 'a');
  EXPECT_EQ(ab.substr(0, 4), "abab");
  EXPECT_EQ(Replicate(" ", -3), "");
  EXPECT_EQ(Replicate("", 10), "");
  EXPECT_EQ(Replicate("xyz", 0), "");
  EXPECT_EQ(Replicate("xyz", 2), "xyzxyz");
  // A count past 255 is first held to 255, so a one-character pattern gives 255 of it.
  EXPECT_EQ(Replicate("-", 1000), std::string(255, '-'));
  EXPECT_EQ(Replicate("\b \b", 3), "\b \b\b \b\b \b");
}

TEST(TextTest, RightAlignedPadsToTheWidthAndNeverCuts) {
  struct Case {
    int64_t value;
    size_t width;
    const char* shown;
  };
  // The width is a minimum and the sign counts towards it: -7 in 3 gets one space, while 123456 in
  // 3 stays whole. INT64_MIN is here because it has no positive counterpart in 64 bits, so
  // negating it before conversion would overflow.
  const Case cases[] = {
      {42, 5, "   42"},
      {0, 3, "  0"},
      {-7, 3, " -7"},
      {123456, 3, "123456"},
      {99999, 5, "99999"},
      {INT64_MIN, 1, "-9223372036854775808"},
      {INT64_MAX, 0, "9223372036854775807"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RightAligned(c.value, c.width), c.shown) << c.value << " in " << c.width;
  }
}

TEST(TextTest, PositionSearchesFromStart) {
  struct Case {
    std::string text;
    std::string sought;
    int start;
    int expected;
  };
  // The result is a position in the whole text, not one relative to the start: "b" sought in
  // "abcb" from 3 is found at 4. 0 means not found, and a start below 1 acts as 1. An empty sought
  // text is found at the start itself, up to one past the end: in "abc" a start of 4 gives 4, but
  // 5 gives 0.
  const Case cases[] = {
      {"abcb", "b", 3, 4},  {"abcb", "b", 5, 0},  {"abcb", "b", 0, 2},  {"abcb", "b", -4, 2},
      {"abc", "", 2, 2},    {"abc", "", 4, 4},    {"abc", "", 5, 0},    {"abc", "abcd", 1, 0},
      {"abc", "abc", 1, 1}, {"abc", "B", 1, 0},   {"aaab", "ab", 1, 3}, {"", "", 1, 1},
      {"", "a", 1, 0},      {"xyxy", "xy", 2, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Position(c.text, c.sought, c.start), c.expected)
        << "Position(" << c.text << ", " << c.sought << ", " << c.start << ")";
  }
}

TEST(TextTest, SkipFindAndSkipBack) {
  // One start serves three searches. skip is the first position from start on that is not a space,
  // and find the first that is one; both give length + 1 when the search runs off the end.
  // skipBack is the last non-space at or before start, or 0 when there is none.
  struct Case {
    std::string text;
    int start;
    int skip;
    int find;
    int skipBack;
  };
  // A start below 1 means the beginning for the forward searches but the end for the backward one:
  // "  ab" from 0 gives 3, 1 and 4. A start past the end comes back unchanged from the forward
  // searches, while the backward one begins at the last character: "ab" from 7 gives 7, 7 and 2.
  const Case cases[] = {
      {"  ab", 1, 3, 1, 0},  // a space at start: found there, and nothing before it
      {"  ab", 0, 3, 1, 4}, {"ab", 1, 1, 3, 1},    {"ab", 7, 7, 7, 2},
      {"ab  ", 3, 5, 3, 2}, {"ab  ", -2, 1, 3, 2}, {"    ", 2, 5, 2, 0},
      {"", 1, 1, 1, 0},     {"", 0, 1, 1, 0},      {"a b", 2, 3, 2, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SkipChar(c.text, c.start, ' '), c.skip)
        << "SkipChar('" << c.text << "', " << c.start << ")";
    EXPECT_EQ(FindChar(c.text, c.start, ' '), c.find)
        << "FindChar('" << c.text << "', " << c.start << ")";
    EXPECT_EQ(SkipCharBack(c.text, c.start, ' '), c.skipBack)
        << "SkipCharBack('" << c.text << "', " << c.start << ")";
  }
}

TEST(TextTest, TrimByMode) {
  struct Case {
    std::string text;
    char mode;
    std::string expected;
  };
  // B trims both ends, L the leading one and T the trailing one, in either case of letter. Another
  // mode, such as 'X', leaves the text as it was. Spaces between other characters stay.
  const Case cases[] = {
      {"  ab ", 'B', "ab"},    {"  ab ", 'b', "ab"},   {"  ab ", 'L', "ab "},
      {"  ab ", 'l', "ab "},   {"  ab ", 'T', "  ab"}, {"  ab ", 't', "  ab"},
      {"  ab ", 'X', "  ab "}, {"   ", 'B', ""},       {"   ", 'L', ""},
      {"   ", 'T', ""},        {"", 'B', ""},          {"a b", 'B', "a b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Trim(c.text, c.mode, ' '), c.expected)
        << "Trim('" << c.text << "', " << c.mode << ")";
  }
  // The character to trim is the caller's choice; it is not tied to the space.
  EXPECT_EQ(Trim("xxaxx", 'B', 'x'), "a");
}

TEST(TextTest, TranslateUsesTheFirstOccurrenceAndTheDefault) {
  // The replacements come before the sought characters in the argument list, so here "_" is sought
  // and " " takes its place. Swapping the two would leave the underscores alone.
  EXPECT_EQ(Translate("Big_Town_BBS", " ", "_", ' '), "Big Town BBS");
  // "c" is sought at position 3, past the replacements, so it takes the default.
  EXPECT_EQ(Translate("abcabc", "XY", "abc", '*'), "XY*XY*");
  // A character sought twice uses its first position.
  EXPECT_EQ(Translate("aa", "12", "aa", '*'), "11");
  EXPECT_EQ(Translate("", "x", "y", 'z'), "");
  // A character that is not sought is kept; the default is only for sought characters without a
  // replacement.
  EXPECT_EQ(Translate("keep", "", "", '*'), "keep");
}

TEST(TextTest, WordsAreSeparatedBySpacesOnly) {
  EXPECT_EQ(WordCount("  a  bb "), 2);
  EXPECT_EQ(WordCount(""), 0);
  EXPECT_EQ(WordCount("    "), 0);
  EXPECT_EQ(WordCount("a\tb"), 1);  // a tab is part of a word
  EXPECT_EQ(WordCount("one"), 1);

  struct Case {
    std::string text;
    int word;
    int start;
    int length;
  };
  // Words are numbered from 1, and a number below 1 acts as 1. In "a  bb ccc" the words start at
  // 1, 4 and 7, so word 3 gives start 7 and length 3. A word past the last gives 0 for both, which
  // cannot be mistaken for a real start.
  const Case cases[] = {
      {" ab", 1, 2, 2},   {" ab", 2, 0, 0},       {"", 1, 0, 0},        {"", 0, 0, 0},
      {"ab cd", 0, 1, 2}, {"ab cd", -3, 1, 2},    {"ab cd", 2, 4, 2},   {"ab cd ", 3, 0, 0},
      {"   ", 1, 0, 0},   {"a  bb ccc", 3, 7, 3}, {"ab cd", 200, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WordStart(c.text, c.word), c.start)
        << "WordStart('" << c.text << "', " << c.word << ")";
    EXPECT_EQ(WordLength(c.text, c.word), c.length)
        << "WordLength('" << c.text << "', " << c.word << ")";
  }
}

TEST(TextTest, WordsGivesEachWordAsExtractWordsDoes) {
  for (const std::string text : {"", "   ", "one", "  a  bb ", "a\tb c", "x  y   z", " lead"}) {
    std::vector<std::string> expected;
    // The expected list is built one word at a time from the other two helpers, so the three must
    // agree on what a word is. A blank text has a count of 0, skips this loop and expects an empty
    // list.
    for (int i = 1; i <= WordCount(text); ++i) expected.push_back(ExtractWords(text, i, 1));
    EXPECT_EQ(Words(text), expected) << "'" << text << "'";
  }
}

TEST(TextTest, ExtractWordsKeepsInnerSpacing) {
  const std::string line = "a  bb ccc";
  struct Case {
    int first;
    int count;
    std::string expected;
  };
  // A count of 0 or less means all words to the end, so (2, 0) gives "bb ccc", and a first word
  // below 1 acts as 1. The result is one slice of the line, which is why (1, 2) keeps both spaces
  // in "a  bb".
  const Case cases[] = {
      {2, 1, "bb"},     {2, 0, "bb ccc"}, {1, 2, "a  bb"},      {4, 1, ""},           {0, 1, "a"},
      {-7, 2, "a  bb"}, {3, 5, "ccc"},    {1, -1, "a  bb ccc"}, {2, 32767, "bb ccc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractWords(line, c.first, c.count), c.expected)
        << "ExtractWords(" << c.first << ", " << c.count << ")";
  }
  EXPECT_EQ(ExtractWords("   ", 1, 1), "");
  EXPECT_EQ(ExtractWords("", 1, 1), "");
  // The slice runs from the start of the first word to the end of the last, so the outer spaces
  // drop away.
  EXPECT_EQ(ExtractWords("  lead trail  ", 1, 0), "lead trail");
}

TEST(TextTest, AppendCharStopsAt255) {
  // One short of the bound, so the first append just fits and the second has no room.
  std::string text(254, 'a');
  AppendChar(text, 'b');
  ASSERT_EQ(text.size(), 255u);
  EXPECT_EQ(text.back(), 'b');
  AppendChar(text, 'c');
  EXPECT_EQ(text.size(), 255u);
  // The character that did not fit is dropped; it does not overwrite the last one.
  EXPECT_EQ(text.back(), 'b');
}

TEST(TextTest, CutKeepsTheLeadingCharacters) {
  EXPECT_EQ(Cut("abcdef", 3), "abc");
  EXPECT_EQ(Cut("abc", 3), "abc");
  EXPECT_EQ(Cut("abc", 10), "abc");
  EXPECT_EQ(Cut("abc", 0), "");
  // A negative count acts as 0 and is not turned into a huge unsigned length.
  EXPECT_EQ(Cut("abc", -1), "");
}

TEST(TextTest, GetEnvValueMatchesTheUpperCasedNameAsStored) {
  const std::vector<std::string> environment = {"PATH=/bin", "GTPATHX=1", "gtpath=x",
                                                "GTPATH=C:\\GT", "GTPATH=second"};
  // Only the name asked for is upper-cased, not the entries, so "gtpath=x" is passed over.
  // "GTPATHX=1" fails because "=" must follow the name directly, and of the two GTPATH entries the
  // first wins.
  EXPECT_EQ(GetEnvValue(environment, "gtpath"), "C:\\GT");
  EXPECT_EQ(GetEnvValue(environment, "GTPATH"), "C:\\GT");
  EXPECT_EQ(GetEnvValue({"gtpath=x"}, "gtpath"), "");
  EXPECT_EQ(GetEnvValue({"GTPATHX=1"}, "GTPATH"), "");
  // An entry without "=", an empty value and a missing name all give an empty text, so a caller
  // cannot tell them apart.
  EXPECT_EQ(GetEnvValue({"GTPATH"}, "GTPATH"), "");
  EXPECT_EQ(GetEnvValue({"GTPATH="}, "GTPATH"), "");
  EXPECT_EQ(GetEnvValue({}, "GTPATH"), "");
  // The value may itself hold "=".
  EXPECT_EQ(GetEnvValue({"OPTS=a=b"}, "opts"), "a=b");
  // An empty entry ends the block.
  EXPECT_EQ(GetEnvValue({"A=1", "", "GTPATH=late"}, "GTPATH"), "");
  // The value is gathered one character at a time, at most 255 of them.
  const std::string longValue(300, 'v');
  EXPECT_EQ(GetEnvValue({"GTPATH=" + longValue}, "GTPATH"), std::string(255, 'v'));
}

TEST(TextTest, FileExistsForFilesDirectoriesAndWildcards) {
  vexa::testing::TempDir dir;
  std::filesystem::create_directories(dir.File("GT/MAILOUT"));
  dir.Write("GT/SYSOP.BBS", "x");
  // Drive C is mapped to the temporary directory, so "C:\\GT" below means the GT directory made
  // there.
  const platform::PathMap paths({"VEXA_DRIVE_C=" + dir.path()});
  struct Case {
    std::string path;
    bool exists;
  };
  // Names match whatever their case, and directories count as existing. A wildcard is true when
  // something fits it: "*.BBS" meets SYSOP.BBS, while nothing here ends in ".CTL".
  const Case cases[] = {
      {"C:\\GT\\SYSOP.BBS", true},
      {"C:\\gt\\sysop.bbs", true},
      {"C:\\GT\\MISSING.BBS", false},
      {"C:\\GT\\MAILOUT", true},
      {"C:\\GT", true},
      {"C:\\GT\\*.BBS", true},
      {"C:\\GT\\*.CTL", false},
      {"C:\\NOWHERE\\X", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExists(paths, c.path), c.exists) << c.path;
}

TEST(TextTest, ParseWholeNumberAcceptsOnlyASignAndDigits) {
  struct Good {
    std::string text;
    int32_t value;
  };
  // Both ends of the 32-bit range are accepted. Leading zeros do not count towards the size, so a
  // limit on the number of digits would wrongly refuse the last case.
  const Good goods[] = {
      {"0", 0},
      {"2400", 2400},
      {"+15", 15},
      {"-15", -15},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"00000000000000000012", 12},
  };
  for (const Good& g : goods) {
    // -99 is the value of no case here, so it shows whether the parser wrote to its argument.
    int32_t value = -99;
    EXPECT_TRUE(ParseWholeNumber(g.text, value)) << g.text;
    EXPECT_EQ(value, g.value) << g.text;
    EXPECT_EQ(NumberOrZero(g.text), g.value) << g.text;
  }
  // Spaces are not trimmed, and a sign needs a digit after it. 2147483648 and -2147483649 are one
  // past each end of the range; the last number is too big even for 64 bits, so a check made only
  // after adding up the digits could miss it.
  const std::string bads[] = {"",    "+",          "-",           "LOCAL",
                              "12a", "1 2",        "12 ",         "0x1F",
                              "--1", "2147483648", "-2147483649", "99999999999999999999"};
  for (const std::string& bad : bads) {
    int32_t value = -99;
    EXPECT_FALSE(ParseWholeNumber(bad, value)) << bad;
    EXPECT_EQ(value, -99) << "value left alone for " << bad;
    // Failure reads as 0 here, the same as a real "0"; ParseWholeNumber is the one that tells them
    // apart.
    EXPECT_EQ(NumberOrZero(bad), 0) << bad;
  }
}

TEST(TextTest, PrintableReplacesControlCharacters) {
  std::string all;
  // Every byte value once, in order, so the index of a character is its code. Where char is
  // signed, codes from 128 up are negative, and a plain "less than 32" test would wrongly take
  // them for control codes.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  const std::string shown = Printable(all);
  // Stops the test on a wrong size, as the loop below indexes up to 255.
  ASSERT_EQ(shown.size(), 256u);
  for (int c = 0; c < 256; ++c) {
    const bool control = c < 32 || c == 127;
    EXPECT_EQ(shown[static_cast<size_t>(c)], control ? '?' : static_cast<char>(c)) << "code " << c;
    // HasControl tells of exactly the texts Printable would change, at any place in them.
    const std::string one = std::string("ab") + static_cast<char>(c) + "cd";
    EXPECT_EQ(HasControl(one), control) << "code " << c;
    // In a longer text, whose words are looked at eight bytes at a time, among neighbours just
    // past either edge of the control codes (32, 126, 128, 255).
    for (size_t at = 0; at < 19; ++at) {
      // Built anew each round so that only one byte differs. Its 19 bytes make two full words of
      // eight and a tail of three, and the tested byte visits every place in both.
      std::string text =
          "\x20\x7e\x80\xff\x20\x7e\x80\xff\x20\x7e\x80\xff\x20\x7e\x80\xff\x20\x7e\x80";
      text[at] = static_cast<char>(c);
      EXPECT_EQ(HasControl(text), control) << "code " << c << " at " << at;
    }
  }
  // The unchanged text has no control code, so a true result in the loop came from the byte put
  // in.
  EXPECT_FALSE(
      HasControl("\x20\x7e\x80\xff\x20\x7e\x80\xff\x20\x7e\x80\xff\x20\x7e\x80\xff\x20\x7e\x80"));
  // Only the escape byte is replaced; the rest of the sequence is printable and stays.
  EXPECT_EQ(Printable("Bob\x1b[2J"), "Bob?[2J");
  EXPECT_FALSE(HasControl(""));
  EXPECT_TRUE(HasControl("\x7f"));
}

}  // namespace
}  // namespace vexa::text
