#pragma once
// Members A, B and C with the engine started on their Devices, and A's conversation with B shown in the
// message table, embedded in a stand-in of the conversation screen (A's id as the sender, the keyboard
// recogniser's installs recorded, the handler's events reloading the table) on a navigation stack of A's
// window; a robot on A's Device, messages made or placed with chosen dates and statuses, pictures as
// message files, and touches on the characters of a message label.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_engine/ChatConversationHandler.h"
#include "chat_engine/ChatImageUtil.h"
#include "chat_engine_ui/ChatMessagesTVC.h"
#include "chat_engine_ui/ChatMessagesTableHost.h"
#include "chat_engine_ui/ChatMessagesVC.h"
#include "chat_engine_ui/ChatMiniBrowserVC.h"
#include "chat_engine_ui/ChatStoryboard.h"
#include "platform/foundation/calendar.h"
#include "platform/media/image.h"
#include "platform/ui/application.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scene_catalog.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "tests/support/chat_engine_fixture.h"
#include "tests/support/ui/ui_robot.h"

namespace tandivo::chat::test {

// Noon of the day days before today (after, when negative) on the current Device's clock and calendar:
// far from midnight, so a few hours either way stay on that day.
inline int64_t noonOf(int days) {
    constexpr int64_t kHour = 60LL * 60 * 1000;
    const int64_t today = platform::Calendar::current().startOfDay(platform::Device::current().nowMs());
    return today + 12 * kHour - days * 24 * kHour;
}

// Holds the message table as the conversation screen will: embedded, told the sender and the handler,
// reloading on the handler's events.
class StandInMessagesHost : public platform::ui::ViewController, public ChatMessagesTableHost {
public:
    StandInMessagesHost(std::string senderId, std::shared_ptr<ChatConversationHandler> handler)
        : senderId_(std::move(senderId)), handler_(std::move(handler)) {}
    ~StandInMessagesHost() override {
        for (auto handle : handles_) handler_->removeObserverWithHandle(handle);
    }

    std::string senderId() const override { return senderId_; }
    void dismissKeyboardFromTableView(bool install) override { keyboardRecognizerInstalls.push_back(install); }

    std::vector<bool> keyboardRecognizerInstalls;
    std::shared_ptr<ChatMessagesTVC> table;

protected:
    void viewDidLoad() override {
        table = std::dynamic_pointer_cast<ChatMessagesTVC>(ChatStoryboard::catalog()->instantiate(ChatStoryboard::kMessagesScene));
        addChild(table);
        view()->addSubview(table->view());
        table->setVc(std::static_pointer_cast<StandInMessagesHost>(shared_from_this()));
        table->setConversationHandler(handler_);
        const std::weak_ptr<ChatMessagesTVC> weak = table;
        for (int event : {ChatConversationHandler::kEventMessageAdded, ChatConversationHandler::kEventMessageChanged}) {
            handles_.push_back(handler_->observeEvent(event, [weak](const ChatMessage&) {
                if (auto shown = weak.lock()) shown->reloadDataTableView();
            }));
        }
    }
    void viewDidLayoutSubviews() override { table->view()->setFrame(view()->bounds()); }

private:
    std::string senderId_;
    std::shared_ptr<ChatConversationHandler> handler_;
    std::vector<ChatObserverRegistry<ChatMessage>::Handle> handles_;
};

// "" when shown is icon's shape in white: the same coverage at every pixel, white wherever it covers.
inline std::string chatTableMarkProblem(const platform::media::Image& shown, const platform::media::Image& icon) {
    if (shown.width() != icon.width() || shown.height() != icon.height()) return "another size";
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const auto pixel = shown.pixel(x, y);
            if (pixel.a != icon.pixel(x, y).a) return "another shape at " + std::to_string(x) + "," + std::to_string(y);
            if (pixel.a > 0 && (pixel.r != 255 || pixel.g != 255 || pixel.b != 255)) {
                return "not white at " + std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return "";
}

class ChatUiFixture : public ChatSessionFixture {
protected:
    static constexpr int64_t kHourMs = 60LL * 60 * 1000;
    static constexpr int64_t kDayMs = 24 * kHourMs;
    platform::Device& c = world.device("C");
    tandivo::test::UiRobot robot{world, a};
    std::shared_ptr<ChatConversationHandler> handlerAB;
    std::shared_ptr<StandInMessagesHost> host;
    std::shared_ptr<platform::ui::NavigationController> navigation;

    void SetUp() override {
        ChatSessionFixture::SetUp();
        // The members are each other's contacts, so group screens can name them.
        for (const auto& [id, first] : {std::pair{"A", "Ada"}, std::pair{"B", "Bruno"}, std::pair{"C", "Carla"}}) {
            const std::string uid = id;
            ChatFixture::place("apps/chat/contacts/" + uid,
                               nlohmann::json{{"uid", uid}, {"firstname", first}, {"lastname", uid + "son"},
                                              {"email", uid + "@example.test"}, {"imageurl", ""}, {"timestamp", 1}});
        }
        startSession(c, "C");
        for (auto [device, id] : {std::pair{&a, "A"}, std::pair{&b, "B"}, std::pair{&c, "C"}}) {
            pinLocale(*device, "en-GB", "Europe/Rome");
            startEngine(*device, id);
        }
        handlerAB = handlerOn(a, "B");
        connect(a, handlerAB);
    }

    // The conversation screen on device, configured by configure, as the first screen of its navigation
    // scene installed as the window's root (or presented modally over a plain root screen).
    std::shared_ptr<ChatMessagesVC> openConversation(platform::Device& device,
                                                     const std::function<void(ChatMessagesVC&)>& configure,
                                                     bool modal = false) {
        std::shared_ptr<ChatMessagesVC> screen;
        std::shared_ptr<platform::ui::NavigationController> navigationScene;
        onMain(device, [&] {
            navigationScene = std::dynamic_pointer_cast<platform::ui::NavigationController>(
                ChatStoryboard::catalog()->instantiate(ChatStoryboard::kConversationNavigationScene));
            screen = std::dynamic_pointer_cast<ChatMessagesVC>(navigationScene->topViewController());
            configure(*screen);
            screen->isModal = modal;
            platform::ui::Application::current().mainWindow()->setRootViewController(
                modal ? platform::ui::ViewController::create<platform::ui::ViewController>()
                      : std::static_pointer_cast<platform::ui::ViewController>(navigationScene));
        });
        world.drain();
        if (modal) {
            onMain(device, [&] {
                platform::ui::Application::current().mainWindow()->rootViewController()->present(navigationScene, false);
            });
            world.drain();
        }
        return screen;
    }

    // The group as device's engine holds it.
    std::optional<ChatGroup> groupOn(platform::Device& device, const std::string& groupId) {
        std::optional<ChatGroup> group;
        onMain(device, [&] { group = ChatManager::getInstance()->groupById(groupId); });
        return group;
    }

    // A's conversation with B in the table, on screen.
    std::shared_ptr<ChatMessagesTVC> showTable() {
        onMain([&] {
            host = platform::ui::ViewController::create<StandInMessagesHost>("A", handlerAB);
            navigation = platform::ui::ViewController::create<platform::ui::NavigationController>(host);
            platform::ui::Application::current().mainWindow()->setRootViewController(navigation);
        });
        robot.drain();
        return host->table;
    }
    std::shared_ptr<platform::ui::TableView> tableView() { return host->table->tableView(); }

    // A message of the conversation between A and B as the store keeps it.
    static ChatMessage message(const std::string& id, const std::string& sender, const std::string& text,
                               int64_t date, int32_t status = ChatMessage::kStatusSent,
                               const char* type = ChatMessage::kTypeText) {
        ChatMessage made;
        made.messageId = id;
        made.sender = sender;
        made.senderFullname = sender + " Name";
        made.recipient = sender == "A" ? "B" : "A";
        made.recipientFullName = sender == "A" ? "B Name" : "A Name";
        made.channel_type = ChatMessage::kChannelDirect;
        made.lang = "en";
        made.text = text;
        made.date = date;
        made.status = status;
        made.mtype = type;
        made.setConversationId("B");
        return made;
    }

    // Adds messages to A's handler (in date order, stored too) and reloads the table.
    void place(const std::vector<ChatMessage>& messages) {
        onMain([&] {
            for (const auto& each : messages) handlerAB->insertMessageIfNotExists(each);
            if (host) host->table->reloadDataTableView();
        });
        robot.drain();
    }

    // B's messages of 10 and 3 days ago and of yesterday (B's name only spaces), an information row with
    // a link, and A's own of today at 0, 5, 100, 250 ("call me later") and -100, rows 0 to 8.
    void placeDaysAndTicks() {
        ChatMessage blank = message("m3", "B", "yesterday, no name", noon(1));
        blank.senderFullname = "   ";
        place({message("m1", "B", "ten days ago", noon(10)), message("m2", "B", "three days ago", noon(3)), blank,
               message("m4", "A", "B was added, see https://info.example", noon(1) + kHourMs, ChatMessage::kStatusSent,
                       ChatMessage::kTypeInfo),
               message("m5", "A", "sending", noon(0), ChatMessage::kStatusSending),
               message("m6", "A", "uploading", noon(0) + 1, ChatMessage::kStatusUploading),
               message("m7", "A", "sent", noon(0) + 2, ChatMessage::kStatusSent),
               message("m8", "A", "call me later", noon(0) + 3, ChatMessage::kStatusReturnReceipt),
               message("m9", "A", "failed", noon(0) + 4, ChatMessage::kStatusFailed)});
    }

    int64_t now() {
        int64_t ms = 0;
        onMain([&] { ms = platform::Device::current().nowMs(); });
        return ms;
    }

    // The row of the first message in A's handler with that text (-1 when none).
    int rowOfText(const std::string& text) {
        int row = -1;
        onMain([&] {
            const auto& held = handlerAB->messages();
            for (size_t i = 0; i < held.size() && row < 0; ++i) {
                if (held[i].text == text) row = static_cast<int>(i);
            }
        });
        return row;
    }

    // The cell showing row, scrolled into view.
    template <class Cell>
    std::shared_ptr<Cell> cellAt(int row) {
        std::shared_ptr<Cell> cell;
        onMain([&] {
            tableView()->scrollToRow({0, row}, platform::ui::TableView::ScrollPosition::Middle, false);
            cell = std::dynamic_pointer_cast<Cell>(tableView()->cellForRow({0, row}));
        });
        robot.drain();
        return cell;
    }

    int64_t noon(int days) {
        int64_t ms = 0;
        onMain([&] { ms = noonOf(days); });
        return ms;
    }

    // The background of label's text at index, or none.
    static std::optional<platform::ui::Color> backgroundAt(const platform::ui::Label& label, size_t index) {
        return label.attributedText() ? label.attributedText()->backgroundColorAt(index) : std::nullopt;
    }

    // Taps (or presses for ms) the character at index of label.
    bool touchCharacter(const std::shared_ptr<platform::ui::Label>& label, size_t index, int64_t pressMs = 0) {
        const auto point = pointOfCharacter(*label, index);
        if (!point) {
            ADD_FAILURE() << "no character " << index << " shows";
            return false;
        }
        return pressMs > 0 ? robot.press(label, pressMs, point) : robot.tapAt(label, *point);
    }

    std::shared_ptr<ChatMiniBrowserVC> presentedBrowser() {
        auto nav = std::dynamic_pointer_cast<platform::ui::NavigationController>(navigation->presentedViewController());
        return nav ? std::dynamic_pointer_cast<ChatMiniBrowserVC>(nav->topViewController()) : nullptr;
    }

    // An image message of B with a picture of width × height.
    ChatMessage pictureOfB(const std::string& id, int64_t width, int64_t height, std::optional<std::string> src = {}) {
        ChatMessage picture = message(id, "B", "Image: " + src.value_or(""), noon(0), ChatMessage::kStatusSent,
                                      ChatMessage::kTypeImage);
        picture.metadata = ChatMessageMetadata{width, height, src};
        return picture;
    }

    // Writes the picture as the message's file in A's media folder.
    void writeFile(const ChatMessage& picture, const platform::media::Image& image) {
        onMain([&] {
            auto folder = picture.mediaFolderPath();
            ASSERT_TRUE(folder.ok());
            ASSERT_FALSE(ChatImageUtil::writeImageAsPNG(image, picture.imageFilename(), *folder.value));
        });
    }

    // The middle of the character at a UTF-16 index of label, in its bounds coordinates.
    std::optional<platform::ui::Point> pointOfCharacter(const platform::ui::Label& label, size_t index) {
        std::optional<platform::ui::Point> point;
        onMain([&] {
            const platform::ui::TextLayout layout = label.textLayout();
            double top = 0;
            for (const auto& line : layout.lines) {
                for (const auto& glyph : line.glyphs) {
                    if (glyph.index == index) point = platform::ui::Point{glyph.x + glyph.advance / 2, top + line.height / 2};
                }
                top += line.height;
            }
        });
        return point;
    }
};

}  // namespace tandivo::chat::test
