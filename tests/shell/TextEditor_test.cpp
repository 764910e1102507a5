// The one-line and multi-line editors: the length limit in UTF-16 units (a paste refused whole, a text
// over the limit that may only shrink), save handing the text back before the pop, back handing nothing.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/keyboard.h"
#include "platform/ui/text_input.h"
#include "shell/MyModifierStringOneLineViewController.h"
#include "shell/MyModifierStringViewController.h"
#include "tests/shell/shell_fixture.h"

namespace tandivo::test {
namespace {

using platform::ui::TextRange;
using platform::ui::ViewController;

TEST(TextLengthLimitTest, ChangesAreRefusedWholeWhenTheyCrossTheLimit) {
    const struct {
        size_t length;
        TextRange range;
        size_t replacement;
        bool allowed;
    } cases[] = {
        {95, {95, 0}, 5, true},     // up to the limit
        {100, {100, 0}, 1, false},  // one past it
        {95, {95, 0}, 10, false},   // a paste that would cross it inserts nothing
        {100, {10, 5}, 5, true},    // a replacement of the same length at the limit
        {120, {119, 1}, 0, true},   // over the limit: deleting is allowed
        {120, {0, 10}, 9, true},    // and so is a replacement that shortens
        {120, {0, 1}, 1, false},    // but not one that keeps the length over the limit
        {99, {99, 0}, 2, false},    // a character outside the basic plane counts two
        {98, {98, 0}, 2, true},
        {10, {11, 0}, 1, false},    // a range past the end
        {10, {5, 6}, 0, false},
        {10, {SIZE_MAX, 2}, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextEditorViewController::allowsChange(c.length, c.range, c.replacement, 100), c.allowed)
            << c.length << " [" << c.range.location << "," << c.range.length << "] +" << c.replacement;
    }
}

class TextEditorTest : public ShellScreenTest {
public:
    // Pushes the editor of the kind (one-line unless multiLine) with text, recording what save hands back.
    std::shared_ptr<TextEditorViewController> open(const std::string& text, bool multiLine = false) {
        return stack.push([&]() -> std::shared_ptr<TextEditorViewController> {
            std::shared_ptr<TextEditorViewController> editor;
            if (multiLine) editor = ViewController::create<MyModifierStringViewController>(text, "Affiliation", "Where you work");
            else editor = ViewController::create<MyModifierStringOneLineViewController>(text, "City", "Your city");
            editor->setSavedPressed([this, weak = std::weak_ptr<TextEditorViewController>(editor)](const std::string& savedText) {
                saved = savedText;
                auto shown = weak.lock();
                stillOnTopWhenSaved = shown && shown->navigationController() &&
                                      shown->navigationController()->topViewController() == shown;
            });
            return editor;
        });
    }
    std::u16string inputText() {
        std::u16string text;
        robot.onMain([&] { text = robot.find<platform::ui::TextInput>("inputField")->textUtf16(); });
        return text;
    }

    std::optional<std::string> saved;
    bool stillOnTopWhenSaved = false;
};

TEST_F(TextEditorTest, TheOneLineEditorTakesFiveMoreAt95AndRefusesTheSixthAndAPasteOfTen) {
    open(std::string(95, 'a'));
    EXPECT_TRUE(robot.application().keyboard().visible()) << "the input takes the keyboard at once";
    robot.type("inputField", "bcdefg");
    EXPECT_EQ(inputText(), std::u16string(95, u'a') + u"bcdef");
    robot.deleteBackward("inputField", 5);
    robot.paste("inputField", "0123456789");
    EXPECT_EQ(inputText().size(), 95u) << "the paste inserts nothing, it is not cut to fit";
    robot.paste("inputField", "01234");
    EXPECT_EQ(inputText().size(), 100u);
    stack.snapshot("one-line-editor-keyboard-up.png");
}

TEST_F(TextEditorTest, AnInitialTextOverTheLimitCanOnlyShrinkUntilItFits) {
    open(std::string(120, 'a'));
    robot.type("inputField", "b");
    EXPECT_EQ(inputText().size(), 120u);
    robot.deleteBackward("inputField", 20);
    robot.type("inputField", "b");
    EXPECT_EQ(inputText().size(), 100u) << "at 100 nothing more goes in";
    robot.deleteBackward("inputField", 2);
    robot.type("inputField", "bc");
    EXPECT_EQ(inputText(), std::u16string(98, u'a') + u"bc");
}

TEST_F(TextEditorTest, ACharacterOutsideTheBasicPlaneCountsTwo) {
    open(std::string(99, 'a'));
    robot.type("inputField", "😀");
    EXPECT_EQ(inputText().size(), 99u);
    robot.deleteBackward("inputField");
    robot.type("inputField", "😀");
    EXPECT_EQ(inputText().size(), 100u);
}

TEST_F(TextEditorTest, TheMultiLineEditorHoldsTenThousandWithLineEndsCountingOne) {
    open(std::string(9'997, 'a'), true);
    robot.type("inputField", "b\nc\nd");
    EXPECT_EQ(inputText().size(), 10'000u);
    EXPECT_EQ(inputText().substr(9'997), u"b\nc");
    robot.paste("inputField", "xy");
    EXPECT_EQ(inputText().size(), 10'000u);
    stack.snapshot("multi-line-editor-keyboard-up.png");
}

TEST_F(TextEditorTest, SaveHandsTheTextUnchangedBeforeThePop) {
    const struct {
        std::string initial;
        bool multiLine;
        int deleted;
        std::string typed;
        std::string expected;
    } cases[] = {
        {"Turin", false, 0, "", "Turin"},                  // no change: the initial text
        {"  Turin ", false, 0, "", "  Turin "},            // nothing trimmed
        {"Turin", false, 5, "", ""},                       // the empty text too
        {"Molinette", true, 0, "\nFloor 3 ", "Molinette\nFloor 3 "},
    };
    for (const auto& c : cases) {
        saved.reset();
        auto editor = open(c.initial, c.multiLine);
        if (c.deleted) robot.deleteBackward("inputField", c.deleted);
        if (!c.typed.empty()) robot.type("inputField", c.typed);
        ASSERT_TRUE(robot.tap("saveButton"));
        EXPECT_EQ(saved, c.expected) << c.initial;
        EXPECT_TRUE(stillOnTopWhenSaved) << "the text is handed back before the pop";
        EXPECT_EQ(stack.top(), stack.root) << "save pops the editor";
    }
}

TEST_F(TextEditorTest, BackHandsNothingAndReturnClosesTheKeyboardInTheOneLineEditor) {
    open("Turin");
    robot.type("inputField", "\n");
    EXPECT_EQ(inputText(), u"Turin") << "return inserts nothing";
    EXPECT_FALSE(robot.application().keyboard().visible());
    robot.type("inputField", "x");
    ASSERT_TRUE(robot.tap("backButton"));
    EXPECT_EQ(saved, std::nullopt);
    EXPECT_EQ(stack.top(), stack.root);
}

TEST_F(TextEditorTest, TheScreenShowsItsTitlesAndAnEmptyPageTitleWhenNoneIsGiven) {
    auto editor = stack.push([] {
        return ViewController::create<MyModifierStringOneLineViewController>("Ana", "First name", std::nullopt);
    });
    EXPECT_EQ(editor->pageTitleToVisualize(), "");
    EXPECT_EQ(robot.find("labelTitle")->displayedText(), "First name");
    EXPECT_EQ(robot.find("pageTitle")->displayedText(), "");
    EXPECT_EQ(robot.find("saveButton")->displayedText(), "Salva");
    robot.tap("labelTitle");
    EXPECT_FALSE(robot.application().keyboard().visible()) << "a tap on the view closes the keyboard";
}

}  // namespace
}  // namespace tandivo::test
