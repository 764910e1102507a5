#pragma once
// The invitation table: one DB_Invitations row per invitation and owning user, holding the details as JSON
// with their status and creation time as columns for the pending list and the mailbox listener's start
// time. Held by the store owner (MyTandivo dbManager invitationsDBManager); any thread may call it. Each
// operation holds the store lock from its first fetch to its save, so an insert-or-update is one step for
// every other user of the store.
//
// Rows belong to the logged user they were stored for: with nobody logged in nothing is read (none or an
// empty list) and nothing is written (the insert-or-update operations still answer the merged record).
// Rows are never deleted: an answered invitation keeps its row and leaves the pending list.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "conversations/MyTD_Invitation.h"
#include "platform/store/object.h"

namespace tandivo {

class MyTD_Invitations_DBManager {
public:
    MyTD_Invitations_DBManager() = default;
    MyTD_Invitations_DBManager(const MyTD_Invitations_DBManager&) = delete;
    MyTD_Invitations_DBManager& operator=(const MyTD_Invitations_DBManager&) = delete;

    // The logged user's row of that invitation, or none.
    std::optional<platform::store::Object> getDBInvitationById(const std::string& invitationId);
    // The stored invitation, or none.
    std::optional<MyTD_Invitation> getInvitationById(const std::string& invitationId);
    // A new record: details from the row's JSON (defaults without it), local status from the status column
    // ("PENDING" without it).
    MyTD_Invitation invitationFromDB(const platform::store::Object& row);
    // The largest creation time among that user's rows; 0 without rows.
    int64_t getInvitationMaxTimestamp(const std::string& userId);
    // The ids of that user's rows created at timestamp, in no set order.
    std::vector<std::string> getInvitationIdsWithTimestamp(const std::string& userId, int64_t timestamp);
    // The logged user's invitations whose stored status is "PENDING", newest first (equal times in no set
    // order).
    std::vector<MyTD_Invitation> getPendingInvitations();

    // The record's details, as insertUpdateInvitation with their id and the record's DATA_FOR_DATABASE
    // dictionary: the record's own local status plays no part.
    MyTD_Invitation insertUpdateInvitation(const MyTD_Invitation& invitation);
    // The stored invitation, or a new one whose details carry invitationId, takes the invitation node
    // ({"details": {...}}) and is saved. The details' own "invitationId" decides the row; details without
    // one keep invitationId. Answers the record with the local status just saved.
    MyTD_Invitation insertUpdateInvitation(const std::string& invitationId, const nlohmann::json& dictionary);
    // Writes the details into the logged user's row of their invitation id (made when missing) and saves;
    // the status column follows the details' status when it has one. A record without invitation id, or
    // nobody logged in, stores nothing (log line only).
    void save(const MyTD_Invitation& invitation);
};

}  // namespace tandivo
