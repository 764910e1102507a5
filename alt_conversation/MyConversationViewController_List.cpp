// The message list of MyConversationViewController: the first load, paging both ways, insertion and the
// refresh of delivery marks. Main queue, except where a layout is measured (the layout queue).
#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

#include "alt_conversation/MyConversationViewController.h"
#include "alt_conversation/TGBubbleMessageCell.h"
#include "alt_conversation/TGMediaImageMessageCellLayout.h"
#include "alt_conversation/TGSystemMessageCellLayout.h"
#include "alt_conversation/TGTextMessageCellLayout.h"
#include "conversations/MyTD_MessagesPageBound.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/runtime/device.h"
#include "platform/runtime/queue.h"
#include "platform/ui/collection_view.h"
#include "shell/MainQueueHop.h"

namespace tandivo {

using platform::ui::ChatCellLayout;
using platform::ui::CollectionView;

namespace {

MyTD_Messages_Manager& messagesManager() { return *MyTandivo::dataManager().messagesManager(); }

// The message a list item shows; every item of this list shows one.
const MyTD_Message* messageOf(const ChatCellLayout& layout) {
    if (const auto* bubble = dynamic_cast<const TGBaseMessageCellLayout*>(&layout)) return &bubble->mytd_message();
    if (const auto* notice = dynamic_cast<const TGSystemMessageCellLayout*>(&layout)) return &notice->mytd_message();
    return nullptr;
}

bool isOwn(const MyTD_Message& message) {
    const auto logged = MyTandivo::dataManager().getUserLoggedId();
    return logged && message.details.senderId == *logged;
}

template <class Layout>
platform::ui::ChatCollectionController::LayoutClass layoutClass(std::weak_ptr<MyConversationCellActions> actions) {
    return [actions](const std::any& item, double width, std::weak_ptr<platform::ui::ChatCollectionController>) {
        return std::make_shared<Layout>(std::any_cast<const MyTD_Message&>(item), width, actions);
    };
}

}  // namespace

bool MyConversationViewController::isNewer(const MyTD_Message& a, const MyTD_Message& b) {
    if (a.details.timestamp_creation != b.details.timestamp_creation) {
        return a.details.timestamp_creation > b.details.timestamp_creation;
    }
    return a.details.messageId > b.details.messageId;
}

// Every message gets a row, so paging never stalls on one without: a picture message of any file type
// takes the picture bubble, and a type this version does not know shows as a notice.
MyConversationViewController::LayoutClass MyConversationViewController::layoutClassFor(const std::any& item) const {
    const auto* message = std::any_cast<MyTD_Message>(&item);
    if (!message) return {};
    const std::string& type = message->details.message_type;
    if (type == "TEXT") return layoutClass<TGTextMessageCellLayout>(cellActions_);
    if (type == "MEDIA") return layoutClass<TGMediaImageMessageCellLayout>(cellActions_);
    return layoutClass<TGSystemMessageCellLayout>(cellActions_);
}

void MyConversationViewController::loadMessages() {
    platform::assertMainQueue("MyConversationViewController::loadMessages");
    showHUD();
    // Newer pages wait for the first load: an empty list would make them read the whole history.
    checkingNext_ = true;
    auto& manager = messagesManager();
    std::optional<MyTD_Message> anchor = manager.getFirstUnreadMessageForConversation(conversationId_);
    if (!anchor) anchor = manager.getLastMessageForConversation(conversationId_);
    // The anchor and a page after it, then a page before them; without an anchor the newest page only.
    // Older messages come by paging.
    addInitialMessages(manager.getMessagesAround(conversationId_, anchor, kNextPageSize,
                                                 anchor ? kPreviousPageSize : kNextPageSize));
}

void MyConversationViewController::addInitialMessages(std::vector<MyTD_Message> messages) {
    std::sort(messages.begin(), messages.end(), isNewer);
    Insertion insertion;
    // The oldest unread message of another member, centred; else the newest.
    for (auto it = messages.rbegin(); it != messages.rend() && !insertion.centreOn; ++it) {
        if (it->status == "RECEIVED" && !isOwn(*it)) insertion.centreOn = it->details.messageId;
    }
    insertion.scrollToNewest = !insertion.centreOn;
    const bool few = messages.size() <= kFewMessages;
    addMessages(std::move(messages), insertion, [weak = weakSelf(), few] {
        auto self = weak.lock();
        if (!self) return;
        self->endAddMessagesInternal(Direction::Newer);
        if (few) self->fetchPreviousMessages();
    });
}

void MyConversationViewController::addMessages(std::vector<MyTD_Message> messages, Insertion insertion, Done done) {
    // Each id once: against the list and within the batch.
    std::vector<MyTD_Message> kept;
    std::unordered_set<std::string> seen;
    for (auto& message : messages) {
        const std::string& id = message.details.messageId;
        if (id.empty() || shownTimes_.count(id) || !seen.insert(id).second) continue;
        kept.push_back(std::move(message));
    }
    std::sort(kept.begin(), kept.end(), isNewer);
    auto& manager = messagesManager();
    for (const auto& message : kept) {
        if (isOwn(message)) manager.synchMessageRecipients(message);
        else if (message.status == "RECEIVED") manager.readMessage(message.details.messageId);
    }
    std::vector<LayoutClass> classes;
    for (const auto& message : kept) classes.push_back(layoutClassFor(message));
    const double width = cellWidth();
    layoutQueue_->async([weak = weakSelf(), hop = MainQueueHop(), kept = std::move(kept), classes = std::move(classes),
                         width, insertion = std::move(insertion), done = std::move(done)]() mutable {
        std::vector<std::shared_ptr<ChatCellLayout>> layouts;
        for (size_t i = 0; i < kept.size(); ++i) layouts.push_back(classes[i](kept[i], width, {}));
        hop([weak, kept = std::move(kept), layouts = std::move(layouts), insertion = std::move(insertion),
             done = std::move(done)]() mutable {
            auto self = weak.lock();
            if (!self) return;
            self->insertMeasured(std::move(kept), std::move(layouts), insertion);
            if (done) done();
        });
    });
}

void MyConversationViewController::insertMeasured(std::vector<MyTD_Message> messages,
                                                  std::vector<std::shared_ptr<ChatCellLayout>> layouts,
                                                  const Insertion& insertion) {
    platform::assertMainQueue("MyConversationViewController::insertMeasured");
    // Checked again here, where the list changes: another batch may have brought some of these meanwhile.
    std::vector<std::shared_ptr<ChatCellLayout>> inserted;
    std::vector<std::pair<std::string, int64_t>> listed;
    platform::ui::IndexSet indexes;
    const auto& list = this->layouts();
    for (size_t i = 0; i < messages.size(); ++i) {
        const MyTD_Message& message = messages[i];
        if (!layouts[i] || shownTimes_.count(message.details.messageId)) continue;
        const auto newerShown = std::partition_point(list.begin(), list.end(), [&](const auto& layout) {
            const MyTD_Message* shown = messageOf(*layout);
            return shown && isNewer(*shown, message);
        });
        indexes.insert(static_cast<int>(newerShown - list.begin() + static_cast<std::ptrdiff_t>(inserted.size())));
        inserted.push_back(layouts[i]);
        listed.emplace_back(message.details.messageId, message.details.timestamp_creation);
    }
    if (!inserted.empty() && insertLayouts(std::move(inserted), indexes, insertion.animated)) {
        shownTimes_.insert(listed.begin(), listed.end());
    }
    auto list_ = collectionView();
    if (!list_) return;
    if (insertion.centreOn) {
        if (const auto item = itemOf(*insertion.centreOn)) {
            list_->scrollToItem(*item, CollectionView::ScrollPosition::CenteredVertically, true);
        }
    } else if (insertion.scrollToNewest) {
        scrollToNewest(true);
    } else if (insertion.keepAtNewestEdge) {
        const int item = itemOf(*insertion.keepAtNewestEdge).value_or(0);
        list_->scrollToItem(item, CollectionView::ScrollPosition::Top, false);
    }
}

void MyConversationViewController::fetchPreviousMessages() {
    platform::assertMainQueue("MyConversationViewController::fetchPreviousMessages");
    if (checkingPrevious_) return;
    checkingPrevious_ = true;
    if (noMorePrevious_) return endAddMessagesInternal(Direction::Older);
    showHUD();
    messagesManager().getPreviousMessages(
        conversationId_, messagesAtEdge(Direction::Older), kPreviousPageSize,
        MyTD_Messages_Manager::PageSource::StoreThenCloud,
        [weak = weakSelf()](std::vector<MyTD_Message> messages, const MyTD_Messages_Manager::OlderPagePart& part) {
            // Only a page that ended with nothing older found the history's start: not its stored part while
            // the cloud's follows, nor a cloud part the link cut.
            const bool startFound = !part.more && !part.error;
            if (auto self = weak.lock()) self->pageAnswered(Direction::Older, messages, kPreviousPageSize, {}, startFound);
        });
}

void MyConversationViewController::fetchNextMessages(MyTD_MessagesPageLimit limit) {
    platform::assertMainQueue("MyConversationViewController::fetchNextMessages");
    if (checkingNext_) {
        // An arriving message is never dropped: it is asked for once the running request ends.
        if (limit == kAllNewer) nextAgain_ = true;
        return;
    }
    if (limit != kAllNewer && noMoreNext_) return;
    checkingNext_ = true;
    // The newest row stays where it is while a page of newer ones goes in beyond it.
    std::optional<std::string> newestShown;
    if (!layouts().empty()) {
        if (const MyTD_Message* newest = messageOf(*layouts().front())) newestShown = newest->details.messageId;
    }
    showHUD();
    messagesManager().getNextMessages(
        conversationId_, messagesAtEdge(Direction::Newer), limit,
        [weak = weakSelf(), limit, newestShown](std::vector<MyTD_Message> messages) {
            if (auto self = weak.lock()) self->pageAnswered(Direction::Newer, messages, limit, newestShown, true);
        });
}

void MyConversationViewController::pageAnswered(Direction direction, const std::vector<MyTD_Message>& messages,
                                                MyTD_MessagesPageLimit limit,
                                                const std::optional<std::string>& newestShown, bool endFound) {
    const bool nothingNew = std::none_of(messages.begin(), messages.end(), [this](const MyTD_Message& message) {
        return !shownTimes_.count(message.details.messageId);
    });
    if (nothingNew) {
        if (endFound) (direction == Direction::Newer ? noMoreNext_ : noMorePrevious_) = true;
        return endAddMessagesInternal(direction);
    }
    Insertion insertion;
    if (direction == Direction::Newer) {
        insertion.animated = limit == kAllNewer;
        if (limit != kAllNewer) insertion.keepAtNewestEdge = newestShown;
    }
    const bool settle = insertion.keepAtNewestEdge.has_value();
    addMessages(messages, insertion, [weak = weakSelf(), direction, settle] {
        auto self = weak.lock();
        if (!self) return;
        if (settle) self->endAddMessages(direction);
        else self->endAddMessagesInternal(direction);
    });
}

void MyConversationViewController::endAddMessages(Direction direction) {
    // The list settles on its new offset before the scroll triggers may ask again.
    platform::Device::current().mainQueue().after(kEndAddDelayMs, [weak = weakSelf(), direction] {
        if (auto self = weak.lock()) self->endAddMessagesInternal(direction);
    });
}

void MyConversationViewController::endAddMessagesInternal(Direction direction) {
    hideHUD();
    if (direction == Direction::Older) {
        checkingPrevious_ = false;
        return;
    }
    checkingNext_ = false;
    if (std::exchange(nextAgain_, false)) fetchNextMessages(kAllNewer);
}

void MyConversationViewController::didScroll(platform::ui::ScrollView& list) {
    if (!loaded_) return;
    const double height = list.contentSize().height;
    if (height <= 0) return;
    if (static_cast<float>(list.contentOffset().y + list.frame().height()) >= height + kOlderEdgeSlack) {
        fetchPreviousMessages();
    }
    if (list.contentOffset().y < list.minOffsetY()) fetchNextMessages(kNextPageSize);
}

std::optional<int> MyConversationViewController::itemOf(const std::string& messageId) const {
    const auto listedAt = shownTimes_.find(messageId);
    if (listedAt == shownTimes_.end()) return std::nullopt;
    const int64_t time = listedAt->second;
    // The list is newest first, by time and equal times by id (isNewer): the rows before the message's
    // place are those newer than it.
    const auto& list = layouts();
    const auto place = std::partition_point(list.begin(), list.end(), [&](const auto& layout) {
        const MyTD_Message* shown = messageOf(*layout);
        if (!shown) return false;
        if (shown->details.timestamp_creation != time) return shown->details.timestamp_creation > time;
        return shown->details.messageId > messageId;
    });
    if (place == list.end()) return std::nullopt;
    const MyTD_Message* found = messageOf(**place);
    if (!found || found->details.messageId != messageId) return std::nullopt;
    return static_cast<int>(place - list.begin());
}

std::vector<MyTD_Message> MyConversationViewController::messagesAtEdge(Direction direction) const {
    const auto& list = layouts();
    // The list is kept newest first.
    const bool newer = direction == Direction::Newer;
    size_t step = 0;
    const auto next = [&]() -> const MyTD_Message* {
        while (step < list.size()) {
            const auto& layout = newer ? list[step] : list[list.size() - 1 - step];
            ++step;
            if (const MyTD_Message* message = messageOf(*layout)) return message;
        }
        return nullptr;
    };
    using End = MyTD_MessagesPageBound::End;
    return MyTD_MessagesPageBound::shownAtEnd(newer ? End::Newest : End::Oldest, next);
}

std::vector<MyTD_Message> MyConversationViewController::getAllMessagesShown() const {
    std::vector<MyTD_Message> shown;
    for (const auto& layout : layouts()) {
        if (const MyTD_Message* message = messageOf(*layout)) shown.push_back(*message);
    }
    return shown;
}

bool MyConversationViewController::checkAndUpdateMessage(const MyTD_Message& message) {
    platform::assertMainQueue("MyConversationViewController::checkAndUpdateMessage");
    const auto item = itemOf(message.details.messageId);
    if (!item) return false;
    // Also off screen: the cell that shows it later draws the newer marks.
    auto bubble = std::dynamic_pointer_cast<TGBaseMessageCellLayout>(layouts()[static_cast<size_t>(*item)]);
    if (!bubble) return true;
    // The row keeps the time it was listed at, which is its place in the list: a newer copy with another
    // time would put the list out of order for every later look-up and insertion.
    MyTD_Message listed = message;
    listed.details.timestamp_creation = shownTimes_.at(message.details.messageId);
    bubble->setMytd_message(listed);
    if (auto list = collectionView()) {
        if (auto cell = std::dynamic_pointer_cast<TGBubbleMessageCell>(list->cellForItem(*item))) {
            cell->deliveryStatusView()->updateMessage(message);
        }
    }
    return true;
}

void MyConversationViewController::refreshMarks(const std::string& messageId) {
    if (auto stored = messagesManager().getMessageById(messageId)) checkAndUpdateMessage(*stored);
}

void MyConversationViewController::refreshShownMarks() {
    for (const std::string& messageId : std::exchange(marksMovedAway_, {})) refreshMarks(messageId);
}

}  // namespace tandivo
