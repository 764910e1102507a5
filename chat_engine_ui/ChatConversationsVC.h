#pragma once
// The signed-in user's active conversations, newest first: a menu row (new group, groups; visible in
// groups mode only) over one row per conversation, unread ones in bold, or a placeholder when there are
// none. A tap opens the conversation ("CHAT_SEGUE"), a swipe marks it read or unread or archives it, the
// bar opens the contact picker and the archived list, the title shows the engine's connection. While it
// is not on screen it raises the new-message banner. The first screen of "ChatNavigationController".
// It builds itself for the signed-in user whenever it appears and the user or the engine's list handler
// changed; it holds that handler weakly, so a stopped session leaves it nothing to show. Its observers
// hold it weakly and end when it leaves its stack, before a rebuild and in its destructor. Main queue
// only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "chat_engine/ChatConversation.h"
#include "chat_engine/ChatGroup.h"
#include "chat_engine/ChatUser.h"
#include "chat_engine_ui/ChatConversationSelection.h"
#include "platform/ui/color.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform {
class Device;
}
namespace platform::ui {
class TableView;
}

namespace tandivo::chat {

class CellConfigurator;
class ChatConnectionStatusHandler;
class ChatConversationsHandler;
class ChatDiskImageCache;
class ChatStatusTitle;

class ChatConversationsVC : public platform::ui::ViewController,
                            public platform::ui::TableViewDataSource,
                            public platform::ui::TableViewDelegate {
public:
    static constexpr const char* kSegueChat = "CHAT_SEGUE";
    static constexpr const char* kUnwindToConversations = "unwindToConversationsView";
    static constexpr int kMenuSection = 0;
    static constexpr int kConversationsSection = 1;
    static constexpr double kRowHeight = 70;
    // The background of the archive and unarchive row actions.
    static constexpr platform::ui::Color kArchiveActionColor{0.286, 0.439, 0.639, 1};

    ~ChatConversationsVC() override;

    // Opens that conversation over the list (popping what is above it first), sending text when given.
    void openConversationWithUser(const std::optional<ChatUser>& user, const std::optional<ChatGroup>& group,
                                  const std::optional<std::string>& text, const std::optional<nlohmann::json>& attributes);
    void openConversationWithUser(const ChatUser& user);

    // Set by the factory before a modal presentation.
    bool isModal = false;
    std::function<void()> dismissModalCallback;

    // Restyles the row at indexPath of table for the conversation's read state, when it shows.
    static void updateReadStatusForConversationCell(const ChatConversation& conversation, platform::ui::IndexPath indexPath,
                                                    platform::ui::TableView& table);

    void write_to_action();
    void archived_action();
    void newGroupAction();
    void groupsAction();
    void cancelAction();
    // The title button's text: the user default "userChatDomain", or "Chat".
    void changeTitle();

    // What the list shows, for its callers and tests.
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    std::shared_ptr<ChatStatusTitle> titleView() const { return titleView_; }
    std::shared_ptr<ChatConversationsHandler> conversationsHandler() const { return handler_.lock(); }
    const std::optional<ChatUser>& me() const { return me_; }
    int unread_count = 0;

    int numberOfSections(platform::ui::TableView&) override { return 2; }
    int numberOfRows(platform::ui::TableView&, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<bool> canEditRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) override;
    std::vector<platform::ui::TableViewRowAction> editActionsForRow(platform::ui::TableView&,
                                                                    platform::ui::IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void prepareForSegue(const platform::ui::Segue& segue, const std::any& sender) override;

private:
    // The observations of one build, ended together.
    struct Subscriptions {
        std::weak_ptr<ChatConversationsHandler> handler;
        std::weak_ptr<ChatConnectionStatusHandler> connection;
        uint64_t added_handle = 0;
        uint64_t changed_handle = 0;
        uint64_t read_status_changed_handle = 0;
        uint64_t deleted_handle = 0;
        uint64_t connectedHandle = 0;
        uint64_t disconnectedHandle = 0;
        void end();
    };

    std::weak_ptr<ChatConversationsVC> weakSelf();
    // The conversations shown now (nullptr when the handler is gone).
    const std::vector<ChatConversation>* conversations() const;
    const ChatConversation* conversationAt(platform::ui::IndexPath indexPath) const;
    void customizeTitleView();
    void setupBarButtons();
    void initializeWithSignedUser();
    void initChat();
    void subscribe(const std::shared_ptr<ChatConversationsHandler>& handler);
    void removeSubscribers();
    void setupConnectionStatusHandler();
    void setUIStatusConnected();
    void setUIStatusDisconnected();
    void conversationReceived(const ChatConversation& conversation);
    void conversationDeleted();
    void showNotificationWindow(const ChatConversation& conversation);
    void updateUnreadLater();
    void update_unread();
    void resetCurrentConversation();
    void toggleRead(platform::ui::IndexPath indexPath);
    void archive(platform::ui::IndexPath indexPath);
    void archiveFailed(const ChatConversation& conversation, const platform::Error& error);
    void removeConversationAtIndex(platform::ui::IndexPath indexPath);

    std::weak_ptr<platform::Device> device_;
    std::optional<ChatUser> me_;
    std::weak_ptr<ChatConversationsHandler> handler_;
    std::shared_ptr<CellConfigurator> cellConfigurator_;
    std::shared_ptr<ChatDiskImageCache> imageCache_;
    bool groupsMode_ = true;
    ChatConversationSelection selection_;
    std::optional<platform::ui::IndexPath> selectedConversationIndexPath_;
    Subscriptions subscriptions_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<ChatStatusTitle> titleView_;
};

}  // namespace tandivo::chat
