// Typing through the delegates in UTF-16, focus and the return key, and the keyboard's notifications.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/notification_center.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/utf16.h"
#include "platform/ui/window.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// The length rule of the application's editors: a change that lengthens the text past the limit is
// refused whole; shortening is always allowed.
class LimitDelegate : public TextFieldDelegate, public TextViewDelegate {
public:
    // The limit counts UTF-16 units, like the lengths and ranges passed to allow(), so an emoji
    // uses up two.
    explicit LimitDelegate(size_t limit) : limit_(limit) {}
    bool shouldChangeCharacters(TextField& field, TextRange range, const std::u16string& replacement) override {
        return allow(field.length(), range, replacement);
    }
    bool shouldChangeText(TextView& view, TextRange range, const std::u16string& replacement) override {
        return allow(view.length(), range, replacement);
    }
    void didChange(TextField&) override { ++changes; }
    void didChange(TextView&) override { ++changes; }
    // Returning false keeps the line end out of the field: "ab", return, "cd" leaves "ab" in the
    // first field and "cd" in the next.
    bool shouldReturn(TextField&) override {
        ++returns;
        if (next) next->becomeFirstResponder();
        return false;
    }

    // Every proposed change in the order it was asked, refused ones included, from fields and text
    // views alike.
    std::vector<std::pair<TextRange, std::u16string>> asked;
    int changes = 0;
    int returns = 0;
    std::shared_ptr<View> next;

private:
    bool allow(size_t n, TextRange range, const std::u16string& replacement) {
        // Recorded before any decision, so that the tests also see the changes that are refused.
        asked.emplace_back(range, replacement);
        // Has to come before the subtraction below: the sizes are unsigned, and a range longer
        // than the text would wrap round to a huge number.
        if (range.location + range.length > n) return false;
        const size_t after = n - range.length + replacement.size();
        // With a limit of 5, adding one to 4 units gives 5 and passes, and adding one to 5 gives 6
        // and is refused. Deleting one from 7 gives 6, still over the limit, but passes because it
        // is shorter than before.
        return after < n || after <= limit_;
    }
    size_t limit_;
};

// A form built in code: two fields and a text view; the first field asks for the focus in load, before the
// screen is in a window.
class FormScreen : public ViewController {
public:
    // The inputs are made with the controller and not in viewDidLoad, so SetUp can reach them
    // through the form to set their delegates.
    std::shared_ptr<TextField> first = std::make_shared<TextField>();
    std::shared_ptr<TextField> second = std::make_shared<TextField>();
    std::shared_ptr<TextView> notes = std::make_shared<TextView>();

protected:
    void viewDidLoad() override {
        first->setIdentifier("first");
        second->setIdentifier("second");
        notes->setIdentifier("notes");
        first->setFrame({10, 80, 300, 34});
        second->setFrame({10, 130, 300, 34});
        notes->setFrame({10, 180, 300, 100});
        view()->addSubview(first);
        view()->addSubview(second);
        view()->addSubview(notes);
        first->becomeFirstResponder();
    }
};

// One delegate serves all three inputs, so its lists and counters mix their events. GoogleTest
// builds a new fixture for each test, so they start out empty.
class TextInputTest : public UiTest {
public:
    void SetUp() override {
        onMain([&] {
            form = ViewController::create<FormScreen>();
            form->first->setDelegate(delegate);
            form->second->setDelegate(delegate);
            form->notes->setDelegate(delegate);
            // Return in any field that uses this delegate moves the focus to the second one.
            delegate->next = form->second;
            auto nav = ViewController::create<NavigationController>(ViewController::create<ViewController>());
            application().mainWindow()->setRootViewController(nav);
            // The form is pushed over an empty root screen with animation, and the drain below
            // lets that finish before a test starts.
            nav->push(form, true);
        });
        robot.drain();
    }

    std::shared_ptr<LimitDelegate> delegate = std::make_shared<LimitDelegate>(5);
    std::shared_ptr<FormScreen> form;
};

struct EditCase {
    std::string name;
    std::string initial;  // set in code
    std::function<void(UiRobot&)> edit;
    std::string expected;
    std::vector<std::pair<TextRange, std::u16string>> asked;  // what the delegate was asked
};
// The test log shows a case by its name, not as raw bytes.
void PrintTo(const EditCase& tested, std::ostream* out) { *out << tested.name; }

// TextInputTest is already a GoogleTest fixture, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class EditTableTest : public TextInputTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTableTest, EditsGoThroughTheDelegateInUtf16) {
    const EditCase& c = GetParam();
    // Text set in code does not pass through the delegate, so it may exceed the limit, as
    // "abcdefg" does, and adds nothing to the list compared below.
    onMain([&] { form->first->setText(c.initial); });
    c.edit(robot);
    onMain([&] { EXPECT_EQ(form->first->text(), c.expected); });
    EXPECT_EQ(delegate->asked, c.asked);
}

// Typing asks once per character and a paste asks once for the whole text. With "abc", the first
// emoji makes 3 + 2 = 5 units and fits, while the second would make 7 and is refused, yet both
// were asked. Deleting an emoji asks for the range {2, 2}, both halves at once.
INSTANTIATE_TEST_SUITE_P(
    Edits, EditTableTest,
    ::testing::Values(
        EditCase{"TypingUpToTheLimit", "abcd", [](UiRobot& r) { r.type("first", "ef"); }, "abcde",
                 {{{4, 0}, u"e"}, {{5, 0}, u"f"}}},
        EditCase{"PastePastTheLimitIsRefusedWhole", "abc", [](UiRobot& r) { r.paste("first", "def"); }, "abc", {{{3, 0}, u"def"}}},
        EditCase{"EmojiCountsTwoUnits", "abc", [](UiRobot& r) { r.type("first", "😀😀"); }, "abc😀",
                 {{{3, 0}, u"😀"}, {{5, 0}, u"😀"}}},
        EditCase{"DeleteRemovesTheWholePair", "ab😀", [](UiRobot& r) { r.deleteBackward("first"); }, "ab", {{{2, 2}, u""}}},
        EditCase{"TooLongTextCanOnlyShrink", "abcdefg",
                 [](UiRobot& r) {
                     // The "x" would make 8 units and is refused; the delete that follows takes
                     // the last one, {6, 1}, and passes.
                     r.type("first", "x");
                     r.deleteBackward("first");
                 },
                 "abcdef", {{{7, 0}, u"x"}, {{6, 1}, u""}}},
        EditCase{"CaretInsideAPairMovesBeforeIt", "😀",
                 [](UiRobot& r) {
                     r.onMain([&] {
                         // The first field has held the focus since SetUp, so it is the first
                         // responder here.
                         auto field = std::dynamic_pointer_cast<TextField>(r.application().firstResponder());
                         // Index 1 lies between the two halves of the emoji. The insertion is then
                         // asked at {0, 0}, so the pair stays whole.
                         field->setSelectedRange({1, 0});
                     });
                     r.type("first", "x");
                 },
                 "x😀", {{{0, 0}, u"x"}}}),
    [](const ::testing::TestParamInfo<EditCase>& tested) { return tested.param.name; });

TEST_F(TextInputTest, FocusAskedInLoadIsTakenOnceInAWindowAndBringsTheKeyboard) {
    std::vector<std::string> notes;
    platform::Subscription subscription;
    onMain([&] {
        EXPECT_TRUE(form->first->isFirstResponder());
        EXPECT_TRUE(application().keyboard().visible());
        // Without a name the observer hears every notification, so the prefix picks out the
        // keyboard's. It is added after the keyboard is up, which is why the list starts with
        // hiding.
        subscription = device.shared<platform::NotificationCenter>().addObserver(
            std::nullopt, [&](const platform::Notification& n) {
                if (n.name.starts_with("Keyboard")) notes.push_back(n.name + " y=" + std::to_string(int(n.userInfo["frameEnd"]["y"])));
            });
        form->view()->endEditing();
    });
    // The Will pair arrives as soon as editing ends, the Did pair once the animation time has
    // passed. A y of 667 is the bottom of the screen, where the keyboard is hidden.
    EXPECT_EQ(notes, (std::vector<std::string>{"KeyboardWillHideNotification y=667", "KeyboardWillChangeFrameNotification y=667"}));
    robot.advance(Keyboard::kAnimationMs);
    EXPECT_EQ(notes.back(), "KeyboardDidChangeFrameNotification y=667");
    // Focus on the second field brings the keyboard back up: its top at 451 leaves 667 - 451 = 216
    // points for it.
    ASSERT_TRUE(robot.tap("second"));
    robot.advance(Keyboard::kAnimationMs);
    EXPECT_EQ(notes, (std::vector<std::string>{"KeyboardWillHideNotification y=667", "KeyboardWillChangeFrameNotification y=667",
                                               "KeyboardDidHideNotification y=667", "KeyboardDidChangeFrameNotification y=667",
                                               "KeyboardWillShowNotification y=451", "KeyboardWillChangeFrameNotification y=451",
                                               "KeyboardDidShowNotification y=451", "KeyboardDidChangeFrameNotification y=451"}));
}

TEST_F(TextInputTest, ReturnMovesTheFocusAndTypingGoesOnInTheNextField) {
    // The robot is given "first" for the whole text, but what follows the line end goes to
    // whichever input has the focus by then.
    ASSERT_TRUE(robot.type("first", "ab\ncd"));
    onMain([&] {
        EXPECT_EQ(form->first->text(), "ab");
        EXPECT_EQ(form->second->text(), "cd");
        EXPECT_TRUE(form->second->isFirstResponder());
    });
    EXPECT_EQ(delegate->returns, 1);
}

TEST_F(TextInputTest, ReturnInATextViewArrivesAsALineEndThroughTheDelegate) {
    ASSERT_TRUE(robot.type("notes", "a\nb"));
    onMain([&] { EXPECT_EQ(form->notes->text(), "a\nb"); });
    // Three characters, three questions: in a text view the line end is an ordinary insertion,
    // here at {1, 0}, and counts towards the limit.
    ASSERT_EQ(delegate->asked.size(), 3u);
    EXPECT_EQ(delegate->asked[1], (std::pair<TextRange, std::u16string>{{1, 0}, u"\n"}));
}

TEST_F(TextInputTest, ProgrammaticChangesNeverReachTheDelegate) {
    onMain([&] {
        // At 13 units this is well over the limit of 5, which holds for edits by the user and not
        // for code.
        form->first->setText("typed in code");
        form->notes->setText("also in code");
    });
    EXPECT_TRUE(delegate->asked.empty());
    EXPECT_EQ(delegate->changes, 0);
    // One typed character shows that the delegate is connected, so the zeros above do not come
    // from a missing one.
    ASSERT_TRUE(robot.type("second", "x"));
    EXPECT_EQ(delegate->changes, 1);
}

}  // namespace
}  // namespace tandivo::test
