/*
 * Keeps invitations in a local table, one row per invitation and owning user, with the details as
 * JSON and the status and creation time repeated in columns that queries can match. A record or
 * cloud node goes through insertUpdateInvitation, which loads the stored record, merges the
 * dictionary into it and passes the result to save; reads rebuild records through
 * invitationFromDB. Methods take the store lock and call one another while holding it, so that
 * lock has to be recursive.
 */
#include "conversations/MyTD_Invitations_DBManager.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/DB_Invitations.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_DBTableHelpers.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/log.h"
#include "platform/store/predicate.h"

namespace tandivo {
namespace {

using platform::store::Object;
using platform::store::Predicate;

constexpr const char* kClass = "MyTD_Invitations_DBManager:";

constexpr MyTD_MethodLog log{"MyTD_Invitations_DBManager:"};

constexpr MyTD_DBColumnWriter put{"MyTD_Invitations_DBManager:save"};

Predicate ofOwner(const std::string& owner) { return Predicate::equal(DB_Invitations::userId, owner); }

}  // namespace

std::optional<Object> MyTD_Invitations_DBManager::getDBInvitationById(const std::string& invitationId) {
    log("getDBInvitationById");
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    return db.withLoggedOwner([&](const std::string& owner) -> std::optional<Object> {
        // Matching the id alone could find the row of another user who logged in on this device,
        // so the owner is part of the condition. The id and owner pair names one row, hence the
        // limit of 1.
        const Predicate ofInvitation = Predicate::equal(DB_Invitations::invitationId, invitationId);
        auto rows = MyTandivo::coreDataManager().fetchEntitiesOfType(DB_Invitations::kEntityName,
                                                                     ofInvitation && ofOwner(owner), 1);
        if (!rows || rows->empty()) return std::nullopt;
        return rows->front();
    });
}

std::optional<MyTD_Invitation> MyTD_Invitations_DBManager::getInvitationById(const std::string& invitationId) {
    log("getInvitationById");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    const auto row = getDBInvitationById(invitationId);
    if (!row) return std::nullopt;
    return invitationFromDB(*row);
}

MyTD_Invitation MyTD_Invitations_DBManager::invitationFromDB(const Object& row) {
    log("invitationFromDB");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    MyTD_Invitation invitation;
    if (const auto json = row.text(DB_Invitations::json_details)) invitation.details.setFromJson(*json);
    if (const auto status = row.text(DB_Invitations::status)) invitation.status = *status;
    return invitation;
}

// Takes the user from the caller and not from the log-in, as getInvitationIdsWithTimestamp does. A
// newest row without a creation time also answers 0.
int64_t MyTD_Invitations_DBManager::getInvitationMaxTimestamp(const std::string& userId) {
    log("getInvitationMaxTimestamp");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    const auto row = MyTandivo::coreDataManager().fetchMaxValueOfType(
        DB_Invitations::kEntityName, DB_Invitations::timestamp_creation, ofOwner(userId));
    return row ? row->integer(DB_Invitations::timestamp_creation).value_or(0) : 0;
}

// Several invitations can share one creation time. With the result of getInvitationMaxTimestamp,
// this tells a caller which invitations of the newest time are already stored.
std::vector<std::string> MyTD_Invitations_DBManager::getInvitationIdsWithTimestamp(const std::string& userId,
                                                                                   int64_t timestamp) {
    log("getInvitationIdsWithTimestamp");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    const Predicate createdThen = Predicate::equal(DB_Invitations::timestamp_creation, timestamp);
    return MyTD_DBColumnTexts(DB_Invitations::kEntityName, ofOwner(userId) && createdThen,
                              DB_Invitations::invitationId);
}

std::vector<MyTD_Invitation> MyTD_Invitations_DBManager::getPendingInvitations() {
    log("getPendingInvitations");
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    return db.withLoggedOwner([&](const std::string& owner) {
        const auto rows = MyTandivo::coreDataManager().fetchEntitiesOfType(
            DB_Invitations::kEntityName,
            Predicate::equal(DB_Invitations::status, std::string("PENDING")) && ofOwner(owner));
        std::vector<MyTD_Invitation> pending;
        for (const Object& row : rows.value_or(std::vector<Object>{})) pending.push_back(invitationFromDB(row));
        // Orders by the time inside the details, not by the column: creation times 100, 300 and
        // 200 come out as 300, 200, 100.
        std::stable_sort(pending.begin(), pending.end(), [](const MyTD_Invitation& a, const MyTD_Invitation& b) {
            return a.details.timestamp_creation > b.details.timestamp_creation;
        });
        return pending;
    });
}

MyTD_Invitation MyTD_Invitations_DBManager::insertUpdateInvitation(const MyTD_Invitation& invitation) {
    log("insertUpdateInvitation");
    return insertUpdateInvitation(invitation.details.invitationId, invitation.getDictionary(DATA_FOR_DATABASE));
}

MyTD_Invitation MyTD_Invitations_DBManager::insertUpdateInvitation(const std::string& invitationId,
                                                                   const nlohmann::json& dictionary) {
    log("insertUpdateInvitation:withDictionary");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    MyTD_Invitation invitation;
    // The stored record is the base of the merge, so its local status survives a dictionary that
    // brings none.
    if (auto stored = getInvitationById(invitationId)) {
        invitation = std::move(*stored);
    } else {
        invitation.details.invitationId = invitationId;
    }
    invitation.setFromDictionary(dictionary);
    // The details' merge resets them, so details without their own id would come out without any.
    if (MyTD_Utils::isStringEmptyOrNull(invitation.details.invitationId)) {
        invitation.details.invitationId = invitationId;
    }
    // The row written is that of the id now in the details. Called with "A" and a dictionary
    // naming "B", the merge starts from the record of A, but the row of B is saved.
    save(invitation);
    // The merge touches only the details and save only the row, so the answered copy has to catch
    // up here. With an empty details status it keeps the earlier local one, for example
    // "ACCEPTED".
    if (!invitation.details.status.empty()) invitation.status = invitation.details.status;
    return invitation;
}

void MyTD_Invitations_DBManager::save(const MyTD_Invitation& invitation) {
    log("save");
    const MyTD_Invitation_Details& details = invitation.details;
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    const auto owner = MyTD_DBSaveOwner(kClass, details.invitationId, "an invitation");
    if (!owner) return;
    MyTD_CoreDataManager& coreData = MyTandivo::coreDataManager();
    auto row = getDBInvitationById(details.invitationId);
    if (!row) {
        row = coreData.createEntity(DB_Invitations::kEntityName);
        if (!row) return;
        // The id and owner are written only when the row is made: an existing row was found by
        // these two values, so it already holds them.
        put(*row, DB_Invitations::invitationId, details.invitationId);
        put(*row, DB_Invitations::userId, *owner);
    }
    // Details without a status leave the column alone, so an answered invitation does not lose its
    // answer and return to the pending list.
    if (!details.status.empty()) put(*row, DB_Invitations::status, details.status);
    put(*row, DB_Invitations::json_details, details.getJson(DATA_FOR_DATABASE));
    // Repeated outside the JSON because getInvitationMaxTimestamp and
    // getInvitationIdsWithTimestamp query this column.
    put(*row, DB_Invitations::timestamp_creation, details.timestamp_creation);
    coreData.saveWithCompletion([] {});
}

}  // namespace tandivo
