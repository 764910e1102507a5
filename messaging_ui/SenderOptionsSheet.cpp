/*
 * Decides whether a message's sender deserves an options sheet, then builds and presents it. The
 * early returns run from identity to conversation type to navigation stack, so no sheet is built
 * unless it can be shown. The profile action runs later, when the member taps it, and so keeps
 * only what it needs from the message.
 */
#include "messaging_ui/SenderOptionsSheet.h"

#include "conversations/MyTD_Message.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "messaging_ui/MyContactProfileViewController.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"

namespace tandivo {

void SenderOptionsSheet::present(const std::shared_ptr<platform::ui::ViewController>& screen,
                                 const MyTD_Message& message, const std::string& conversationType) {
    using platform::localizedString;
    using platform::ui::AlertAction;
    const auto logged = MyTandivo::dataManager().getUserLoggedId();
    // With nobody logged in there is no id to compare, and the message counts as someone else's.
    if (logged && *logged == message.details.senderId) return;
    const std::string& type = conversationType.empty() ? message.details.conversation_type : conversationType;
    if (type == "1_V_1") return;
    auto navigation = screen->navigationController();
    if (!navigation) return;
    auto sheet = platform::ui::ViewController::create<platform::ui::AlertController>(
        "", "", platform::ui::AlertController::Style::ActionSheet);
    sheet->addAction({localizedString("strlocAlertButtonCancel"), AlertAction::Style::Cancel, {}});
    // The name is an argument, never part of the pattern: a name holding "%@" shows as written.
    sheet->addAction({platform::format("%@ %@", {localizedString("strlocChat_Message_Options_Info_User"),
                                                 message.details.sender_fullname}),
                      AlertAction::Style::Default,
                      [weak = std::weak_ptr<platform::ui::ViewController>(screen), senderId = message.details.senderId] {
                          // The screen may be gone by the time of the tap, in which case nothing
                          // opens. Its stack is looked up afresh here rather than kept from the
                          // moment of presenting.
                          if (auto shown = weak.lock()) {
                              MyContactProfileViewController::openUserProfile(shown->navigationController(), senderId,
                                                                              true);
                          }
                      }});
    // The anchor has to be set before the sheet is presented.
    sheet->popoverAnchor().setSourceView(screen->view());
    navigation->present(sheet, true);
}

}  // namespace tandivo
