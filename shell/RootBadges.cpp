/*
 * Collects the badge numbers of the unread counters and the invitations into one plain value, and
 * starts the counters once per Device. read copies the numbers of the moment and keeps no link to
 * the managers, so a refresh means calling it again.
 */
#include "shell/RootBadges.h"

#include "conversations/MyTD_Invitations_Manager.h"
#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/runtime/device.h"

namespace tandivo {
namespace {

// Whether this Device's counters were started: a second start would add their observers again.
struct CountersStarted {
    bool started = false;
};

}  // namespace

RootBadges RootBadges::read() {
    RootBadges badges;
    MyTD_Data_Manager& data = MyTandivo::dataManager();
    // A null manager leaves its fields at zero, so the sums in chats and icon still hold.
    if (auto counters = data.unreadMessageManager()) {
        badges.news = counters->getNewsBadge();
        badges.publicUnread = counters->getUnreadMessages_PublicConversations();
        badges.privateUnread = counters->getUnreadMessages_PrivateConversations();
        badges.sponsor = counters->getSponsorBadge();
        badges.admin = counters->getAdminBadge();
    }
    if (auto invitations = data.invitationsManager()) {
        badges.pendingInvitations = static_cast<int64_t>(invitations->getAllPendingInvitations().size());
    }
    return badges;
}

void RootBadges::startCounters() {
    platform::assertMainQueue("RootBadges::startCounters");
    auto& flag = platform::Device::current().shared<CountersStarted>();
    if (flag.started) return;
    // Set before initialize runs, so a call to startCounters from within it would return at the
    // check above.
    flag.started = true;
    if (auto counters = MyTandivo::dataManager().unreadMessageManager()) counters->initialize();
}

}  // namespace tandivo
