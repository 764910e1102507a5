/*
 * Drives the application from a test as a user would: it finds a view, acts on it and lets the
 * consequences run. Work on views happens inside onMain(), with results carried out through
 * captured locals, and gestures end in drain() so that what they set off has run before the test
 * looks again. Problems go through fail(), which answers false, so a helper can report and return
 * in one statement. Taps by identifier, text, row, tab, menu item or alert button end in press(),
 * while scroll gestures share withScrollView().
 */
#include "tests/support/ui/ui_robot.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/button.h"
#include "platform/ui/crop_view_controller.h"
#include "platform/ui/document_picker_view_controller.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/mail_compose_view_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/page_view_controller.h"
#include "platform/ui/pdf_document_view_controller.h"
#include "platform/ui/photo_viewer_controller.h"
#include "platform/ui/player_view_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/snapshot.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_input.h"
#include "platform/ui/utf16.h"
#include "platform/ui/window.h"
#include "tests/support/ui/tree_dump.h"
#include "tests/support/ui/view_finder.h"
#include "tests/support/ui/ui_pngs.h"

namespace tandivo::test {

using namespace platform::ui;

UiRobot::UiRobot(TestWorld& world, platform::Device& device) : world_(world), device_(device) {}

Application& UiRobot::application() { return device_.shared<Application>(); }

// Callers read the locals that fn fills as soon as this returns, so fn must have finished by then.
void UiRobot::onMain(const std::function<void()>& fn) { device_.runAsMain(fn); }

void UiRobot::drain() { world_.drain(); }

void UiRobot::advance(int64_t ms) { world_.advance(ms); }

// ADD_FAILURE does not stop the test, so callers have to act on the false themselves.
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
        // Layout comes first so that the search sees views and frames as they stand after the
        // latest changes.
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

// Asks for all matches rather than one, so neither none nor several is a failure here. Unlike
// find(), it runs no layout pass first.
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

bool UiRobot::tap(const std::shared_ptr<View>& target) { return press(target, 0); }

bool UiRobot::tapAt(const std::shared_ptr<View>& target, Point point) { return press(target, 0, point); }

// The touch goes down in one main-queue run and up in another. With ms above 0 the world's clock
// advances in between, so timers that depend on a held finger can fire; with 0 it is a plain tap.
// Without a point, the choice of place is left to tapPoint().
bool UiRobot::press(const std::shared_ptr<View>& target, int64_t ms, std::optional<Point> point) {
    if (!target) return fail("nothing to tap");
    std::string problem;
    std::weak_ptr<Window> window;
    onMain([&] {
        application().layoutNow();
        const auto where = ViewFinder(application()).tapPoint(*target, point);
        if (!where.problem.empty()) {
            problem = where.problem;
            return;
        }
        // Held weakly because the window may go away while the finger is down; lock() then gives
        // null and the touch-up is skipped.
        window = std::static_pointer_cast<Window>(where.window->shared_from_this());
        where.window->touchDown(where.point);
    });
    if (!problem.empty()) return fail("cannot tap: " + problem + "\n" + dump());
    if (ms > 0) advance(ms);
    onMain([&] {
        if (auto held = window.lock()) held->touchUp();
    });
    drain();
    return true;
}

bool UiRobot::tap(const std::string& identifier) {
    auto target = find(identifier);
    // A null target stops here, since find() has already reported it and press() would add a
    // second failure.
    return target && tap(target);
}

bool UiRobot::tapText(const std::string& text) {
    auto target = findText(text);
    return target && tap(target);
}

// Returns the reason a view cannot be tapped without failing the test, so a test can assert that
// something is blocked; an empty answer is what press() takes as tappable. A view that cannot be
// found still fails through find().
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

std::shared_ptr<TableViewCell> UiRobot::shownCell(const std::shared_ptr<TableView>& table, IndexPath indexPath) {
    if (!table) {
        fail("no table to find a row in");
        return nullptr;
    }
    std::shared_ptr<TableViewCell> cell;
    onMain([&] {
        // The order matters: the table is laid out, scrolled to the row, and laid out again at its
        // new offset before it is asked for the cell.
        application().layoutNow();
        table->scrollToRow(indexPath, TableView::ScrollPosition::None, false);
        table->layoutIfNeeded();
        cell = table->cellForRow(indexPath);
    });
    if (!cell) fail("the table has no row " + std::to_string(indexPath.section) + "/" + std::to_string(indexPath.row) + "\n" + dump());
    return cell;
}

bool UiRobot::tapRow(const std::shared_ptr<TableView>& table, IndexPath indexPath) {
    auto cell = shownCell(table, indexPath);
    return cell && tap(cell);
}

bool UiRobot::swipeRow(const std::shared_ptr<TableView>& table, IndexPath indexPath) {
    // The cell itself is not needed; this brings the row into view and fails the test when there
    // is no such row. A false from the swipe below is only returned, not reported.
    if (!shownCell(table, indexPath)) return false;
    bool shown = false;
    onMain([&] {
        shown = table->userSwipedRow(indexPath);
        application().layoutNow();
    });
    drain();
    return shown;
}

// The index becomes part of the identifier, so tapTab(2) taps the view "tab2".
bool UiRobot::tapTab(int index) { return tap("tab" + std::to_string(index)); }

bool UiRobot::tapBack() { return tap("back"); }

bool UiRobot::swipeBack(const std::shared_ptr<NavigationController>& navigation) {
    if (!navigation) return fail("no navigation stack to swipe back in");
    bool popped = false;
    // A refused swipe is an answer, not a failure, so a test can check that a screen does not pop.
    onMain([&] { popped = navigation->userSwipedBack(); });
    drain();
    return popped;
}

bool UiRobot::swipePage(const std::shared_ptr<PageViewController>& pages, bool forward) {
    if (!pages) return fail("no page container to swipe");
    // The swipe is called on the container directly, without hit-testing, so this check keeps a
    // test from paging something that is not on screen.
    if (!pages->isInWindow()) return fail("the page container is not on screen\n" + dump());
    bool moved = false;
    onMain([&] {
        moved = pages->userSwipes(forward ? PageViewController::Direction::Forward : PageViewController::Direction::Reverse);
    });
    drain();
    return moved;
}

std::shared_ptr<ScrollView> UiRobot::scrollView(const std::string& identifier) {
    auto view = find(identifier);
    auto scroll = std::dynamic_pointer_cast<ScrollView>(view);
    // Reports only a view of the wrong kind; a missing one was reported by find().
    if (view && !scroll) fail("#" + identifier + " is no scroll view");
    return scroll;
}

// Runs fn and a layout pass in the same main-queue run, then drains. True means that the scroll
// view was found and fn ran, not that anything moved.
bool UiRobot::withScrollView(const std::string& identifier, const std::function<void(ScrollView&)>& fn) {
    auto view = scrollView(identifier);
    if (!view) return false;
    onMain([&] {
        fn(*view);
        application().layoutNow();
    });
    drain();
    return true;
}

bool UiRobot::scroll(const std::string& identifier, double dy) {
    return withScrollView(identifier, [dy](ScrollView& view) { view.scrollBy(dy); });
}

// Touch, drag and lift happen in one main-queue run, without advancing the world's clock between
// them.
bool UiRobot::fling(const std::string& identifier, double dy, double velocity) {
    return withScrollView(identifier, [dy, velocity](ScrollView& view) {
        view.userTouchesDown();
        view.userDrags(dy);
        view.userLifts(velocity);
    });
}

bool UiRobot::holdDrag(const std::string& identifier, double dy) {
    return withScrollView(identifier, [dy](ScrollView& view) {
        // The finger stays down afterwards. A second call goes on with the same touch, because
        // tracking() keeps it from being put down again; lift() ends it.
        if (!view.tracking()) view.userTouchesDown();
        view.userDrags(dy);
    });
}

bool UiRobot::lift(const std::string& identifier, double velocity) {
    return withScrollView(identifier, [velocity](ScrollView& view) { view.userLifts(velocity); });
}

bool UiRobot::pullToRefresh(const std::string& identifier) {
    return withScrollView(identifier, [](ScrollView& view) {
        view.userTouchesDown();
        // The drag is a distance, not a target, so the current offset is subtracted. With a
        // minimum of 0, an offset of 120 and a trigger distance of, say, 60, it is 0 - 120 - 60 =
        // -180: 120 back to the top and 60 beyond it.
        view.userDrags(view.minOffsetY() - view.contentOffset().y - RefreshControl::kTriggerDistance);
        view.userLifts(0);
    });
}

bool UiRobot::pinch(const std::string& identifier, double scale) {
    return withScrollView(identifier, [scale](ScrollView& view) { view.userPinches(scale); });
}

bool UiRobot::scrollToEdge(const std::string& identifier, ScrollEdge edge) {
    return withScrollView(identifier, [edge](ScrollView& view) {
        // scrollBy() takes a difference: from offset 300 with a maximum of 1000, End scrolls by
        // 700, and with a minimum of 0, Start scrolls by -300.
        const double target = edge == ScrollEdge::Start ? view.minOffsetY() : view.maxOffsetY();
        view.scrollBy(target - view.contentOffset().y);
    });
}

bool UiRobot::pullPastEnd(const std::string& identifier, ScrollEdge edge, double distance) {
    return withScrollView(identifier, [edge, distance](ScrollView& view) {
        // At offset 300 with a maximum of 1000 and a distance of 50, End aims at 1050 and drags by
        // 750. As in holdDrag(), the finger is left down, so a test can look at the overscrolled
        // state before it calls lift().
        const double target = edge == ScrollEdge::Start ? view.minOffsetY() - distance : view.maxOffsetY() + distance;
        if (!view.tracking()) view.userTouchesDown();
        view.userDrags(target - view.contentOffset().y);
    });
}

bool UiRobot::turnDevice(Orientation orientation) {
    bool turned = false;
    onMain([&] {
        turned = application().rotate(orientation);
        // Lays out in the same main-queue run as the rotation, so the new geometry is in place
        // before the drain runs what is queued.
        application().layoutNow();
    });
    drain();
    return turned;
}

bool UiRobot::floatKeyboard(Rect frame) {
    bool moved = false;
    onMain([&] { moved = application().keyboard().userFloats(frame); });
    drain();
    // fail() is reached only when the keyboard did not move, and its false becomes the answer.
    return moved || fail("the keyboard could not float: it is not on screen");
}

bool UiRobot::moveUndockedKeyboard(Rect frame) {
    bool moved = false;
    onMain([&] { moved = application().keyboard().userMovesUndocked(frame); });
    drain();
    return moved || fail("the keyboard could not move undocked: it is not on a tablet's screen");
}

bool UiRobot::dockKeyboard() {
    bool moved = false;
    onMain([&] { moved = application().keyboard().userDocks(); });
    drain();
    return moved || fail("the keyboard was not away from its dock");
}

void UiRobot::connectHardwareKeyboard(bool connected) {
    onMain([&] { application().keyboard().setHardwareKeyboard(connected); });
    drain();
}

void UiRobot::useTablet() {
    // Nothing is laid out or drained here; the next find() runs the layout pass.
    onMain([&] { application().setScreen(ScreenProfile::tabletProfile()); });
}

std::shared_ptr<TextInput> UiRobot::input(const std::string& identifier) {
    auto view = find(identifier);
    if (!view) return nullptr;
    auto field = std::dynamic_pointer_cast<TextInput>(view);
    if (!field) fail("#" + identifier + " is no text input");
    return field;
}

// Null both when nothing has the focus and when the first responder is not a text input.
std::shared_ptr<TextInput> UiRobot::focused() {
    std::shared_ptr<TextInput> field;
    onMain([&] { field = std::dynamic_pointer_cast<TextInput>(application().firstResponder()); });
    return field;
}

bool UiRobot::focus(const std::shared_ptr<TextInput>& target) {
    // No failure is added for null, as input() has already reported it. A field that already has
    // the focus is not tapped again, and after a tap the focus is checked, because a tap can land
    // without moving it.
    if (!target) return false;
    if (focused() == target) return true;
    if (!tap(target)) return false;
    if (focused() != target) return fail("tapping did not give the focus to " + TreeDump::line(*target) + "\n" + dump());
    return true;
}

bool UiRobot::type(const std::string& identifier, const std::string& text) { return type(input(identifier), text); }

bool UiRobot::type(const std::shared_ptr<TextInput>& target, const std::string& text) {
    if (!focus(target)) return false;
    // Goes by code point, not by byte, so a character of several UTF-8 bytes is inserted whole.
    // The focus is read anew for each one because a keystroke may move it: if typing "1" of "12"
    // passes the focus to another field, "2" goes there, as it would for a user.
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
    // The whole text arrives in one insertText() call, line breaks included, where type() sends
    // each character separately and turns a line break into the return key.
    onMain([&] { target->insertText(text); });
    drain();
    return true;
}

// Goes through type(), which focuses the field first and sends a line break as pressReturn().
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
    // The application's own alerts win over one presented as a screen. Null is not reported here,
    // which lets a test check that no alert shows.
    return shown ? shown : std::dynamic_pointer_cast<AlertController>(topScreen());
}

bool UiRobot::tapAlertButton(const std::string& title) {
    auto shown = alert();
    if (!shown) return fail("no alert shows\n" + dump());
    std::shared_ptr<View> button;
    onMain([&] {
        // Titles must match exactly, and the loop runs to the end, so the last of several equal
        // titles is taken.
        for (size_t i = 0; i < shown->actions().size(); ++i) {
            if (shown->actions()[i].title == title) button = shown->actionButton(i);
        }
    });
    if (!button) return fail("the alert \"" + shown->title() + "\" has no button \"" + title + "\"\n" + dump());
    return tap(button);
}

bool UiRobot::tapOutsidePopover() {
    auto sheet = alert();
    bool popover = false;
    // An alert that is not a popover leaves the flag false and is reported like no alert at all.
    if (sheet) onMain([&] { popover = sheet->isPopover(); });
    if (!popover) return fail("no popover shows\n" + dump());
    bool tapped = false;
    onMain([&] {
        application().layoutNow();
        // A corner of the screen that the popover does not cover.
        auto outside = sheet->view()->viewWithIdentifier("popoverOutside");
        auto window = application().mainWindow();
        const Rect screen = application().screen().bounds();
        // The points lie one unit inside the edges: on a 400 by 800 screen at the origin they are
        // (1,1), (1,799) and (399,799). The first whose hit test lands on the outside view is
        // tapped, and the flag keeps later corners from tapping again.
        for (const Point corner : {Point{1, 1}, Point{1, screen.maxY() - 1}, Point{screen.maxX() - 1, screen.maxY() - 1}}) {
            if (!tapped && outside && window->hitTest(corner) == outside) {
                window->deliverTap(corner);
                tapped = true;
            }
        }
    });
    if (!tapped) return fail("no place beside the popover to tap\n" + dump());
    drain();
    return true;
}

bool UiRobot::tapMenuItem(const std::string& title) {
    auto menu = find("popupMenu");
    if (!menu) return false;
    // Only the menu's direct subviews are compared, by their exact displayed text.
    for (const auto& item : menu->subviews()) {
        if (item->displayedText() == title) return tap(item);
    }
    return fail("the menu has no item \"" + title + "\"\n" + dump());
}

bool UiRobot::tapOutsideMenu() {
    auto overlay = find("popupMenuOverlay");
    auto menu = find("popupMenu");
    if (!overlay || !menu) return false;
    Point beside;
    // Each axis is chosen separately, two units inside the edge. In a 400 by 800 overlay at the
    // origin with the menu centred at (300,100), 300 is not left of 200, so x is 2, and 100 is
    // above 400, so y is 798.
    onMain([&] {
        const Rect area = overlay->bounds();
        // The corner farthest from the menu.
        beside = {menu->frame().midX() < area.midX() ? area.maxX() - 2 : area.minX() + 2,
                  menu->frame().midY() < area.midY() ? area.maxY() - 2 : area.minY() + 2};
    });
    return tapAt(overlay, beside);
}

std::shared_ptr<ImagePickerController> UiRobot::imagePicker() { return top<ImagePickerController>("image picker"); }

bool UiRobot::pickMedia(const PickedMedia& media) {
    auto picker = imagePicker();
    if (!picker) return false;
    onMain([&] { picker->userPicks(media); });
    drain();
    return true;
}

bool UiRobot::pickImage(const platform::media::Image& image) {
    // An image fills only the picture slot, while pickMovie() leaves that empty and passes its
    // path as a string in the last one.
    return pickMedia(PickedMedia{PickedMedia::kImageType, image, std::nullopt, std::nullopt});
}

bool UiRobot::pickMovie(const std::filesystem::path& path) {
    return pickMedia(PickedMedia{PickedMedia::kMovieType, std::nullopt, std::nullopt, path.string()});
}

bool UiRobot::cancelImagePicker() { return cancelTop<ImagePickerController>("image picker"); }

std::shared_ptr<CropViewController> UiRobot::cropScreen() { return top<CropViewController>("crop screen"); }

bool UiRobot::crop() {
    auto screen = cropScreen();
    if (!screen) return false;
    bool cropped = false;
    onMain([&] { cropped = screen->userCrops(); });
    drain();
    // Having a crop screen is not enough: a crop that it turns down fails the test too.
    return cropped || fail("the crop screen could not crop its picture");
}

bool UiRobot::cancelCrop() { return cancelTop<CropViewController>("crop screen"); }

std::shared_ptr<DocumentPickerViewController> UiRobot::documentPicker() {
    return top<DocumentPickerViewController>("document picker");
}

std::optional<PickedDocument> UiRobot::pickDocument(const std::filesystem::path& file) {
    auto picker = documentPicker();
    if (!picker) return std::nullopt;
    platform::Result<PickedDocument> picked;
    onMain([&] { picked = picker->userPicks(file); });
    drain();
    // The error is read only once ok() has said no. The refusal fails the test, and the result's
    // value is returned either way.
    if (!picked.ok()) fail("the document picker refused " + file.string() + ": " + picked.error->text());
    return picked.value;
}

bool UiRobot::cancelDocumentPicker() { return cancelTop<DocumentPickerViewController>("document picker"); }

std::shared_ptr<MailComposeViewController> UiRobot::mailComposer() { return top<MailComposeViewController>("mail composer"); }

bool UiRobot::finishMail(MailComposeResult result) {
    auto composer = mailComposer();
    if (!composer) return false;
    onMain([&] { composer->userFinishes(result); });
    drain();
    return true;
}

std::shared_ptr<PdfDocumentViewController> UiRobot::documentViewer() {
    return top<PdfDocumentViewController>("PDF document viewer");
}

std::shared_ptr<PhotoViewerController> UiRobot::photoViewer() { return top<PhotoViewerController>("photo viewer"); }

std::shared_ptr<PlayerViewController> UiRobot::player() { return top<PlayerViewController>("player"); }

// Enters onMain() itself, so the helpers here carry a problem out of their own main-queue block
// before building a message with it. The layout pass makes the printed frames current.
std::string UiRobot::dump() {
    std::string text;
    onMain([&] {
        application().layoutNow();
        text = TreeDump::of(application());
    });
    return text;
}

// Writes to the given path whatever the environment says, and hands a write error back instead of
// failing the test.
platform::OptionalError UiRobot::snapshot(const std::filesystem::path& path) {
    platform::OptionalError error;
    onMain([&] {
        application().layoutNow();
        error = Snapshot::writePng(Snapshot::renderScreen(application()), path);
    });
    return error;
}

platform::media::Image UiRobot::picture(const std::string& name) {
    // Optional so that the picture can be made inside the block without an empty Image beforehand.
    std::optional<platform::media::Image> image;
    onMain([&] {
        application().layoutNow();
        image = Snapshot::renderScreen(application());
    });
    // The drawing above has run whether or not a folder is named. A write error fails the test,
    // but the picture is still returned.
    if (auto error = keepUiPng(*image, name + ".png")) fail(error->text());
    // What the optional holds is not moved out on return by itself; without std::move the picture
    // would be copied.
    return std::move(*image);
}

}  // namespace tandivo::test
