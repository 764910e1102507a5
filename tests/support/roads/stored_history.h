#pragma once
// A history of posts, invitations, images or messages put in the current phone's store for its logged member in one save, for the
// roads over them: stored one by one through the table managers, each commits and reads the store first (a post
// three times, a message twice over two writes), which took most of those roads' set-up.
#include <vector>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Invitation_Details.h"
#include "conversations/MyTD_Message.h"

namespace tandivo::test {

// Each dictionary ({"details": {"postId": ...}, ...}) stored as a post the store does not hold yet, before the
// member has a row of it: the row MyTD_Posts_DBManager::insertUpdatePost writes for it, all in one save.
void storeNewPosts(const std::vector<nlohmann::json>& dictionaries);

// Each invitation stored as one the store does not hold yet: the row MyTD_Invitations_DBManager's
// insertUpdateInvitation writes for it, all in one save.
void storeNewInvitations(const std::vector<MyTD_Invitation_Details>& invitations);

// A row of the media table for each id, an image not yet fetched, as the store keeps one of each image of a
// conversation, a member or a message it showed; all in one save.
void storeImages(const std::vector<std::string>& mediaIds);

// Each message, with its id, stored as one the store does not hold yet and then read: the row
// MyTD_Messages_DBManager's insertUpdateMessage and then insertUpdateMessageWithNewStatus(id, "READ") write for
// it, all in one save.
void storeReadMessages(const std::vector<MyTD_Message>& messages);

}  // namespace tandivo::test
