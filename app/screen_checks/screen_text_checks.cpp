#include "app/screen_checks/screen_text_checks.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "app/screen_checks/drawn_scene_index.h"
#include "app/screen_checks/known_words.h"
#include "app/screen_checks/word_character.h"
#include "platform/ui/image_view.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/summary_label.h"
#include "platform/ui/text_input.h"
#include "platform/ui/text_view.h"
#include "platform/ui/utf16.h"

namespace tandivo::screen_checks {

using namespace platform::ui;

namespace {

using Index = DrawnSceneIndex;

// One line of a text as shown: its glyphs' ink (the line's box without the leading above and below the
// font's size) and the part of it the clips let through.
struct ShownLine {
    const TextLine* line;
    Rect ink;
    Rect visible;
};

// The texts one view drew, in order.
struct ViewTexts {
    size_t view = 0;
    std::vector<const DrawnText*> texts;
    std::vector<ShownLine> lines;
};

Rect inkOf(const Rect& line) {
    const double leading = line.height() / 12;  // a line is 1.2 × the font size high
    return {line.minX(), line.minY() + leading, line.width(), line.height() - 2 * leading};
}

std::vector<ViewTexts> textsByView(const DrawnScene& scene) {
    std::vector<ViewTexts> byView;
    for (const DrawnText& text : scene.texts) {
        if (byView.empty() || byView.back().view != text.view) byView.push_back({text.view, {}, {}});
        byView.back().texts.push_back(&text);
        for (size_t i = 0; i < text.lines.size() && i < text.layout.lines.size(); ++i) {
            const Rect ink = inkOf(text.lines[i]);
            byView.back().lines.push_back({&text.layout.lines[i], ink, Index::clipped(ink, text.clip)});
        }
    }
    return byView;
}

Rect unionOf(const Rect& a, const Rect& b) {
    if (a.isEmpty()) return b;
    const double x0 = std::min(a.minX(), b.minX());
    const double y0 = std::min(a.minY(), b.minY());
    return {x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0};
}

size_t utf16Length(char32_t c) { return c > 0xFFFF ? 2 : 1; }

// The word characters that end line (after its last space) and begin next, when next goes on inside the
// word line ends in; "" when the lines part at a space or a line end.
std::string brokenWord(const TextLine& line, const TextLine& next) {
    if (line.glyphs.empty() || next.glyphs.empty()) return "";
    const PlacedGlyph& last = line.glyphs.back();
    const PlacedGlyph& first = next.glyphs.front();
    if (first.index != last.index + utf16Length(last.codePoint)) return "";
    if (!isWordCharacter(last.codePoint) || !isWordCharacter(first.codePoint)) return "";
    std::string head;
    for (auto it = line.glyphs.rbegin(); it != line.glyphs.rend() && isWordCharacter(it->codePoint); ++it) {
        head.insert(0, utf16::fromCodePoint(it->codePoint));
    }
    std::string tail;
    for (const PlacedGlyph& glyph : next.glyphs) {
        if (!isWordCharacter(glyph.codePoint)) break;
        tail += utf16::fromCodePoint(glyph.codePoint);
    }
    return head + " / " + tail;
}

// Whether line holds word characters alone: one word, or the head of one.
bool wordsOnly(const TextLine& line) {
    return std::all_of(line.glyphs.begin(), line.glyphs.end(),
                       [](const PlacedGlyph& glyph) { return isWordCharacter(glyph.codePoint); });
}

// What a member typed into an input is data, whatever its words.
bool typedByMember(const View& view) {
    const auto* input = dynamic_cast<const TextInput*>(&view);
    if (!input || input->textUtf16().empty()) return false;
    const auto* block = dynamic_cast<const TextView*>(&view);
    return !block || block->editable();
}

void checkPlace(const Index& index, const ViewTexts& shown, std::vector<ScreenProblem>& problems) {
    const DrawnView& drawn = index.scene().views[shown.view];
    Rect ink;
    Rect visible;
    for (const ShownLine& line : shown.lines) {
        ink = unionOf(ink, line.ink);
        if (!line.visible.isEmpty()) visible = unionOf(visible, line.visible);
    }
    // A text view scrolls what does not fit it.
    if (!dynamic_cast<const TextView*>(drawn.view.get()) && !Index::within(ink, drawn.frame)) {
        problems.push_back({index.describe(shown.view), "its text runs " + Index::beyond(ink, drawn.frame, "the view")});
    }
    const Rect screen = index.screenBox(shown.view);
    if (!Index::within(visible, screen) && (visible.intersects(screen) || index.meantOnScreen(shown.view))) {
        problems.push_back({index.describe(shown.view), "its text runs " + Index::beyond(visible, screen, "the screen")});
    }
}

// Whether text is a number and nothing else: a count, a size, a time or a date.
bool numberAlone(std::string_view text) {
    bool digit = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') digit = true;
        else if (std::string_view(" .,:/+-%").find(c) == std::string_view::npos) return false;
    }
    return digit;
}

void checkLines(const Index& index, const ViewTexts& shown, std::vector<ScreenProblem>& problems) {
    const View& view = *index.scene().views[shown.view].view;
    for (const DrawnText* text : shown.texts) {
        if (!SummaryLabel::cutAllowed(view, text->layout)) {
            problems.push_back({index.describe(shown.view), "its text of " + std::to_string(text->layout.lines.size()) +
                                                                " lines is cut with \"…\""});
            break;
        }
        // What is left of a number cut says another number.
        if (text->layout.truncated && numberAlone(text->text)) {
            problems.push_back({index.describe(shown.view), "its number \"" + text->text + "\" is cut with \"…\""});
            break;
        }
    }
    // A text view holds what members write, whose words may be longer than any line: such a word, its head
    // filling a line alone, can only break where the line ends. Anywhere else a broken word means a view too
    // narrow for its text.
    const bool memberText = dynamic_cast<const TextView*>(&view) != nullptr;
    for (size_t i = 0; i + 1 < shown.lines.size(); ++i) {
        if (memberText && wordsOnly(*shown.lines[i].line)) continue;
        const std::string word = brokenWord(*shown.lines[i].line, *shown.lines[i + 1].line);
        if (!word.empty()) problems.push_back({index.describe(shown.view), "breaks a word across lines: \"" + word + "\""});
    }
}

void checkWords(const Index& index, const ViewTexts& shown, const KnownWords& words, std::vector<ScreenProblem>& problems) {
    if (typedByMember(*index.scene().views[shown.view].view)) return;
    std::set<std::string> checked;
    for (const DrawnText* text : shown.texts) {
        if (!checked.insert(text->text).second) continue;
        std::string list;
        for (const std::string& word : words.unknown(text->text)) list += (list.empty() ? "\"" : ", \"") + word + "\"";
        if (!list.empty()) {
            problems.push_back({index.describe(shown.view), "says " + list + ", from neither the string tables nor the data"});
        }
    }
}

// Texts of one layer that show on one another: where both show, unless something opaque was drawn over the
// first before the second.
void checkOverlaps(const Index& index, const std::vector<ViewTexts>& byView, std::vector<ScreenProblem>& problems) {
    for (size_t a = 0; a < byView.size(); ++a) {
        for (size_t b = a + 1; b < byView.size(); ++b) {
            const size_t first = byView[a].view;
            const size_t second = byView[b].view;
            if (index.layer(first) != index.layer(second)) continue;
            bool found = false;
            for (const ShownLine& one : byView[a].lines) {
                for (const ShownLine& other : byView[b].lines) {
                    if (!Index::overlap(one.visible, other.visible)) continue;
                    if (index.paintedOver(one.visible.intersection(other.visible), first, second)) continue;
                    found = true;
                    break;
                }
                if (found) break;
            }
            if (found) problems.push_back({index.describe(first), "its text lies on that of " + index.describe(second)});
        }
    }
}

// Whether view k paints where it lies: a background, however faint, or a picture.
bool paints(const Index& index, size_t k) {
    const DrawnView& drawn = index.scene().views[k];
    if (drawn.backgroundOpacity > 0) return true;
    const auto* picture = dynamic_cast<const ImageView*>(drawn.view.get());
    return picture && picture->image();
}

// The nearest scrolled list holding view, if any.
const ScrollView* scrolledIn(const View& view) {
    for (auto holder = view.superview(); holder; holder = holder->superview()) {
        if (const auto* list = dynamic_cast<const ScrollView*>(holder.get())) return list;
    }
    return nullptr;
}

// Whether view k, or what holds it apart from view i's own holders, lies over all of i's screen: a menu's
// overlay, a progress overlay, the side menu's cover of the content, which a member called up or waits out.
bool laidOverScreen(const Index& index, size_t k, size_t i) {
    const View& view = *index.scene().views[i].view;
    for (auto holder = index.scene().views[k].view; holder && !view.isDescendantOf(*holder); holder = holder->superview()) {
        const auto at = index.indexOf(*holder);
        if (at && index.coversScreenOf(*at, i)) return true;
    }
    return false;
}

// Views of one layer drawn over a text where it shows: a badge, a pill, a panel, opaque or not, hides part
// of what the text says. A list's rows scroll beneath what stands over the list (a bar, the write box) on
// purpose, and so does what lies over the whole screen (laidOverScreen).
void checkCovers(const Index& index, const ViewTexts& shown, std::vector<ScreenProblem>& problems) {
    const DrawnScene& scene = index.scene();
    const View& view = *scene.views[shown.view].view;
    const ScrollView* list = scrolledIn(view);
    for (size_t k = shown.view + 1; k < scene.views.size(); ++k) {
        const View& over = *scene.views[k].view;
        if (index.layer(k) != index.layer(shown.view) || over.isDescendantOf(view) || !paints(index, k)) continue;
        if ((list && !over.isDescendantOf(*list)) || laidOverScreen(index, k, shown.view)) continue;
        const Rect box = index.visible(k);
        const bool covers = std::any_of(shown.lines.begin(), shown.lines.end(),
                                        [&](const ShownLine& line) { return Index::overlap(line.visible, box); });
        if (covers) problems.push_back({index.describe(shown.view), "its text lies under " + index.describe(k)});
    }
}

}  // namespace

void checkScreenTexts(const Index& index, const KnownWords* words, std::vector<ScreenProblem>& problems) {
    std::vector<ViewTexts> byView = textsByView(index.scene());
    std::erase_if(byView, [](const ViewTexts& shown) {
        for (const ShownLine& line : shown.lines) {
            if (!line.visible.isEmpty()) return false;
        }
        return true;
    });
    for (const ViewTexts& shown : byView) {
        checkPlace(index, shown, problems);
        checkLines(index, shown, problems);
        checkCovers(index, shown, problems);
        if (words) checkWords(index, shown, *words, problems);
    }
    checkOverlaps(index, byView, problems);
}

}  // namespace tandivo::screen_checks
