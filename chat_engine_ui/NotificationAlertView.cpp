#include "chat_engine_ui/NotificationAlertView.h"

#include "chat_engine_ui/ChatUIManager.h"
#include "chat_engine_ui/NotificationAlertMotion.h"
#include "platform/foundation/log.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/system_sound.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/window.h"

namespace tandivo::chat {
namespace {

constexpr double kPicture = 44;
constexpr double kClose = 44;

}  // namespace

NotificationAlertView::NotificationAlertView()
    : userImage(std::make_shared<platform::ui::ImageView>()),
      senderLabel(std::make_shared<platform::ui::Label>()),
      messageLabel(std::make_shared<platform::ui::Label>()),
      closeButton(std::make_shared<platform::ui::Button>("×")) {
    setIdentifier("notificationAlert");
    setBackgroundColor(platform::ui::Color{0.12, 0.12, 0.14, 0.94});
    userImage->setIdentifier("notificationImage");
    userImage->setCornerRadius(kPicture / 2);
    userImage->setClipsToBounds(true);
    senderLabel->setIdentifier("notificationSender");
    senderLabel->setFont(platform::ui::Font::boldSystem(15));
    senderLabel->setTextColor(platform::ui::Color::white());
    messageLabel->setIdentifier("notificationMessage");
    messageLabel->setFont(platform::ui::Font::system(14));
    messageLabel->setTextColor(platform::ui::Color::lightGray());
    closeButton->setIdentifier("notificationClose");
    closeButton->setFont(platform::ui::Font::system(22));
    closeButton->setTitleColor(platform::ui::Color::white());
    for (const auto& part : std::initializer_list<std::shared_ptr<platform::ui::View>>{userImage, senderLabel, messageLabel, closeButton}) {
        addSubview(part);
    }
}

NotificationAlertView::~NotificationAlertView() = default;

std::shared_ptr<platform::ui::Window> NotificationAlertView::initViewWithHeight(double height) {
    platform::systemLog("NotificationAlertVC loaded.");
    auto& application = platform::ui::Application::current();
    const double width = application.mainWindow()->bounds().width();
    const std::weak_ptr<NotificationAlertView> weak = std::static_pointer_cast<NotificationAlertView>(shared_from_this());
    addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>([weak] {
        if (auto self = weak.lock()) self->handleSingleTap();
    }));
    closeButton->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->closeAction();
    });
    auto window = application.makeOwnWindow({0, -height, width, height}, platform::ui::Window::kLevelStatusBar + 1);
    setFrame({0, 0, width, height});
    window->addSubview(shared_from_this());
    myWindow = window;
    const std::weak_ptr<platform::ui::Window> weakWindow = window;
    const auto place = [weakWindow](double y) {
        if (auto shown = weakWindow.lock()) {
            auto frame = shown->frame();
            shown->setFrame({frame.minX(), y, frame.width(), frame.height()});
        }
    };
    motion_ = std::make_unique<NotificationAlertMotion>(
        height, place,
        [weakWindow] {
            if (auto shown = weakWindow.lock()) shown->setHidden(false);
        },
        [weak] {
            if (auto self = weak.lock()) self->animateClose();
        });
    return window;
}

void NotificationAlertView::show(const std::string& message, const std::optional<platform::media::Image>& image,
                                 const std::string& senderId, const std::string& title) {
    messageLabel->setText(message);
    senderLabel->setText(title);
    userImage->setImage(image);
    sender = senderId;
    animateShow();
}

void NotificationAlertView::animateShow() {
    if (motion_) motion_->slideIn();
}

void NotificationAlertView::animateClose() {
    if (motion_) motion_->slideOut();
}

void NotificationAlertView::closeAction() {
    platform::systemLog("Closing alert");
    animateClose();
}

void NotificationAlertView::handleSingleTap() {
    platform::systemLog("View tapped!! Moving to conversation tab.");
    animateClose();
    ChatUIManager::selectChatTab();
}

void NotificationAlertView::playSound() {
    if (!sound_) {
        auto made = platform::ui::SystemSound::create(platform::StringTables::resourcesFolder() / kSoundFile);
        if (!made.ok()) {
            platform::systemLog(made.error->text());
            return;
        }
        sound_ = *made.value;
    }
    sound_->play();
}

void NotificationAlertView::layoutSubviews() {
    const platform::ui::Rect bounds = this->bounds();
    const double textLeft = 12 + kPicture + 10;
    const double textWidth = std::max(0.0, bounds.width() - textLeft - kClose);
    userImage->setFrame({12, (bounds.height() - kPicture) / 2, kPicture, kPicture});
    senderLabel->setFrame({textLeft, 8, textWidth, 22});
    messageLabel->setFrame({textLeft, 30, textWidth, 22});
    closeButton->setFrame({bounds.width() - kClose, (bounds.height() - kClose) / 2, kClose, kClose});
}

}  // namespace tandivo::chat
