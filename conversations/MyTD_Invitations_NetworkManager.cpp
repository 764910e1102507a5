/*
 * Carries invitations between this device and the members' cloud mailboxes. Outgoing,
 * createInvitation and updateInvitations each build a checked reference, end in refuse() when that
 * fails, and otherwise hand a creation or update dictionary to write(). Incoming, the two
 * listeners attached by synchInvitations pass each child through store(), and only what it returns
 * is announced. synchInvitations must run after log-in, because both listeners keep the member id
 * read at that moment. The recorded handlers, tested and added under _synchObject, keep a repeated
 * start from attaching a listener twice.
 */
#include "conversations/MyTD_Invitations_NetworkManager.h"

#include <memory>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Invitations_DBManager.h"
#include "conversations/MyTD_Invitations_Manager.h"
#include "core/MyTD_CloudListener.h"
#include "core/MyTD_CloudPath.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTD_StartBoundary.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"

namespace tandivo {
namespace {

constexpr const char* kClass = "MyTD_Invitations_NetworkManager:";

// kClass already ends in a colon, so label("createInvitation") gives
// "MyTD_Invitations_NetworkManager:createInvitation".
std::string label(const char* method) { return std::string(kClass) + method; }
constexpr MyTD_MethodLog log{kClass};

// The reason goes only to the log; the completion gets the generic error with code 0. It runs
// before the refused method returns, so callers must be ready for an answer inside their own call.
void refuse(const char* method, const std::string& reason,
            const MyTD_Invitations_NetworkManager::Completion& completion) {
    platform::systemLog(label(method) + " with error: " + reason);
    if (completion) completion(MyTD_Utils::createGenericErrorWithCode(0));
}

// The guarded merge of the invitation node; the completion gets the database's answer.
void write(const char* method, const platform::cloud::DatabaseReference& ref, nlohmann::json values,
           MyTD_Invitations_NetworkManager::Completion completion) {
    // The callback keeps method as a bare pointer and uses it when the database answers, long
    // after write() has returned. It must therefore point to a string literal, as both callers
    // pass.
    MyTandivo::networkManager().updateChildValuesOnRef(
        ref, std::move(values),
        [method, completion = std::move(completion)](const std::optional<platform::Error>& error,
                                                     const platform::cloud::DatabaseReference&) {
            MyTD_Utils::logCurrentMethod(label(method) + ":response");
            if (completion) completion(error);
        });
}

// Stores a delivered mailbox child, unless it is not what the mailbox may hold: its key must be its
// invitation's id (the row is keyed by that id) and it must invite the mailbox's owner.
std::optional<MyTD_Invitation> store(const std::string& key, const nlohmann::json& value, const std::string& owner) {
    MyTD_Invitation delivered;
    delivered.setFromDictionary(value);
    // Both tests must hold: a child under key "k1" whose details name "k2", or one naming another
    // invited member, never reaches the table.
    if (delivered.details.invitationId != key || delivered.details.invited_UserId != owner) {
        platform::systemLog(label("synchInvitations") + " dropped the invitation " + key +
                            ": its id or its invited member is not this mailbox's");
        return std::nullopt;
    }
    // The table gets the raw value; the decoded record above served only for the check. An empty
    // result means nothing was stored, and both listeners then stay silent.
    return MyTandivo::dbManager().invitationsDBManager()->insertUpdateInvitation(key, value);
}

void post(const char* event, const std::string& key) {
    platform::NotificationCenter::current().post(event, {{MyTD_EVENT_USERINFO_INVITATION_ID, key}});
}

}  // namespace

// Cannot fail itself; it returns a Result so that the path steps built on it can pass on the first
// error.
MyTD_Invitations_NetworkManager::Reference MyTD_Invitations_NetworkManager::getMailbox() const {
    return Reference::success(MyTD_CloudPath::environmentRoot().child("mailbox"));
}

MyTD_Invitations_NetworkManager::Reference MyTD_Invitations_NetworkManager::getInvitationsForUser(
    const std::string& userId) const {
    return MyTD_CloudPath::below(MyTD_CloudPath::keyed(getMailbox(), userId), "invitations");
}

MyTD_Invitations_NetworkManager::Reference MyTD_Invitations_NetworkManager::getInvitation(
    const std::string& invitationId, const std::string& userId) const {
    // The inner call checks userId before invitationId is looked at. For user "u1" and invitation
    // "i1" the path ends in mailbox/u1/invitations/i1.
    return MyTD_CloudPath::keyed(getInvitationsForUser(userId), invitationId);
}

void MyTD_Invitations_NetworkManager::synchInvitations() {
    log("synchInvitations");
    const std::string owner = MyTandivo::dataManager().getUserLoggedId().value_or("");
    const Reference ref = getInvitationsForUser(owner);
    const std::string cancelText = label("synchInvitations with error: ");
    if (!ref.ok()) return platform::systemLog(cancelText + ref.error->description);
    // Held across both tests and both attachments, so two threads starting together cannot each
    // find no handler and attach a second set.
    const std::lock_guard lock(_synchObject);
    const std::string path = ref.value->url();
    // A recorded change listener ends the whole call, so the added listener is not tested then;
    // one locked pass attaches both.
    if (getHandlerForPath(path, MyTD_HANDLER_TYPE_UPDATE)) return;
    addHandler(MyTD_CloudListener::observeInBackground(*ref.value, platform::cloud::DatabaseEventType::ChildChanged,
                                                       label("synchInvitations:response"), cancelText,
                                                       [owner](const std::string& key, const nlohmann::json& value) {
                                                           if (store(key, value, owner)) {
                                                               post(MyTD_EVENT_INVITATION_UPDATED, key);
                                                           }
                                                       }),
               *ref.value, MyTD_HANDLER_TYPE_UPDATE);
    if (getHandlerForPath(path, MyTD_HANDLER_TYPE_ADDED)) return;
    // From the newest stored creation time itself: another invitation may have been created in that
    // millisecond. The ones stored with it come again first and are passed over, once each.
    MyTD_Invitations_DBManager& table = *MyTandivo::dbManager().invitationsDBManager();
    const int64_t start = MyTD_StartBoundary::startAt(table.getInvitationMaxTimestamp(owner));
    // Shared because the callback may be copied while passOver changes its state; all copies must
    // use up the same ids. Example: a and b are stored with the newest time and c was created in
    // that same millisecond. The query delivers all three, a and b are passed over, and c is
    // stored.
    auto storedAtStart = std::make_shared<MyTD_StartBoundary>(table.getInvitationIdsWithTimestamp(owner, start));
    // The query is what is observed, but the handler is recorded under the plain mailbox
    // reference, whose url is the path tested above.
    addHandler(MyTD_CloudListener::observeInBackground(
                   ref.value->orderByChild("details/timestamp_creation").startAt(start),
                   platform::cloud::DatabaseEventType::ChildAdded, label("synchInvitations:response2"), cancelText,
                   [owner, storedAtStart](const std::string& key, const nlohmann::json& value) {
                       if (storedAtStart->passOver(key)) return;
                       const auto stored = store(key, value, owner);
                       if (!stored) return;
                       // Runs only after the row is stored. With no completion its outcome is not
                       // awaited here, and the event follows as soon as the call returns.
                       MyTandivo::dataManager().invitationsManager()->newInvitationReceived(*stored, nullptr);
                       post(MyTD_EVENT_INVITATION_ADDED, key);
                   }),
               *ref.value, MyTD_HANDLER_TYPE_ADDED);
}

void MyTD_Invitations_NetworkManager::createInvitation(MyTD_Invitation& invitation, Completion completion) {
    log("createInvitation");
    const Reference mailbox = getInvitationsForUser(invitation.details.invited_UserId);
    if (!mailbox.ok()) return refuse("createInvitation", mailbox.error->description, completion);
    const platform::cloud::DatabaseReference ref = mailbox.value->childByAutoId();
    // Set before the dictionary is built, so the written details can carry their own key, which
    // store() demands on the receiving side. The id stays on the caller's record even if the write
    // then fails.
    invitation.details.invitationId = ref.key().value_or("");
    write("createInvitation", ref, invitation.getDictionary(DATA_FOR_SERVER_CREATION), std::move(completion));
}

void MyTD_Invitations_NetworkManager::updateInvitations(const MyTD_Invitation& invitation, Completion completion) {
    log("updateInvitations");
    const std::string& owner = invitation.details.invited_UserId;
    // Tested before any path is built: only the invited member rewrites an invitation, in the
    // mailbox that member owns.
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
