// The conversation screen's input side: the bar, the keyboard it rides on, and sending a text.
#include <cmath>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Messages_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "messaging_ui/MyConversationInput.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/device.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/table_view.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "posts/MyTD_Posts_Manager.h"
#include "shell/ConnectionAlert.h"
#include "shell/MainQueueHop.h"

namespace tandivo {

using platform::ui::Keyboard;
using platform::ui::Rect;
using platform::ui::Size;

namespace {

// Both tolerances come from MyConversationInput, so the screen and the bar agree on which size
// differences and durations count as nothing.
constexpr double kSizeEpsilon = MyConversationInput::kSizeEpsilon;
constexpr double kDurationEpsilon = MyConversationInput::kDurationEpsilon;
constexpr double kDefaultKeyboardSeconds = 0.3;

// A value that is not an object, such as the null json the keyboard handlers fall back on, gives
// an empty rectangle, which keyboardHeightOver counts as no keyboard. A missing member counts as
// 0.
Rect frameOf(const nlohmann::json& value) {
    if (!value.is_object()) return {};
    return {value.value("x", 0.0), value.value("y", 0.0), value.value("width", 0.0), value.value("height", 0.0)};
}

}  // namespace

// The text stays in the field until the send has succeeded, so after an error it can be sent again
// without retyping. Without a messages manager nothing is sent and the field is left as it is.
void MyConversationChatViewController::inputTextPanel(MyConversationInput& bar, const std::string& text) {
    const auto messages = MyTandivo::dataManager().messagesManager();
    if (!messages) return;
    // The bar and the screen may be gone when the answer comes, so both are held weakly and looked
    // up separately: the field can be cleared even if the screen no longer exists.
    const auto weakBar = std::weak_ptr<MyConversationInput>(
        std::static_pointer_cast<MyConversationInput>(bar.shared_from_this()));
    const auto weak = weakSelf();
    messages->sendMessageText(
        text, conversationId_,
        [weakBar, weak, hop = MainQueueHop()](const std::optional<MyTD_Message>&,
                                              const std::optional<platform::Error>& error) {
            // The error is copied into the inner function because the reference is good only
            // during the outer callback, while hop may run its function later.
            hop([weakBar, weak, error] {
                if (error) {
                    showConnectionAlert();
                    platform::systemLog(platform::format("MESSAGE NOT SENT - ERROR: %@", {error->description}));
                    return;
                }
                if (auto shown = weakBar.lock()) shown->clearInputField();
                platform::systemLog("MESSAGE SENT - SUCCESS");
                if (auto screen = weak.lock()) screen->setFavorite();
            });
        });
}

// Marks the conversation's post as a favourite once the user has written or attached something. It
// does nothing without a conversation record or a postId, when the post is already marked, or when
// isCreatorByPostId says the user made it, so calling it after every message is harmless.
void MyConversationChatViewController::setFavorite() {
    const std::optional<std::string> postId = conversation_ ? conversation_->details.postId : std::nullopt;
    if (MyUtils::isStringEmptyOrNull(postId)) return;
    const auto posts = MyTandivo::dataManager().postsManager();
    if (!posts || posts->isFavorite(*postId) || posts->isCreatorByPostId(*postId)) return;
    // A failed mark only means the discussion is left on the way back, as before the text was written.
    posts->setFavorite(*postId, [](const std::optional<platform::Error>&) {});
}

// Builds the bar once; a second call returns at the first line. The three views it uses must exist
// by then. The bar takes its first frame from containerInput_ but is added to containerAll_,
// because later frames are computed from the size of containerAll_.
void MyConversationChatViewController::setupInputPanel() {
    if (inputPanel_) return;
    inputPanel_ = MyConversationInput::create(containerInput_->frame());
    // The screen owns the bar through inputPanel_, so the bar's way back is weak; a strong one
    // would keep both alive for good.
    inputPanel_->conversationViewController = weakSelf();
    containerAll_->addSubview(inputPanel_);
    const auto weak = weakSelf();
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>([weak] {
        if (auto screen = weak.lock()) screen->viewTapped();
    });
    // The rows still take the tap.
    tap->setCancelsTouchesInView(false);
    tableView_->addGestureRecognizer(tap);
}

void MyConversationChatViewController::viewTapped() {
    if (inputPanel_) inputPanel_->endEditing();
}

void MyConversationChatViewController::registerKeyboardNotifications() {
    auto& center = platform::NotificationCenter::current();
    const auto weak = weakSelf();
    // The returned observers are kept in members so that unregisterKeyboardNotifications can drop
    // them. The callbacks hold the screen weakly, so being registered does not keep it alive.
    observerKeyboardWillChangeFrame_ =
        center.addObserver(Keyboard::kWillChangeFrame, [weak](const platform::Notification& note) {
            if (auto screen = weak.lock()) screen->keyboardWillChangeFrame(note);
        });
    observerKeyboardDidChangeFrame_ =
        center.addObserver(Keyboard::kDidChangeFrame, [weak](const platform::Notification& note) {
            if (auto screen = weak.lock()) screen->keyboardDidChangeFrame(note);
        });
}

void MyConversationChatViewController::unregisterKeyboardNotifications() {
    observerKeyboardWillChangeFrame_.reset();
    observerKeyboardDidChangeFrame_.reset();
}

namespace {

// The keyboard's height over an area of height areaHeight, from its end frame in the area's coordinates:
// one that ends above the area's bottom (floating, undocked) covers nothing.
double keyboardHeightOver(double areaHeight, Rect keyboard) {
    if (keyboard.width() <= kSizeEpsilon || keyboard.height() <= kSizeEpsilon) return 0;
    // The covered part runs from the keyboard's top to the area's bottom: in an area 800 high, a
    // keyboard from 500 to 800 covers 300.
    const double raw = areaHeight - keyboard.minY();
    // A keyboard starting below the area gives a negative value and covers nothing. One from 300
    // to 600 in an area of 800 ends above the bottom and also gives 0, although raw would be 500.
    if (raw < 0 || keyboard.maxY() < areaHeight - kSizeEpsilon) return 0;
    return raw;
}

}  // namespace

void MyConversationChatViewController::keyboardWillChangeFrame(const platform::Notification& notification) {
    if (!tableView_ || !containerAll_) return;
    const Rect area = containerAll_->frame();
    const nlohmann::json& info = *notification.userInfo;
    // The notification carries milliseconds, while the bar and the table take seconds: 250 becomes
    // 0.25.
    const double duration = info.contains(Keyboard::kDurationKey)
                                ? info[Keyboard::kDurationKey].get<double>() / 1000
                                : kDefaultKeyboardSeconds;
    const int curve = info.value(Keyboard::kCurveKey, 0);
    Rect keyboard = frameOf(info.value(Keyboard::kFrameEndKey, nlohmann::json()));
    // The end frame comes in window coordinates, and only its origin needs converting before it is
    // compared with the height of the area.
    keyboard.origin = containerAll_->convertFromWindow(keyboard.origin);
    const double height = keyboardHeightOver(area.height(), keyboard);
    // A frame change that leaves the covered height as it was must not move the table, since
    // adjusting it would also stop a scroll under way.
    if (std::abs(height - keyboardHeight_) <= kSizeEpsilon) return;
    keyboardHeight_ = height;
    // Mid-rotation the table is narrower than the area: the height is kept for the next placement.
    if (std::abs(tableView_->frame().width() - area.width()) > kSizeEpsilon) return;
    const Size size = containerAll_->bounds().size;
    // Bar and table get the same height, duration and curve, so they move together.
    if (inputPanel_) inputPanel_->adjustForSize(size, height, duration, curve);
    adjustCollectionViewForSize(size, height, 0, false, duration, curve);
}

// Handles the moves that carry no duration; those with one are left to keyboardWillChangeFrame. An
// undocked keyboard gives height 0 here, which brings the bar back to the bottom of the area.
void MyConversationChatViewController::keyboardDidChangeFrame(const platform::Notification& notification) {
    const nlohmann::json& info = *notification.userInfo;
    // Only an undocked or split keyboard on a tablet moves without an animation.
    if (!platform::ui::Application::current().screen().tablet || info.contains(Keyboard::kDurationKey)) return;
    if (!tableView_ || !containerAll_) return;
    Rect keyboard = frameOf(info.value(Keyboard::kFrameEndKey, nlohmann::json()));
    keyboard.origin = containerAll_->convertFromWindow(keyboard.origin);
    keyboardHeight_ = keyboardHeightOver(containerAll_->frame().height(), keyboard);
    const int curve = info.value(Keyboard::kCurveKey, 0);
    const Size size = containerAll_->bounds().size;
    if (inputPanel_) inputPanel_->adjustForSize(size, keyboardHeight_, kDefaultKeyboardSeconds, curve);
    adjustCollectionViewForSize(size, keyboardHeight_, 0, false, kDefaultKeyboardSeconds, curve);
}

void MyConversationChatViewController::inputPanel(MyConversationInput& bar, double height, double duration,
                                                  int animationCurve) {
    // Only the growth beyond the base height is added to the table's inset: a bar 20 taller than
    // kBaseHeight adds 20, and one at or below it adds 0.
    const double grown = height - MyConversationInput::kBaseHeight;
    adjustCollectionViewForSize(bar.bounds().size, keyboardHeight_, grown > 0 ? grown : 0, false, duration,
                                animationCurve);
}

// Gives the table a bottom inset for the keyboard and the bar's growth, and shifts its offset by
// the same change so the rows in view stay above the bar. The size argument is ignored; the
// visible height is taken from the table itself.
void MyConversationChatViewController::adjustCollectionViewForSize(Size, double keyboardHeight,
                                                                   double inputContainerHeight, bool scrollToBottom,
                                                                   double duration, int animationCurve) {
    // This has to come before the offset is read below, or a running scroll could carry the table
    // away from the computed target.
    stopScrollIfNeeded();
    const double contentHeight = tableView_->contentSize().height;
    const platform::ui::EdgeInsets insets = tableView_->contentInset();
    const platform::ui::Point offset = tableView_->contentOffset();
    const double viewHeight = tableView_->bounds().height();
    const double bottom = keyboardHeight + inputContainerHeight;
    platform::ui::Point target;
    if (scrollToBottom) {
        // The end of the content meets the top of the inset: content 2000, view 600 and bottom 300
        // give 1700.
        target = {0, bottom + contentHeight - viewHeight};
    } else {
        // The offset moves by the change of the inset, but not past the end of the content nor
        // above its top. With content 2000, view 600 and offset 1400, an inset going from 0 to 300
        // gives 1700. With content of only 200 at offset 0 the end limit is -100, and the top
        // limit brings it back to 0.
        target = {offset.x, std::max(std::min(bottom - insets.bottom + offset.y, bottom + contentHeight - viewHeight),
                                     -insets.top)};
    }
    const auto apply = [&] {
        // The inset is set first, so that the target offset already lies within the range the
        // table can scroll. The comparison after it reads the offset afresh, in case the new inset
        // has moved it.
        tableView_->setContentInset({insets.top, insets.left, bottom, insets.right});
        if (!(target == tableView_->contentOffset())) tableView_->setContentOffset(target);
    };
    if (duration > kDurationEpsilon) {
        platform::ui::Animation::animate(static_cast<int64_t>(std::llround(duration * 1000)), animationCurve, apply);
    } else {
        apply();
    }
}

void MyConversationChatViewController::stopScrollIfNeeded() {
    // Setting the offset to its present value ends a drag or a glide where it stands, without
    // moving the rows.
    if (tableView_->tracking() || tableView_->dragging() || tableView_->decelerating()) {
        tableView_->setContentOffset(tableView_->contentOffset());
    }
}

}  // namespace tandivo
