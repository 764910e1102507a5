#include "tests/support/ui/ui_robot.h"

#include <gtest/gtest.h>

#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/button.h"
#include "platform/ui/crop_view_controller.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/snapshot.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_input.h"
#include "platform/ui/utf16.h"
#include "platform/ui/window.h"
#include "tests/support/ui/tree_dump.h"
#include "tests/support/ui/view_finder.h"

namespace tandivo::test {

using namespace platform::ui;

UiRobot::UiRobot(TestWorld& world, platform::Device& device) : world_(world), device_(device) {}

Application& UiRobot::application() { return device_.shared<Application>(); }

void UiRobot::onMain(const std::function<void()>& fn) { device_.runAsMain(fn); }

void UiRobot::drain() { world_.drain(); }

void UiRobot::advance(int64_t ms) { world_.advance(ms); }

bool UiRobot::fail(const std::string& message) {
    ADD_FAILURE() << message;
    return false;
}

void UiRobot::failKind(const std::string& identifier) {
    fail("the view #" + identifier + " is not of the kind asked for\n" + dump());
}

std::shared_ptr<View> UiRobot::findOne(const std::function<bool(const View&)>& matches, const std::string& what) {
    std::shared_ptr<View> found;
    std::string problem;
    onMain([&] {
        application().layoutNow();
        found = ViewFinder(application()).one(matches, what, &problem);
    });
    if (!found) fail(problem);
    return found;
}

std::shared_ptr<View> UiRobot::find(const std::string& identifier) {
    return findOne(ViewFinder::byIdentifier(identifier), "identifier \"" + identifier + "\"");
}

std::shared_ptr<View> UiRobot::findText(const std::string& text) {
    return findOne(ViewFinder::byText(text), "text \"" + text + "\"");
}

bool UiRobot::exists(const std::string& identifier) {
    bool found = false;
    onMain([&] { found = !ViewFinder(application()).all(ViewFinder::byIdentifier(identifier)).empty(); });
    return found;
}

bool UiRobot::existsText(const std::string& text) {
    bool found = false;
    onMain([&] { found = !ViewFinder(application()).all(ViewFinder::byText(text)).empty(); });
    return found;
}

bool UiRobot::tap(const std::shared_ptr<View>& target) {
    if (!target) return fail("nothing to tap");
    std::string problem;
    onMain([&] {
        application().layoutNow();
        const auto where = ViewFinder(application()).tapPoint(*target);
        if (!where.problem.empty()) {
            problem = where.problem;
            return;
        }
        where.window->deliverTap(where.point);
    });
    if (!problem.empty()) return fail("cannot tap: " + problem + "\n" + dump());
    drain();
    return true;
}

bool UiRobot::tap(const std::string& identifier) {
    auto target = find(identifier);
    return target && tap(target);
}

bool UiRobot::tapText(const std::string& text) {
    auto target = findText(text);
    return target && tap(target);
}

std::string UiRobot::tapProblem(const std::string& identifier) {
    auto target = find(identifier);
    if (!target) return "no view #" + identifier;
    std::string problem;
    onMain([&] {
        application().layoutNow();
        problem = ViewFinder(application()).tapPoint(*target).problem;
    });
    return problem;
}

bool UiRobot::tapRow(const std::shared_ptr<TableView>& table, IndexPath indexPath) {
    if (!table) return fail("no table to tap a row of");
    std::shared_ptr<TableViewCell> cell;
    onMain([&] {
        application().layoutNow();
        table->scrollToRow(indexPath, TableView::ScrollPosition::None, false);
        table->layoutIfNeeded();
        cell = table->cellForRow(indexPath);
    });
    if (!cell) {
        return fail("the table has no row " + std::to_string(indexPath.section) + "/" + std::to_string(indexPath.row) + "\n" + dump());
    }
    return tap(cell);
}

bool UiRobot::tapTab(int index) { return tap("tab" + std::to_string(index)); }

bool UiRobot::tapBack() { return tap("back"); }

bool UiRobot::scroll(const std::string& identifier, double dy) {
    auto view = std::dynamic_pointer_cast<ScrollView>(find(identifier));
    if (!view) return fail("#" + identifier + " is no scroll view");
    onMain([&] {
        view->scrollBy(dy);
        application().layoutNow();
    });
    drain();
    return true;
}

std::shared_ptr<TextInput> UiRobot::input(const std::string& identifier) {
    auto view = find(identifier);
    if (!view) return nullptr;
    auto field = std::dynamic_pointer_cast<TextInput>(view);
    if (!field) fail("#" + identifier + " is no text input");
    return field;
}

std::shared_ptr<TextInput> UiRobot::focused() {
    std::shared_ptr<TextInput> field;
    onMain([&] { field = std::dynamic_pointer_cast<TextInput>(application().firstResponder()); });
    return field;
}

bool UiRobot::focus(const std::shared_ptr<TextInput>& target) {
    if (!target) return false;
    if (focused() == target) return true;
    if (!tap(target)) return false;
    if (focused() != target) return fail("tapping did not give the focus to " + TreeDump::line(*target) + "\n" + dump());
    return true;
}

bool UiRobot::type(const std::string& identifier, const std::string& text) { return type(input(identifier), text); }

bool UiRobot::type(const std::shared_ptr<TextInput>& target, const std::string& text) {
    if (!focus(target)) return false;
    for (char32_t c : utf16::codePoints(text)) {
        auto field = focused();
        if (!field) return fail("typing \"" + text + "\": nothing has the focus any more\n" + dump());
        onMain([&] {
            if (c == U'\n') field->pressReturn();
            else field->insertText(utf16::fromCodePoint(c));
        });
    }
    drain();
    return true;
}

bool UiRobot::paste(const std::string& identifier, const std::string& text) {
    auto target = input(identifier);
    if (!focus(target)) return false;
    onMain([&] { target->insertText(text); });
    drain();
    return true;
}

bool UiRobot::pressReturn(const std::string& identifier) { return type(input(identifier), "\n"); }

bool UiRobot::deleteBackward(const std::string& identifier, int count) {
    auto target = input(identifier);
    if (!focus(target)) return false;
    onMain([&] {
        for (int i = 0; i < count; ++i) target->deleteBackward();
    });
    drain();
    return true;
}

std::shared_ptr<ViewController> UiRobot::topScreen() {
    std::shared_ptr<ViewController> top;
    onMain([&] {
        top = application().mainWindow()->rootViewController();
        while (top && top->presentedViewController()) top = top->presentedViewController();
    });
    return top;
}

std::shared_ptr<AlertController> UiRobot::alert() {
    std::shared_ptr<AlertController> shown;
    onMain([&] { shown = application().alerts().current(); });
    return shown ? shown : std::dynamic_pointer_cast<AlertController>(topScreen());
}

bool UiRobot::tapAlertButton(const std::string& title) {
    auto shown = alert();
    if (!shown) return fail("no alert shows\n" + dump());
    std::shared_ptr<View> button;
    onMain([&] {
        for (size_t i = 0; i < shown->actions().size(); ++i) {
            if (shown->actions()[i].title == title) button = shown->actionButton(i);
        }
    });
    if (!button) return fail("the alert \"" + shown->title() + "\" has no button \"" + title + "\"\n" + dump());
    return tap(button);
}

std::shared_ptr<ImagePickerController> UiRobot::imagePicker() {
    auto picker = std::dynamic_pointer_cast<ImagePickerController>(topScreen());
    if (!picker) fail("no image picker shows\n" + dump());
    return picker;
}

bool UiRobot::pickImage(const platform::media::Image& image) {
    auto picker = imagePicker();
    if (!picker) return false;
    onMain([&] { picker->userPicks(PickedMedia{PickedMedia::kImageType, image, std::nullopt, std::nullopt}); });
    drain();
    return true;
}

bool UiRobot::cancelImagePicker() {
    auto picker = imagePicker();
    if (!picker) return false;
    onMain([&] { picker->userCancels(); });
    drain();
    return true;
}

std::shared_ptr<CropViewController> UiRobot::cropScreen() {
    auto crop = std::dynamic_pointer_cast<CropViewController>(topScreen());
    if (!crop) fail("no crop screen shows\n" + dump());
    return crop;
}

bool UiRobot::crop() {
    auto screen = cropScreen();
    if (!screen) return false;
    bool cropped = false;
    onMain([&] { cropped = screen->userCrops(); });
    drain();
    return cropped || fail("the crop screen could not crop its picture");
}

bool UiRobot::cancelCrop() {
    auto screen = cropScreen();
    if (!screen) return false;
    onMain([&] { screen->userCancels(); });
    drain();
    return true;
}

std::string UiRobot::dump() {
    std::string text;
    onMain([&] {
        application().layoutNow();
        text = TreeDump::of(application());
    });
    return text;
}

platform::OptionalError UiRobot::snapshot(const std::filesystem::path& path) {
    platform::OptionalError error;
    onMain([&] {
        application().layoutNow();
        error = Snapshot::writePng(Snapshot::renderScreen(application()), path);
    });
    return error;
}

}  // namespace tandivo::test
