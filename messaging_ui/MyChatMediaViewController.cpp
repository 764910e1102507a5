/*
 * Lists the media messages of one conversation and keeps the list in step with it. reloadData
 * replaces toShow_, from which the table takes its row count and its cells; it runs when the
 * screen appears, when an added-message event names this conversation, and when an opened medium
 * reports back. The subscription is taken in viewWillAppear and dropped in viewWillDisappear.
 * Opening and sending are handed to helpers together with overlay_.
 */
#include "messaging_ui/MyChatMediaViewController.h"

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversation_Details.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "conversations/MyTD_Messages_NetworkManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "messaging_ui/MediaMessageSender.h"
#include "messaging_ui/MessageMediaOpener.h"
#include "messaging_ui/MyChatMediaTableViewCell.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "shell/ScreenHeader.h"

namespace tandivo {

std::shared_ptr<MyChatMediaViewController> MyChatMediaViewController::initWithConversation(const std::string& conversationId) {
    return create<MyChatMediaViewController>(conversationId);
}

// shared_from_this needs a shared_ptr that already owns the controller, so this cannot be called
// from the constructor.
std::weak_ptr<MyChatMediaViewController> MyChatMediaViewController::weakSelf() {
    return std::static_pointer_cast<MyChatMediaViewController>(shared_from_this());
}

void MyChatMediaViewController::viewDidLoad() {
    // The screen owns the header and its buttons; a strong pointer in their actions would form a
    // cycle and keep the screen alive.
    const auto weak = weakSelf();
    header_ = std::make_shared<ScreenHeader>("pageTitle");
    header_->titleLabel()->setText(platform::localizedString("strlocChatSettings_Media_Title"));
    header_->backButton()->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_back();
    });
    header_->rightButton("rightButton", "+")->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_RightButton();
    });
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("tableView");
    tableView_->registerCell<MyChatMediaTableViewCell>(MyChatMediaTableViewCell::kReuseIdentifier);
    tableView_->setEstimatedRowHeight(MyChatMediaTableViewCell::kHeight);
    tableView_->setDataSource(weak);
    tableView_->setDelegate(weak);
    view()->addSubview(header_);
    view()->addSubview(tableView_);
}

void MyChatMediaViewController::viewWillAppear(bool) {
    ScreenHeader::hideNavigationBar(*this);
    addObservers();
    // Picks up the messages added while the screen was hidden and not observing.
    reloadData();
}

void MyChatMediaViewController::viewWillDisappear(bool) { removeObservers(); }

void MyChatMediaViewController::viewDidLayoutSubviews() {
    tableView_->setFrame(ScreenHeader::placeAtTop(*header_, view()->bounds()));
}

void MyChatMediaViewController::addObservers() {
    // Dropping the old subscription first means that two are not held at once if the screen
    // appears twice in a row.
    removeObservers();
    const auto weak = weakSelf();
    observerMessageChatChanges_ = platform::NotificationCenter::current().addObserver(
        MyTD_EVENT_MESSAGE_ADDED, platform::Device::current().mainQueue(), [weak](const platform::Notification& event) {
            auto self = weak.lock();
            if (!self) return;
            const nlohmann::json& info = *event.userInfo;
            const auto id = info.find(MyTD_EVENT_USERINFO_CONVERSATION_ID);
            // An event without an id, or for another conversation, is ignored. The type is checked
            // before get, which throws on a value that is not a string.
            if (id != info.end() && id->is_string() && id->get<std::string>() == self->conversationId_) self->reloadData();
        });
}

void MyChatMediaViewController::removeObservers() { observerMessageChatChanges_ = {}; }

void MyChatMediaViewController::reloadData() {
    auto manager = MyTandivo::dataManager().messagesManager();
    // The new list must be in place before the table reloads, as the table asks it for the row
    // count. Without a manager the list becomes empty rather than keeping old rows.
    toShow_ = manager ? manager->getMessagesForConversation(conversationId_, "MEDIA") : std::vector<MyTD_Message>{};
    // reloadData is public and may be called before viewDidLoad has made the table.
    if (tableView_) tableView_->reloadData();
}

std::shared_ptr<platform::ui::TableViewCell> MyChatMediaViewController::cellForRow(platform::ui::TableView& table,
                                                                                   platform::ui::IndexPath indexPath) {
    auto cell = table.dequeue<MyChatMediaTableViewCell>(MyChatMediaTableViewCell::kReuseIdentifier);
    MyUtils::resetCell(*cell);
    // at throws when the row is outside the list, so toShow_ must not change without a reload of
    // the table.
    cell->setMessages(toShow_.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

std::optional<double> MyChatMediaViewController::heightForRow(platform::ui::TableView&, platform::ui::IndexPath) {
    return MyChatMediaTableViewCell::kHeight;
}

void MyChatMediaViewController::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    const auto weak = weakSelf();
    MessageMediaOpener::openMediaOnMessage(shared_from_this(), overlay_, toShow_.at(static_cast<size_t>(indexPath.row)),
                                           [weak](const MyTD_Message&) {
                                               // The cells read the media record afresh on a
                                               // reload, so a file that has since come onto the
                                               // device loses its download mark.
                                               if (auto self = weak.lock()) self->reloadData();
                                           });
}

void MyChatMediaViewController::onClick_back() {
    if (auto navigation = navigationController()) navigation->pop(true);
}

void MyChatMediaViewController::onClick_RightButton() {
    // Nothing is reloaded here: the new message enters the list with its added-message event or at
    // the next appearance.
    MediaMessageSender::attachAndSend(shared_from_this(), overlay_, conversationId_);
}

}  // namespace tandivo
