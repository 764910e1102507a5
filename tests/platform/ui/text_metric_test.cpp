// The text metric every test can compute by hand: at 10 points a character is 6 wide (12 when wide or an
// emoji, 0 for a combining mark) and a line is 12 high.
#include <gtest/gtest.h>

#include "platform/ui/text_metric.h"
#include "platform/ui/utf16.h"

namespace platform::ui {
namespace {

struct MetricCase {
    std::string name;
    std::string text;
    // Zero sets no limit, here and for maxLines.
    double maxWidth;
    int maxLines;
    LineBreak mode;
    std::vector<std::string> lines;
    Size size;
    // True when some text was left out, whether or not an ellipsis marks the place.
    bool truncated;
};
// The test log shows a case by its name, not as raw bytes.
void PrintTo(const MetricCase& tested, std::ostream* out) { *out << tested.name; }

class TextMetricTest : public ::testing::TestWithParam<MetricCase> {};

TEST_P(TextMetricTest, LaysOutAsComputedByHand) {
    const MetricCase& c = GetParam();
    const TextLayout layout = TextMetric::layout(c.text, Font::system(10), c.maxWidth, c.maxLines, c.mode);
    EXPECT_EQ(layout.lineTexts(), c.lines);
    EXPECT_DOUBLE_EQ(layout.size.width, c.size.width);
    EXPECT_DOUBLE_EQ(layout.size.height, c.size.height);
    EXPECT_EQ(layout.truncated, c.truncated);
}

// With kWrap, a word wider than the line is split over as many lines as it needs. With kTail it is
// cut with an ellipsis, even when the number of lines has no limit.
const auto kWrap = LineBreak::WordWrap;
const auto kTail = LineBreak::TruncateTail;

// "hello world" in 40 points breaks after "hello", and the space left hanging is not measured, so
// the width is 30. In "ab cdefghijkl mn" at 36 points, five letters and the ellipsis make 6 * 6 =
// 36 and the rest is dropped. An empty text has no lines and no height, but the empty line in
// "a\n\nb" counts for its 12 points.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextMetricTest,
    ::testing::Values(
        MetricCase{"Plain", "Hello", 0, 0, kWrap, {"Hello"}, {30, 12}, false},
        MetricCase{"Empty", "", 0, 0, kWrap, {}, {0, 0}, false},
        MetricCase{"Wide", "日本", 0, 0, kWrap, {"日本"}, {24, 12}, false},
        MetricCase{"Emoji", "a😀", 0, 0, kWrap, {"a😀"}, {18, 12}, false},
        MetricCase{"CombiningMark", "e\u0301!", 0, 0, kWrap, {"e\u0301!"}, {12, 12}, false},
        MetricCase{"EmojiWithVariationSelector", "\u2764\uFE0F", 0, 0, kWrap, {"\u2764\uFE0F"}, {6, 12}, false},
        MetricCase{"BreaksAfterSpaces", "hello world", 40, 0, kWrap, {"hello", "world"}, {30, 24}, false},
        MetricCase{"TrailingSpacesHang", "ab   ", 0, 0, kWrap, {"ab"}, {12, 12}, false},
        MetricCase{"FitsExactly", "0123456789", 60, 0, kWrap, {"0123456789"}, {60, 12}, false},
        MetricCase{"LongWordSplit", "abcdefghij", 36, 0, kWrap, {"abcdef", "ghij"}, {36, 24}, false},
        MetricCase{"WordThenLongWord", "ab cdefghijkl", 36, 0, kWrap, {"ab", "cdefgh", "ijkl"}, {36, 36}, false},
        MetricCase{"CharWrap", "ab cdef", 30, 0, LineBreak::CharWrap, {"ab cd", "ef"}, {30, 24}, false},
        MetricCase{"Newlines", "a\n\nb", 0, 0, kWrap, {"a", "", "b"}, {6, 36}, false},
        MetricCase{"TruncationKeepsWholeWords", "hello world", 60, 1, kTail, {"hello…"}, {36, 12}, true},
        MetricCase{"TruncationCutsToFit", "abcdefghijkl", 36, 1, kTail, {"abcde…"}, {36, 12}, true},
        MetricCase{"TruncationNeverSplitsAWord", "ab cdefghijkl mn", 36, 0, kTail, {"ab", "cdefg…"}, {36, 24}, true},
        MetricCase{"TruncationKeepsWideCharactersApart", "日本語の", 36, 0, kTail, {"日本語", "の"}, {36, 24}, false},
        MetricCase{"LineLimitWithoutMark", "a\nb\nc", 0, 2, kWrap, {"a", "b"}, {6, 24}, true},
        MetricCase{"LineLimitNotReached", "a\nb", 0, 2, kTail, {"a", "b"}, {6, 24}, false}),
    [](const ::testing::TestParamInfo<MetricCase>& tested) { return tested.param.name; });

TEST(TextMetricRunsTest, ALineIsAsHighAsItsLargestFont) {
    // At size 20 both measures double: 12 points a character and 24 a line.
    const std::vector<TextRun> runs{{"ab", Font::system(10), Color::black()}, {"CD", Font::boldSystem(20), Color::red()}};
    const TextLayout layout = TextMetric::layout(runs, 0, 0, LineBreak::WordWrap);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(layout.size.width, 2 * 6 + 2 * 12);
    EXPECT_DOUBLE_EQ(layout.size.height, 24);
    // Glyphs are listed for the line as a whole, not per run: index 2 is the "C", placed after two
    // characters of 6, and each glyph keeps the index of its run.
    EXPECT_DOUBLE_EQ(layout.lines[0].glyphs[2].x, 12);  // where the second run starts
    EXPECT_EQ(layout.lines[0].glyphs[3].run, 1u);
}

// Malformed input is replaced, not refused, and good text around it survives: the "x" after the
// lone surrogate is kept. The two bytes of the overlong form give one replacement character
// together, not one each.
TEST(Utf16Test, ConvertsBothWaysAndReplacesMalformedInput) {
    EXPECT_EQ(utf16::fromUtf8("a😀"), (std::u16string{u'a', 0xD83D, 0xDE00}));
    EXPECT_EQ(utf16::toUtf8(u"a\U0001F600"), "a😀");
    EXPECT_EQ(utf16::toUtf8(std::u16string{0xD83D, u'x'}), "\uFFFDx");  // lone high surrogate
    EXPECT_EQ(utf16::fromUtf8("\xC3"), u"\uFFFD");                       // truncated sequence
    EXPECT_EQ(utf16::fromUtf8("\xC0\xAF"), u"\uFFFD");                   // overlong form
}

}  // namespace
}  // namespace platform::ui
