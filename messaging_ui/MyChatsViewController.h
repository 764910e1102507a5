#pragma once
// The chats tab: the member's pending invitations (accepted or rejected from a sheet), then the open
// private conversations, newest last message first, each opening the conversation screen; a button that
// opens the group creation; in side-menu mode the menu button with its dot while anything is unread. The
// lists are read again from the store at every reload: on appearing, and while it shows, after the
// invitations change (one reload for a burst) and after each answer to an invitation. A change of one
// conversation's unread counter reads that conversation alone and moves its row to its place, so a
// message costs the same however many conversations the member has.
// Made once by the root in use, at the bottom of its own navigation stack; main queue only.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "conversations/MyTD_Conversation.h"
#include "conversations/MyTD_Invitation.h"
#include "platform/runtime/subscription.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"
#include "posts_ui/CoalescedReload.h"
#include "shell/ScreenProgressOverlay.h"

namespace platform::ui {
class TableView;
}  // namespace platform::ui

namespace tandivo {

class TabHeader;

class MyChatsViewController : public platform::ui::ViewController,
                              public platform::ui::TableViewDataSource,
                              public platform::ui::TableViewDelegate {
public:
    static constexpr const char* kCellThreadIdentifier = "bMyCellThreadIdentifier";
    static constexpr const char* kCellInvitationIdentifier = "bCellInvitationIdentifier";
    static constexpr double kRowHeight = 70;
    enum Section { Invitations, Conversations, SectionCount };

    MyChatsViewController() = default;

    void onClick_LateralMenu();
    void onClick_CreateThread();
    void openConversation(const MyTD_Conversation& conversation);
    // The sheet of the selected invitation: reject (the cancel action) or accept.
    void openInvitationOptions();
    // Reads both lists again on the main queue; calls before that run add nothing.
    void reloadData();
    // The menu button and its dot as the root mode and the total badge say.
    void refreshLateralMenu();

    const std::vector<MyTD_Invitation>& invitations() const { return invitations_; }
    const std::vector<MyTD_Conversation>& conversations() const { return conversations_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    std::shared_ptr<TabHeader> header() const { return header_; }
    // The screen shows no overlay of its own; kept for the screens' common operations.
    ScreenProgressOverlay& progressOverlay() { return overlay_; }

    int numberOfSections(platform::ui::TableView&) override { return SectionCount; }
    int numberOfRows(platform::ui::TableView&, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int section) override;
    std::optional<std::string> titleForFooter(platform::ui::TableView&, int) override { return ""; }
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override { return kRowHeight; }
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    std::weak_ptr<MyChatsViewController> weakSelf();
    void reloadNow();
    // The conversation's row read again: put where its last message places it, or taken out when the
    // list no longer shows it.
    void conversationChanged(const std::string& conversationId);
    // Whether a listed conversation goes before another: newer last message first, then the rows' order.
    bool listedBefore(const MyTD_Conversation& a, const MyTD_Conversation& b) const;
    void addObservers();
    void removeObservers();
    void pushHidingTabBar(std::shared_ptr<platform::ui::ViewController> screen);
    // The answer to an invitation came: the lists again.
    void answered();

    std::vector<MyTD_Invitation> invitations_;
    std::vector<MyTD_Conversation> conversations_;
    // Each listed conversation's place in the member's rows at the last reload (later ones after them),
    // which settles equal last-message times as the reload's stable sort does.
    std::unordered_map<std::string, size_t> rowOrder_;
    std::optional<MyTD_Invitation> invSelected_;
    CoalescedReload reload_;
    ScreenProgressOverlay overlay_;
    platform::Subscription observerMessageChatChanges_;
    platform::Subscription observerInvitationChanges_;
    platform::Subscription observerInvitationAdded_;
    std::shared_ptr<TabHeader> header_;
    std::shared_ptr<platform::ui::TableView> tableView_;
};

}  // namespace tandivo
