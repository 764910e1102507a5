#pragma once
// Members of one World serving the application's rules, started through the real log-in start: A (ana,
// a plain member of the "CARDIO" specialization) and B (bob) by default, others on demand; the post
// editor pushed on a plain navigation stack of one phone and played by the robot: its rows, the pickers
// and editors it opens, attachments picked and captioned through the media picker, the save and its
// alerts; pictures of main states (PNGs when asked).
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/locale_settings.h"
#include "platform/foundation/string_tables.h"
#include "platform/media/image.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/label.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/table_view.h"
#include "messaging_ui/MyMediaPickerViewController.h"
#include "posts_ui/MyPostModifierMediaTableViewCell.h"
#include "posts_ui/MyPostModifierViewController.h"
#include "posts/MyTD_Sections_Manager.h"
#include "shell/ScreenHeader.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/MyPickerStringMultiValueKeyViewController.h"
#include "tests/posts/posts_cloud_fixture.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/ui/ui_robot.h"

namespace tandivo::test {

using Field = MyPostModifierViewController::Field;
using platform::localizedString;

class PostEditorTest : public PostsCloudTest {
protected:
    // The normal section of the only specialization of the World's table, on every member's news page.
    static constexpr const char* kMembersSection = "other";

    PostEditorTest() {
        publishVideoSessions();  // each post's discussion asks the video service for its session
        ana = member("A", "ana@example.com", "Ana", "CARDIO");
        bob = member("B", "bob@example.com", "Bob", "CARDIO");
    }
    ~PostEditorTest() override { closeScreens(); }

    // A member started on phone name with public details of that specialization; answers the uid.
    std::string member(const std::string& phoneName, const std::string& email, const std::string& firstname,
                       const std::string& specialization) {
        const std::string uid = startMember(phoneName, email);
        setCloud("users/" + uid + "/public/details", {{"userId", uid}, {"firstname", firstname},
                                                      {"lastname", "Test"}, {"specialization", specialization}});
        world_.drain();
        return uid;
    }

    // A robot and a plain navigation stack on phone name (any screens shown before closed), in English
    // and UTC.
    void openPhone(const std::string& phoneName) {
        closeScreens();
        use(phoneName);
        EXPECT_FALSE(platform::LocaleSettings::current().setPreferredLanguages({"en-US"}));
        EXPECT_FALSE(platform::LocaleSettings::current().setTimeZoneId("UTC"));
        robot_ = std::make_unique<UiRobot>(world_, phone());
        stack_ = std::make_unique<ScreenStack>(*robot_);
    }
    // The editor of a new post pushed on phone name.
    void openNewEditor(const std::string& phoneName = "A") {
        openPhone(phoneName);
        editor = stack().push([] { return MyPostModifierViewController::initToCreate(); });
    }
    // The editor of a change of post pushed on phone name.
    void openChangeEditor(const MyTD_Post& post, const std::string& phoneName = "A") {
        openPhone(phoneName);
        editor = stack().push([&] { return MyPostModifierViewController::initWithPostToModify(post); });
    }

    UiRobot& robot() { return *robot_; }
    ScreenStack& stack() { return *stack_; }
    std::shared_ptr<platform::ui::ViewController> top() { return stack().top(); }

    // The rows of the editor -----------------------------------------------------------------------------

    platform::ui::IndexPath at(Field field, int row = 0) { return {editor->getSection(field), row}; }
    bool tapField(Field field, int row = 0) { return robot().tapRow(editor->tableView(), at(field, row)); }
    std::shared_ptr<platform::ui::TableViewCell> cell(Field field, int row = 0) {
        return robot().shownCell(editor->tableView(), at(field, row));
    }
    std::string rowText(Field field) {
        auto shown = std::dynamic_pointer_cast<AutoSingleLabelTableViewCell>(cell(field));
        std::string text = "<no row>";
        if (shown) robot().onMain([&] { text = shown->myLabel()->text(); });
        return text;
    }
    // Whether the row draws its text in the prompt's grey rather than a value's black.
    bool rowIsGrey(Field field) {
        auto shown = std::dynamic_pointer_cast<AutoSingleLabelTableViewCell>(cell(field));
        bool grey = false;
        if (shown) robot().onMain([&] { grey = shown->myLabel()->textColor() == platform::ui::Color::gray(); });
        return grey;
    }
    std::shared_ptr<MyPostModifierMediaTableViewCell> mediaCell(int index) {
        return std::dynamic_pointer_cast<MyPostModifierMediaTableViewCell>(cell(Field::Medias, index + 1));
    }
    std::string mediaInfo(int index) {
        auto shown = mediaCell(index);
        std::string text = "<no row>";
        if (shown) robot().onMain([&] { text = shown->infoLabel()->text(); });
        return text;
    }
    // The table's sections as laid out now: their header texts.
    std::vector<std::string> headers() {
        std::vector<std::string> texts;
        robot().onMain([&] {
            auto& table = *editor->tableView();
            for (int s = 0; s < editor->numberOfSections(table); ++s) texts.push_back(*editor->titleForHeader(table, s));
        });
        return texts;
    }

    // The screens the rows open ----------------------------------------------------------------------------

    std::shared_ptr<MyPickerStringMultiValueKeyViewController> picker() {
        return std::dynamic_pointer_cast<MyPickerStringMultiValueKeyViewController>(top());
    }
    // The texts of the picker on top, in order.
    std::vector<std::string> pickerTexts() {
        std::vector<std::string> texts;
        auto shown = picker();
        if (!shown) {
            ADD_FAILURE() << "no picker on top";
            return texts;
        }
        robot().onMain([&] {
            auto& table = *shown->tableView();
            for (int row = 0; row < shown->numberOfRows(table, 0); ++row) {
                auto made = std::dynamic_pointer_cast<AutoSingleLabelTableViewCell>(shown->cellForRow(table, {0, row}));
                texts.push_back(made ? made->myLabel()->text() : "");
            }
        });
        return texts;
    }
    // Ticks the picker's row and saves.
    void choose(int row) {
        auto shown = picker();
        ASSERT_TRUE(shown) << "no picker on top";
        ASSERT_TRUE(robot().tapRow(shown->tableView(), {0, row}));
        ASSERT_TRUE(robot().tap("saveButton"));
    }
    void chooseText(const std::string& text) {
        const auto texts = pickerTexts();
        const auto found = std::find(texts.begin(), texts.end(), text);
        ASSERT_NE(found, texts.end()) << text;
        choose(static_cast<int>(found - texts.begin()));
    }
    void pickType(const std::string& type) {
        ASSERT_TRUE(tapField(Field::PostType));
        chooseText(MyTD_Post::getPostTypeDescription(type));
    }
    void pickSection(const std::string& sectionId) {
        ASSERT_TRUE(tapField(Field::Section));
        chooseText(sectionTitle(sectionId));
    }
    std::string sectionTitle(const std::string& sectionId) {
        return MyTandivo::dataManager().sectionsManager()->getSection(sectionId)->details.getTitleWithSpecialization();
    }
    // Types text over the field through its editor and saves it.
    void write(Field field, const std::string& text) {
        ASSERT_TRUE(tapField(field));
        retypeField(robot(), "inputField", text);
        ASSERT_TRUE(robot().tap("saveButton"));
    }
    // A picture of that size and colour picked from the library through the media picker, captioned.
    void addPicture(const std::string& caption, int width, int height, platform::media::Rgba colour) {
        ASSERT_TRUE(tapField(Field::Medias));
        auto mediaPicker = std::dynamic_pointer_cast<MyMediaPickerViewController>(top());
        ASSERT_TRUE(mediaPicker) << "no media picker on top";
        const auto tableOnTop = mediaPicker->tableView();
        ASSERT_TRUE(robot().tapRow(tableOnTop, {0, 0}));
        ASSERT_TRUE(robot().tapAlertButton(localizedString("strlocMediaPicker_PickerMedia_Image")));
        ASSERT_TRUE(robot().pickImage(platform::media::Image(width, height, colour)));
        ASSERT_TRUE(robot().crop());
        ASSERT_TRUE(robot().tapRow(tableOnTop, {1, 0}));
        retypeField(robot(), "inputField", caption);
        ASSERT_TRUE(robot().tap("saveButton"));
        ASSERT_TRUE(robot().tap("confirmButton"));
    }
    // A new post in the section every member's news page shows, with title and message, ready to save.
    void fillNewPost(const std::string& title) {
        pickSection(kMembersSection);
        write(Field::Title, title);
        write(Field::Message, "about " + title);
    }

    // The save ---------------------------------------------------------------------------------------------

    std::string overlayText() {
        auto hud = editor->progressOverlay().hud();
        return hud && !hud->hidden() ? hud->text() : "";
    }
    // Runs the World one task at a time until the editor's overlay reads text.
    bool overlayReaches(const std::string& text) {
        return world_.waitFor([&] { return overlayText() == text; });
    }
    // The application alert shows title and message; tapped away.
    void expectAlert(const std::string& titleKey, const std::string& message) {
        auto shown = robot().alert();
        ASSERT_TRUE(shown) << "no alert; expected " << message;
        EXPECT_EQ(shown->title(), localizedString(titleKey));
        EXPECT_EQ(shown->message(), message);
        ASSERT_TRUE(robot().tapAlertButton(shown->actions().front().title));
    }
    void expectError(const std::string& key) { expectAlert("strlocAlertErrorTitle", localizedString(key)); }

    // The discussions in the cloud made for postId.
    size_t discussionsOf(const std::string& postId) {
        size_t count = 0;
        for (const auto& conversation : cloud("conversations")) {
            if (!conversation.contains("info")) continue;
            const auto& details = conversation["info"]["details"];
            count += details.value("postId", "") == postId && details.value("conversation_type", "") == "PUBLIC_GROUP";
        }
        return count;
    }

    void snapshot(const std::string& name) { stack().snapshot(name); }

    std::string ana;
    std::string bob;
    std::shared_ptr<MyPostModifierViewController> editor;

private:
    void closeScreens() {
        if (!robot_) return;
        robot().onMain([&] {
            robot().application().mainWindow()->setRootViewController(nullptr);
            editor.reset();
        });
        stack_.reset();
        robot_.reset();
    }

    std::unique_ptr<UiRobot> robot_;
    std::unique_ptr<ScreenStack> stack_;
};

}  // namespace tandivo::test
