#include "conversations/MyTD_Invitations_NetworkManager.h"

#include <utility>

#include "core/MyTD_CloudPath.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/log.h"

namespace tandivo {
namespace {

constexpr const char* kClass = "MyTD_Invitations_NetworkManager:";

std::string label(const char* method) { return std::string(kClass) + method; }
void log(const char* method) { MyTD_Utils::logCurrentMethod(label(method)); }

void refuse(const char* method, const std::string& reason, const MyTD_Invitations_NetworkManager::Completion& completion) {
    platform::systemLog(label(method) + " with error: " + reason);
    if (completion) completion(MyTD_Utils::createGenericErrorWithCode(0));
}

// The guarded merge of the invitation node; the completion gets the database's answer.
void write(const char* method, const platform::cloud::DatabaseReference& ref, nlohmann::json values,
           MyTD_Invitations_NetworkManager::Completion completion) {
    MyTandivo::networkManager().updateChildValuesOnRef(
        ref, std::move(values),
        [method, completion = std::move(completion)](const std::optional<platform::Error>& error,
                                                     const platform::cloud::DatabaseReference&) {
            MyTD_Utils::logCurrentMethod(label(method) + ":response");
            if (completion) completion(error);
        });
}

}  // namespace

MyTD_Invitations_NetworkManager::Reference MyTD_Invitations_NetworkManager::getMailbox() const {
    return Reference::success(MyTD_CloudPath::environmentRoot().child("mailbox"));
}

MyTD_Invitations_NetworkManager::Reference MyTD_Invitations_NetworkManager::getInvitationsForUser(
    const std::string& userId) const {
    return MyTD_CloudPath::below(MyTD_CloudPath::keyed(getMailbox(), userId), "invitations");
}

MyTD_Invitations_NetworkManager::Reference MyTD_Invitations_NetworkManager::getInvitation(
    const std::string& invitationId, const std::string& userId) const {
    return MyTD_CloudPath::keyed(getInvitationsForUser(userId), invitationId);
}

void MyTD_Invitations_NetworkManager::createInvitation(MyTD_Invitation& invitation, Completion completion) {
    log("createInvitation");
    const Reference mailbox = getInvitationsForUser(invitation.details.invited_UserId);
    if (!mailbox.ok()) return refuse("createInvitation", mailbox.error->description, completion);
    const platform::cloud::DatabaseReference ref = mailbox.value->childByAutoId();
    invitation.details.invitationId = ref.key().value_or("");
    write("createInvitation", ref, invitation.getDictionary(DATA_FOR_SERVER_CREATION), std::move(completion));
}

void MyTD_Invitations_NetworkManager::updateInvitations(const MyTD_Invitation& invitation, Completion completion) {
    log("updateInvitations");
    const std::string& owner = invitation.details.invited_UserId;
    if (owner != MyTandivo::dataManager().getUserLoggedId().value_or("")) {
        return refuse("updateInvitations", "the invitation " + invitation.details.invitationId +
                                               " is not in the logged member's mailbox",
                      completion);
    }
    const Reference ref = getInvitation(invitation.details.invitationId, owner);
    if (!ref.ok()) return refuse("updateInvitations", ref.error->description, completion);
    write("updateInvitations", *ref.value, invitation.getDictionary(DATA_FOR_SERVER_UPDATE), std::move(completion));
}

}  // namespace tandivo
