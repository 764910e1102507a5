#pragma once
// Plays a person using the screens of one Device: finds views by identifier or text (none or several
// found fails the test with the tree dump), taps with real hit-testing (a hidden, covered or disabled
// target fails with the reason), types through the delegates one character at a time, pastes, presses
// return, taps rows, tabs, back and alert buttons, drags, flings, pulls to refresh and pinches, moves the
// keyboard as a user can, plays the pickers, crop screen, viewers and mail composer, moves time and dumps
// the visible tree. Every action runs as the Device's main queue and then drains the World (a fling's
// deceleration then waits for advance()). Failures are reported with ADD_FAILURE and the action answers
// false (or nullptr).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/media/image.h"
#include "platform/ui/geometry.h"
#include "platform/ui/index_path.h"
#include "platform/ui/mail_compose_delegate.h"
#include "platform/ui/orientation.h"
#include "platform/ui/picked_document.h"
#include "platform/ui/picked_media.h"
#include "platform/ui/text_size_setting.h"
#include "tests/support/test_world.h"

namespace platform::ui {
class AlertController;
class Application;
class CropViewController;
class DocumentPickerViewController;
class ImagePickerController;
class MailComposeViewController;
class NavigationController;
class PageViewController;
class PdfDocumentViewController;
class PhotoViewerController;
class PlayerViewController;
class RichLabel;
class ScrollView;
class TableView;
class TableViewCell;
class TextInput;
class TextView;
class View;
class ViewController;
class WebView;
}  // namespace platform::ui

namespace tandivo::test {

class UiRobot {
public:
    UiRobot(TestWorld& world, platform::Device& device);

    platform::ui::Application& application();
    // Runs fn as the Device's main queue (screen code must), without draining.
    void onMain(const std::function<void()>& fn);

    // Finding.
    std::shared_ptr<platform::ui::View> find(const std::string& identifier);
    std::shared_ptr<platform::ui::View> findText(const std::string& text);
    template <class T>
    std::shared_ptr<T> find(const std::string& identifier) {
        auto found = std::dynamic_pointer_cast<T>(find(identifier));
        if (!found) failKind(identifier);
        return found;
    }
    // Whether any view in the windows has the identifier or shows the text (no failure).
    bool exists(const std::string& identifier);
    bool existsText(const std::string& text);

    // Tapping.
    bool tap(const std::shared_ptr<platform::ui::View>& target);
    bool tap(const std::string& identifier);
    bool tapText(const std::string& text);
    // Why the view under identifier cannot be tapped now ("" when it can), without tapping or failing.
    std::string tapProblem(const std::string& identifier);
    bool tapRow(const std::shared_ptr<platform::ui::TableView>& table, platform::ui::IndexPath indexPath);
    // The row's cell, scrolled into view; nullptr with a failure when the table has no such row.
    std::shared_ptr<platform::ui::TableViewCell> shownCell(const std::shared_ptr<platform::ui::TableView>& table,
                                                           platform::ui::IndexPath indexPath);
    // Taps at point, in target's bounds coordinates, with the same checks as tap.
    bool tapAt(const std::shared_ptr<platform::ui::View>& target, platform::ui::Point point);
    // Holds a finger on target (at its centre, or at point in its bounds coordinates) for ms of World time,
    // then lifts it: long-press recognisers begin on the way, a short press is a tap.
    bool press(const std::shared_ptr<platform::ui::View>& target, int64_t ms,
               std::optional<platform::ui::Point> point = std::nullopt);
    // Swipes the row from right to left; answers whether it revealed actions (none is no failure).
    bool swipeRow(const std::shared_ptr<platform::ui::TableView>& table, platform::ui::IndexPath indexPath);
    bool tapTab(int index);
    bool tapBack();
    // Swipes from the left edge of the navigation stack; answers whether it popped (a refusal is no failure).
    bool swipeBack(const std::shared_ptr<platform::ui::NavigationController>& navigation);
    // Swipes the pages sideways: forward (right to left) to the next page, else back; answers whether a
    // page came (none that way is no failure).
    bool swipePage(const std::shared_ptr<platform::ui::PageViewController>& pages, bool forward = true);
    // Drags the content of the scroll view under identifier by dy points (positive: further down the list)
    // and lifts the finger without speed.
    bool scroll(const std::string& identifier, double dy);
    // Drags by dy and lifts at velocity points a second: the content decelerates on World time.
    bool fling(const std::string& identifier, double dy, double velocity);
    // Drags by dy and keeps the finger down until lift().
    bool holdDrag(const std::string& identifier, double dy);
    bool lift(const std::string& identifier, double velocity = 0);
    // Pulls the content down from where it is to past its top, far enough for a refresh control.
    bool pullToRefresh(const std::string& identifier);
    bool pinch(const std::string& identifier, double scale);
    // The ends of a scroll view's range: Start is its smallest offset (the top; item 0 of an inverted
    // list), End its largest.
    enum class ScrollEdge { Start, End };
    // Drags the content of the scroll view under identifier to the edge and lifts without speed.
    bool scrollToEdge(const std::string& identifier, ScrollEdge edge);
    // Drags the content distance points past the edge (a view that bounces follows) and keeps the finger
    // down until lift().
    bool pullPastEnd(const std::string& identifier, ScrollEdge edge, double distance);
    // Turns the Device and lays the screens out for it; answers whether the main window turned (its
    // delegate may refuse the orientation, which is no failure).
    bool turnDevice(platform::ui::Orientation orientation);

    // Typing, through the keyboard into whatever has the focus (taking it first with a tap on target when
    // target lacks it). Each character is one edit; "\n" is the return key.
    bool type(const std::string& identifier, const std::string& text);
    bool type(const std::shared_ptr<platform::ui::TextInput>& target, const std::string& text);
    // The whole text as one edit.
    bool paste(const std::string& identifier, const std::string& text);
    bool pressReturn(const std::string& identifier);
    bool deleteBackward(const std::string& identifier, int count = 1);

    // Rich text: taps the middle of the character at a UTF-16 index of the label's layout, which must be
    // highlighted; taps the first character of the address the text view shows as a link.
    bool tapHighlight(const std::shared_ptr<platform::ui::RichLabel>& label, size_t characterIndex);
    bool tapLink(const std::shared_ptr<platform::ui::TextView>& view, const std::string& address);
    // Changes the text size in the Device's settings, as a person does.
    void changeTextSize(platform::ui::TextSizeCategory category);

    // The keyboard, as a user can move it, and the kind of device.
    bool floatKeyboard(platform::ui::Rect frame);
    bool moveUndockedKeyboard(platform::ui::Rect frame);
    bool dockKeyboard();
    void connectHardwareKeyboard(bool connected);
    // Makes the Device a tablet (before the screens are built).
    void useTablet();

    // Alerts: the application alert when one shows, else an alert or sheet on top of the screens.
    std::shared_ptr<platform::ui::AlertController> alert();
    bool tapAlertButton(const std::string& title);
    // A tap beside the popover a sheet is on a tablet.
    bool tapOutsidePopover();

    // Stand-ins: the one on top of the screens, then the user's side.
    std::shared_ptr<platform::ui::ImagePickerController> imagePicker();
    bool pickImage(const platform::media::Image& image);
    // A movie the picker copied for the application, at path.
    bool pickMovie(const std::filesystem::path& path);
    bool cancelImagePicker();
    std::shared_ptr<platform::ui::CropViewController> cropScreen();
    bool crop();
    bool cancelCrop();
    std::shared_ptr<platform::ui::DocumentPickerViewController> documentPicker();
    // The picker's copy of file, or nothing (with a failure) when it refused it.
    std::optional<platform::ui::PickedDocument> pickDocument(const std::filesystem::path& file);
    bool cancelDocumentPicker();
    std::shared_ptr<platform::ui::MailComposeViewController> mailComposer();
    bool finishMail(platform::ui::MailComposeResult result);
    std::shared_ptr<platform::ui::PdfDocumentViewController> documentViewer();
    std::shared_ptr<platform::ui::PhotoViewerController> photoViewer();
    std::shared_ptr<platform::ui::PlayerViewController> player();

    // Pop-up menus: taps the item titled title of the menu that shows, or a place of its view beside it.
    bool tapMenuItem(const std::string& title);
    bool tapOutsideMenu();

    // The screen on top: the last one presented over the main window's root, or the root.
    std::shared_ptr<platform::ui::ViewController> topScreen();

    void drain();
    void advance(int64_t ms);

    std::string dump();
    // The screen as it stands, as a PNG a person can open.
    platform::OptionalError snapshot(const std::filesystem::path& path);
    // The screen as it stands as a picture; also written as <name>.png into the folder named by the
    // environment's TANDIVO_UI_PNGS, when set, for a person to look at.
    platform::media::Image picture(const std::string& name);

private:
    // The screen on top when it is a T, else nullptr with a failure naming what.
    template <class T>
    std::shared_ptr<T> top(const std::string& what) {
        auto found = std::dynamic_pointer_cast<T>(topScreen());
        if (!found) fail("no " + what + " shows\n" + dump());
        return found;
    }
    // The user cancels the T on top.
    template <class T>
    bool cancelTop(const std::string& what) {
        auto shown = top<T>(what);
        if (!shown) return false;
        onMain([&] { shown->userCancels(); });
        drain();
        return true;
    }
    bool pickMedia(const platform::ui::PickedMedia& media);
    std::shared_ptr<platform::ui::ScrollView> scrollView(const std::string& identifier);
    // Runs fn on the scroll view under identifier as the main queue, lays out and drains.
    bool withScrollView(const std::string& identifier, const std::function<void(platform::ui::ScrollView&)>& fn);
    std::shared_ptr<platform::ui::View> findOne(const std::function<bool(const platform::ui::View&)>& matches,
                                                const std::string& what);
    bool focus(const std::shared_ptr<platform::ui::TextInput>& target);
    std::shared_ptr<platform::ui::TextInput> input(const std::string& identifier);
    std::shared_ptr<platform::ui::TextInput> focused();
    void failKind(const std::string& identifier);
    bool fail(const std::string& message);

    TestWorld& world_;
    platform::Device& device_;
};

}  // namespace tandivo::test
