// Glyphs drawn where the text metric puts them: Latin from the monospace face, a combining mark over its
// base, an emoji from the symbol face, and a character no face has as a framed box of its advance.
#include <gtest/gtest.h>

#include "platform/ui/label.h"
#include "platform/ui/text_metric.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

constexpr double kSize = 40;
constexpr double kLeft = 20;
constexpr double kTop = 100;

TEST_F(UiTest, EachGlyphOfMixedScriptsIsDrawnInTheCellTheMetricGivesIt) {
    // "A", "e" with a combining acute accent, a CJK ideograph and an emoji.
    const std::string text = "Ae\u0301\u8A9E\U0001F600";
    TextLayout layout;
    onMain([&] {
        auto screen = ViewController::create<ViewController>();
        auto label = std::make_shared<Label>(text);
        label->setFont(Font::system(kSize));
        label->setFrame({kLeft, kTop, 335, TextMetric::lineHeight(Font::system(kSize))});
        screen->view()->addSubview(label);
        application().mainWindow()->setRootViewController(screen);
        layout = label->textLayout();
    });
    robot.drain();
    ASSERT_EQ(layout.lines.size(), 1u);
    const auto& glyphs = layout.lines[0].glyphs;
    ASSERT_EQ(glyphs.size(), 5u);
    EXPECT_EQ(glyphs[2].advance, 0) << "the mark takes no room";
    EXPECT_EQ(glyphs[3].x, 2 * 0.6 * kSize);
    EXPECT_EQ(glyphs[4].x, 2 * 0.6 * kSize + 1.2 * kSize);

    const auto png = robot.picture("glyphs_latin_mark_cjk_emoji");
    const double lineHeight = TextMetric::lineHeight(Font::system(kSize));
    // Dark pixels in a part of a glyph's cell: x and y as fractions of the cell's advance and height.
    const auto ink = [&](const PlacedGlyph& g, double x0, double y0, double x1, double y1) {
        int dark = 0;
        for (int y = int((kTop + y0 * lineHeight) * 2); y < int((kTop + y1 * lineHeight) * 2); ++y) {
            for (int x = int((kLeft + g.x + x0 * g.advance) * 2); x < int((kLeft + g.x + x1 * g.advance) * 2); ++x) {
                dark += png.pixel(x, y).r < 0x80 ? 1 : 0;
            }
        }
        return dark;
    };
    for (size_t i : {0u, 1u, 3u, 4u}) EXPECT_GT(ink(glyphs[i], 0, 0, 1, 1), 30) << "glyph " << i << " is drawn in its cell";
    // Nothing spills into the room right of the text.
    EXPECT_EQ(ink({0, glyphs[4].x + glyphs[4].advance, 1.2 * kSize, 0}, 0.05, 0, 1, 1), 0);
    // The accent sits over the "e": ink in the top of its cell, which a plain "e" leaves empty.
    EXPECT_GT(ink(glyphs[1], 0, 0.05, 1, 0.3), 10);
    EXPECT_EQ(ink(glyphs[0], 0, 0.05, 1, 0.15), 0) << "a capital's top is lower than the accent's";
    // No face has the ideograph: a box, empty inside. The emoji comes from the symbol face, inked inside.
    EXPECT_EQ(ink(glyphs[3], 0.3, 0.35, 0.7, 0.65), 0);
    EXPECT_GT(ink(glyphs[3], 0, 0, 0.2, 1), 20) << "the box's left edge";
    EXPECT_GT(ink(glyphs[4], 0.25, 0.25, 0.75, 0.75), 20);
}

}  // namespace
}  // namespace tandivo::test
