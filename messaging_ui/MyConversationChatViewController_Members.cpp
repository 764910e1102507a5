// The conversation screen's member side: the sender's sheet on a row's tap and the header's profile.
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "messaging_ui/MyContactProfileViewController.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"

namespace tandivo {

void MyConversationChatViewController::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    table.deselectRow(indexPath, false);
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(toShow_.size())) return;
    openOnLongClickOnMessage(toShow_[static_cast<size_t>(indexPath.row)]);
}

void MyConversationChatViewController::openOnLongClickOnMessage(const MyTD_Message& message) {
    using platform::localizedString;
    const auto logged = MyTandivo::dataManager().getUserLoggedId();
    if (logged && *logged == message.details.senderId) return;
    // Before the record answers, the message tells which kind of conversation it belongs to.
    const std::string& type =
        conversation_ ? conversation_->details.conversation_type : message.details.conversation_type;
    if (type == "1_V_1") return;
    auto navigation = navigationController();
    if (!navigation) return;
    auto sheet = platform::ui::ViewController::create<platform::ui::AlertController>(
        "", "", platform::ui::AlertController::Style::ActionSheet);
    sheet->addAction({localizedString("strlocAlertButtonCancel"), platform::ui::AlertAction::Style::Cancel, {}});
    sheet->addAction({platform::format("%@ %@", {localizedString("strlocChat_Message_Options_Info_User"),
                                                 message.details.sender_fullname}),
                      platform::ui::AlertAction::Style::Default,
                      [weak = weakSelf(), senderId = message.details.senderId] {
                          if (auto screen = weak.lock()) screen->openUserProfile(senderId, true);
                      }});
    sheet->popoverAnchor().setSourceView(view());
    navigation->present(sheet, true);
}

void MyConversationChatViewController::onClick_openProfile() {
    if (!conversation_ || conversation_->details.conversation_type != "1_V_1") return onClick_Details();
    const auto other = conversation_->users.getOtherUserIn1v1Conversation();
    if (other) openUserProfile(*other, false);
}

void MyConversationChatViewController::openUserProfile(const std::string& userId, bool sendEnabled) {
    MyContactProfileViewController::openUserProfile(navigationController(), userId, sendEnabled);
}

}  // namespace tandivo
