#pragma once
// The conversation screen: one direct conversation or one group's. It takes the conversation's handler
// from the engine, connects it, follows its events (added messages drawn at once and again 0.5 s later,
// changed ones at once) through the embedded message table, and keeps around it the title (name, the
// connection look that follows the link while the screen shows, presence or member names), the write bar,
// the unread badge, the image road (picker, preview, upload) and the group checks. The scene "ChatMessagesVC"; its opener sets the configuration
// before the view loads. Every observation ends when the screen leaves its stack, when its modal is
// dismissed, and in its destructor; callbacks hold it weakly. Main queue only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "chat_engine/ChatGroup.h"
#include "chat_engine/ChatMessage.h"
#include "chat_engine/ChatObserverRegistry.h"
#include "chat_engine/ChatUser.h"
#include "chat_engine_ui/ChatMessagesTableHost.h"
#include "platform/runtime/subscription.h"
#include "platform/ui/back_swipe_delegate.h"
#include "platform/ui/image_picker_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform {
class Device;
}
namespace platform::ui {
class Button;
class ImagePickerController;
class SystemSound;
class Label;
class TapGestureRecognizer;
class TextField;
class Timer;
}  // namespace platform::ui

namespace tandivo::chat {

class ChatConnectionStatusHandler;
class ChatConversationHandler;
class ChatConversationsHandler;
class ChatGroupsHandler;
class ChatGroupsSubscriber;
class ChatPresenceHandler;
class ChatMessagesTVC;
class ChatStatusTitle;

class ChatMessagesVC : public platform::ui::ViewController,
                       public ChatMessagesTableHost,
                       public platform::ui::ImagePickerDelegate,
                       public platform::ui::BackSwipeDelegate {
public:
    static constexpr const char* kSegueImagePreview = "imagePreview";
    static constexpr const char* kSegueGroupInfo = "GroupInfo";
    static constexpr const char* kSegueEmbedMessages = "embedMessages";
    static constexpr int64_t kRenderThrottleMs = 500;
    static constexpr float kPickedImageSide = 1200;
    static constexpr double kWriteBoxHeight = 44;

    ~ChatMessagesVC() override;

    // Configuration, set before the view loads.
    std::optional<ChatUser> recipient;
    std::optional<ChatGroup> group;
    std::optional<std::string> textToSendAsChatOpens;
    std::optional<nlohmann::json> attributesToSendAsChatOpens;
    bool isModal = false;
    std::function<void()> dismissModalCallback;
    int unread_count = 0;

    // ChatMessagesTableHost.
    std::string senderId() const override { return senderId_; }
    void dismissKeyboardFromTableView(bool install) override;

    void updateUnreadMessagesCount();
    // Told by the groups handler (any queue).
    void groupAddedOrChanged(const ChatGroup& changed);

    void sendAction();
    void addContentAction();
    void sendMessage(const std::string& text, const std::optional<nlohmann::json>& attributes = std::nullopt);
    void sendImage(const platform::media::Image& image);
    void sendDropboxMessage(const std::string& name, const std::string& link, const std::string& size,
                            const std::string& iconURL, const std::map<std::string, std::string>& thumbs);
    void hideBottomView(bool hide);
    void setTitle(const std::string& title);
    void setSubTitle(const std::string& subtitle);
    void goToProfile();
    void cancelAction();
    // Plays the bundle's "inline.caf"; nothing here calls it.
    void playSound();
    // Styling offered to hosts; nothing here calls them: rounded corners (15, or radius) without clipping
    // or border, the round one with a grey border colour.
    static void customRoundImage(platform::ui::View& view);
    static void customcornerRadius(platform::ui::View& view, double cornerRadius);

    void didFinishPicking(platform::ui::ImagePickerController& picker, const platform::ui::PickedMedia& picked) override;
    // The back swipe is off on this screen.
    bool backSwipeShouldBegin(platform::ui::NavigationController&) override { return false; }

    // What the screen shows, for its callers and tests.
    std::shared_ptr<ChatConversationHandler> conversationHandler() const { return conversationHandler_; }
    std::shared_ptr<ChatMessagesTVC> containerTVC() const { return containerTVC_; }
    std::shared_ptr<ChatStatusTitle> titleView() const { return titleView_; }
    std::shared_ptr<platform::ui::TextField> messageTextField() const { return messageTextField_; }
    std::shared_ptr<platform::ui::Button> sendButton() const { return sendButton_; }
    std::shared_ptr<platform::ui::View> bottomView() const { return bottomView_; }
    std::shared_ptr<platform::ui::Label> unreadLabel() const { return unreadLabel_; }
    // Whether the screen still observes the handler's messages or the link.
    bool observing() const { return !observations_.handles.empty() || !observations_.connectionHandles.empty(); }
    int renders() const { return renders_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void prepareForSegue(const platform::ui::Segue& segue, const std::any& sender) override;

private:
    std::weak_ptr<ChatMessagesVC> weakSelf();
    void buildViews();
    void setupForDirectMessageMode();
    void setupForGroupMode();
    void setupConnectionStatus();
    void showConnected(bool connected);
    // The other user's presence as the subtitle, once the link is up; while it is down the subtitle keeps
    // saying so, whatever presence the phone still knows.
    void showPresence();
    void initConversationHandler();
    // The engine's list handler told the conversation is on screen (read as it opens, and what arrives
    // meanwhile read at once, whichever road opened it), or that it no longer is: it follows what the
    // member sees, from each appearance of the screen to its disappearance.
    void showAsOpen(bool open);
    void subscribeForMessages();
    void unsubscribe();
    void sendTextAsChatOpens();
    bool imInGroup() const;
    void showGroupMembers();
    void groupConfigurationChanged(const ChatGroup& changed);
    void messageReceived();
    void endNewMessageTimer();
    void renderMessages();
    void presentPicker(bool camera);
    // The keyboard's notices: the write bar rides on its top edge.
    void keyboardMoved(const nlohmann::json& userInfo, bool showing);
    // Ends every observation (handler, group, presence, timer); safe to call again.
    void stopObserving();

    // What the screen observes, ended together on its Device's main queue.
    struct Observations {
        std::shared_ptr<ChatConversationHandler> handler;
        std::vector<ChatObserverRegistry<ChatMessage>::Handle> handles;
        std::weak_ptr<ChatGroupsHandler> groupsHandler;
        std::shared_ptr<ChatGroupsSubscriber> groupsSubscriber;
        std::weak_ptr<ChatPresenceHandler> presenceHandler;
        std::vector<uint64_t> presenceFollows;
        std::weak_ptr<ChatConnectionStatusHandler> connection;
        std::vector<uint64_t> connectionHandles;
        std::shared_ptr<platform::ui::Timer> timer;
        // The list's handler, told the screen shows while shown is not 0.
        std::weak_ptr<ChatConversationsHandler> list;
        uint64_t shown = 0;
        void removeHandles();
        void hide();
        void end();
    };

    // The Device the screen lives on, to leave its observations as that Device when released outside it.
    std::weak_ptr<platform::Device> device_;
    ChatUser me_;
    std::string senderId_;
    std::shared_ptr<ChatConversationHandler> conversationHandler_;
    Observations observations_;
    bool linkUp_ = false;
    bool online_ = false;
    std::optional<int64_t> lastOnline_;
    bool messagesArriving_ = false;
    double keyboardHeight_ = 0;
    std::vector<platform::Subscription> keyboardObservers_;
    std::shared_ptr<platform::ui::SystemSound> sound_;
    int renders_ = 0;
    std::optional<platform::media::Image> scaledImage_;

    std::shared_ptr<ChatStatusTitle> titleView_;
    std::shared_ptr<platform::ui::View> bottomView_;
    std::shared_ptr<platform::ui::TextField> messageTextField_;
    std::shared_ptr<platform::ui::Button> sendButton_;
    std::shared_ptr<platform::ui::Button> attachButton_;
    std::shared_ptr<platform::ui::Label> unreadLabel_;
    std::shared_ptr<platform::ui::TapGestureRecognizer> tapToDismissKB_;
    std::shared_ptr<ChatMessagesTVC> containerTVC_;
    std::shared_ptr<platform::ui::ImagePickerController> imagePickerController_;
    std::shared_ptr<platform::ui::ImagePickerController> photoLibraryController_;
};

}  // namespace tandivo::chat
