// The conversation screen's input panel: its measures, its line caps by container height, the send and
// microphone toggle, the trimmed send, the keyboard and a new width.
#include "platform/ui/button.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/text_input.h"
#include "tests/alt_conversation/conversation_screen_fixture.h"

namespace tandivo::test {
namespace {

using platform::ui::Size;

// The panel is the field's height plus 9 but not below 45, so 20 and 36 both give 45 and 37 gives
// 46. The line caps include their upper bound: up to 320 gives 3 lines, up to 480 gives 5, and
// anything higher gives 7.
TEST(TGChatInputTextPanelMeasures, HeightsLineCapsAndSendWidth) {
    struct HeightCase {
        double field;
        double panel;
    };
    for (const HeightCase c : {HeightCase{20, 45}, {36, 45}, {37, 46}, {50, 59}, {140, 149}}) {
        EXPECT_EQ(TGChatInputTextPanel::heightForInputFieldHeight(c.field), c.panel) << c.field;
    }
    struct LinesCase {
        double height;
        int lines;
    };
    for (const LinesCase c : {LinesCase{0, 3}, {320, 3}, {321, 5}, {480, 5}, {481, 7}, {667, 7}}) {
        EXPECT_EQ(TGChatInputTextPanel::maxNumberOfLinesForSize({375, c.height}), c.lines) << c.height;
    }
    // 10.2 points a character at 17 points, plus 8.
    EXPECT_DOUBLE_EQ(TGChatInputTextPanel::sendButtonWidthFor("Invia"), 59);
    // Fourteen characters would need 142.8 + 8 = 150.8 and are cut to the maximum of 150; thirteen
    // need 140.6 and stay under it.
    EXPECT_DOUBLE_EQ(TGChatInputTextPanel::sendButtonWidthFor(std::string(14, 'x')), 150);
    EXPECT_DOUBLE_EQ(TGChatInputTextPanel::sendButtonWidthFor(std::string(13, 'x')), 140.6);
}

class ChatInputTextPanelTest : public ConversationScreenTest {
protected:
    // The base set-up comes first, then the shared conversation, and only then the screen that A
    // opens on it, from which the panel is taken.
    void SetUp() override {
        ConversationScreenTest::SetUp();
        shareOneToOne();
        opened_ = open("A");
        panel_ = opened_.panel();
    }

    UiRobot& robot() { return *opened_.robot; }
    std::string fieldText() { return panel_->inputField()->text(); }

    OpenedConversation opened_;
    std::shared_ptr<TGChatInputTextPanel> panel_;
};

// The toggle and the send use different tests: the send button shows as soon as the field holds
// any character, while sending looks at the trimmed text. A blank text therefore shows the button,
// but tapping it stores nothing and leaves the field as it was.
TEST_F(ChatInputTextPanelTest, BlankTextsSendNothingAndTheButtonsToggle) {
    EXPECT_TRUE(panel_->sendButton()->hidden());
    EXPECT_FALSE(panel_->micButton()->hidden());
    for (const std::string blank : {"   ", "\u00A0\u00A0", " \n\u2028\t\u3000"}) {
        robot().onMain([&] { panel_->clearInputField(); });
        ASSERT_TRUE(robot().paste("messageField", blank));
        EXPECT_FALSE(panel_->sendButton()->hidden()) << "the field has text";
        EXPECT_TRUE(panel_->micButton()->hidden());
        ASSERT_TRUE(robot().tap("sendButton"));
        world_.drain();
        EXPECT_EQ(fieldText(), blank);
    }
    EXPECT_TRUE(messageTable().getMessagesForConversation(kChat, MyTD_MessagesPageLimit::all()).empty());
    // The last blank text has five characters, so seven deletions surely empty the field and bring
    // the microphone back.
    ASSERT_TRUE(robot().deleteBackward("messageField", 7));
    EXPECT_TRUE(panel_->sendButton()->hidden());
    EXPECT_FALSE(panel_->micButton()->hidden());

    // Trimming removes no-break spaces and line breaks at both ends, and a successful send empties
    // the field.
    ASSERT_TRUE(robot().paste("messageField", "\u00A0 ciao \n"));
    ASSERT_TRUE(robot().tap("sendButton"));
    world_.drain();
    EXPECT_EQ(opened_.texts(), std::vector<std::string>{"ciao"});
    EXPECT_EQ(fieldText(), "");
}

TEST_F(ChatInputTextPanelTest, FieldGrowsToTheCapOfItsContainerThenScrolls) {
    EXPECT_EQ(panel_->frame().height(), TGChatInputTextPanel::kBaseHeight);
    EXPECT_EQ(panel_->inputField()->frame().height(), 36);
    opened_.stack->snapshot("alt-conversation-panel-one-line.png");
    // Ten lines exceed the highest cap of seven, so each container below has to limit the field.
    std::string tenLines = "line 1";
    for (int i = 2; i <= 10; ++i) tenLines += "\nline " + std::to_string(i);

    // Text set in code, with no keyboard ever shown: the panel grows from the container's bottom.
    robot().onMain([&] {
        const double bottom = opened_.screen->chatContainer()->frame().height();
        // The new height applies within the call, so it can be checked in the same block. The
        // bottom edge stays in place and the panel grows upwards.
        panel_->setText(tenLines);
        EXPECT_EQ(panel_->frame().maxY(), bottom);
        EXPECT_EQ(panel_->frame().height(), TGChatInputTextPanel::heightForInputFieldHeight(panel_->inputField()->heightForLines(7)));
        panel_->clearInputField();
        EXPECT_EQ(panel_->frame().height(), TGChatInputTextPanel::kBaseHeight);
    });

    struct CapCase {
        Size container;
        int lines;
    };
    // 320 and 480 are the last heights that still give 3 and 5 lines; 667 is well into the range
    // of 7.
    for (const CapCase c : {CapCase{{320, 320}, 3}, {{375, 480}, 5}, {{414, 667}, 7}}) {
        robot().onMain([&] {
            auto panel = std::make_shared<TGChatInputTextPanel>(platform::ui::Rect{0, 0, 375, 45});
            panel->setUp();
            // The container's size is passed before the text, since it decides both the line cap
            // and the bottom edge the panel rests on.
            panel->sizeOrKeyboardChanged(c.container, 0, 0, 0);
            panel->setText(tenLines);
            const double field = panel->inputField()->heightForLines(c.lines);
            EXPECT_EQ(panel->inputField()->frame().height(), field) << c.container.height;
            EXPECT_EQ(panel->frame().height(), TGChatInputTextPanel::heightForInputFieldHeight(field));
            EXPECT_EQ(panel->frame().maxY(), c.container.height) << "on the container's bottom";
            EXPECT_GT(panel->inputField()->internalTextView()->contentOffsetY(), 0) << "the rest scrolls";
        });
    }

    ASSERT_TRUE(robot().paste("messageField", tenLines));
    world_.drain();
    EXPECT_EQ(panel_->inputField()->frame().height(), panel_->inputField()->heightForLines(7));
    // Beside the grown field the send button shows "Invia" whole: 59 points hold its 51 and the insets.
    const auto send = panel_->sendButton();
    EXPECT_FALSE(send->hidden());
    EXPECT_DOUBLE_EQ(send->frame().width(), 59);
    EXPECT_LE(send->sizeThatFits({}).width, send->frame().width());
    opened_.stack->snapshot("alt-conversation-panel-cap.png");
}

// Typing brings up the keyboard, and the panel's bottom then rests on its top edge. The list makes
// room through its top content inset, which has to cover the keyboard and the panel together.
TEST_F(ChatInputTextPanelTest, KeyboardLiftsPanelAndListAndANewWidthKeepsTheCaret) {
    ASSERT_TRUE(robot().type("messageField", "hello there"));
    world_.drain();
    double keyboard = 0;
    double containerHeight = 0;
    // The values are read on the main queue and copied out, so that the checks and the later
    // resize can use them.
    robot().onMain([&] {
        keyboard = opened_.screen->keyboardHeight();
        containerHeight = opened_.screen->chatContainer()->frame().height();
    });
    ASSERT_GT(keyboard, 0);
    EXPECT_EQ(panel_->frame().maxY(), containerHeight - keyboard);
    robot().onMain([&] {
        EXPECT_EQ(opened_.screen->collectionView()->contentInset().top, keyboard + panel_->frame().height());
    });

    auto inner = panel_->inputField()->internalTextView();
    // The caret is put after "hello", in the middle of the text, because one at the end could not
    // show whether the resize moved it.
    robot().onMain([&] { inner->setSelectedRange({5, 0}); });
    const double oldWidth = panel_->inputField()->frame().width();
    // Only the width changes, from 375 to 320, and the field takes the whole difference of 55.
    // Container height and keyboard are passed on unchanged.
    robot().onMain([&] { panel_->sizeOrKeyboardChanged({320, containerHeight}, keyboard, 0, 0); });
    EXPECT_EQ(panel_->inputField()->frame().width(), oldWidth - 55);
    EXPECT_EQ(inner->selectedRange().location, 5u);
    EXPECT_EQ(fieldText(), "hello there");
}

}  // namespace
}  // namespace tandivo::test
