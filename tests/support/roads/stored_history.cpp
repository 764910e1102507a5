#include "tests/support/roads/stored_history.h"

#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "conversations/MyTD_Messages_DBManager.h"
#include "core/DB_Invitations.h"
#include "core/DB_Media.h"
#include "core/DB_Messages.h"
#include "core/DB_Posts.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTandivo.h"
#include "posts/MyTD_Post.h"
#include "posts/MyTD_Posts_DBManager.h"

namespace tandivo::test {
namespace {

// The member logged in on the current phone, for whom the rows are stored; fails the test when nobody is.
std::optional<std::string> owner() {
    std::optional<std::string> logged = MyTandivo::dbManager().loggedUserId();
    EXPECT_TRUE(logged) << "the history is stored for the member logged in";
    return logged;
}

// The setter of row's key columns and status: a value the store refuses fails the test.
auto columnsOf(platform::store::Object& row) {
    return [&row](const char* column, platform::store::Value value) {
        EXPECT_FALSE(row.set(column, std::move(value))) << column;
    };
}

// Each item stored as a new row of the entity for the logged member, its columns set by fill(row, set, item,
// member), all in one save.
template <class Item, class Fill>
void storeRows(const char* entity, const std::vector<Item>& items, Fill fill) {
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    const auto member = owner();
    if (!member) return;
    MyTD_CoreDataManager& coreData = MyTandivo::coreDataManager();
    for (const Item& item : items) {
        auto row = coreData.createEntity(entity);
        ASSERT_TRUE(row);
        fill(*row, columnsOf(*row), item, *member);
    }
    coreData.saveWithCompletion([] {});
}

}  // namespace

void storeNewPosts(const std::vector<nlohmann::json>& dictionaries) {
    storeRows(DB_Posts::kEntityName, dictionaries,
              [](platform::store::Object& row, const auto& set, const nlohmann::json& dictionary,
                 const std::string& member) {
                  MyTD_Post post;
                  post.setFromDictionary(dictionary);
                  set(DB_Posts::postId, post.details.postId);
                  set(DB_Posts::ownerId, member);
                  // No member row of it yet: the badges count it as never shown to her, unless it is hidden.
                  MyTD_Posts_DBManager::writeColumns(row, post, std::nullopt);
              });
}

void storeNewInvitations(const std::vector<MyTD_Invitation_Details>& invitations) {
    storeRows(DB_Invitations::kEntityName, invitations,
              [](platform::store::Object&, const auto& set, const MyTD_Invitation_Details& details,
                 const std::string& member) {
                  set(DB_Invitations::invitationId, details.invitationId);
                  set(DB_Invitations::userId, member);
                  set(DB_Invitations::status, details.status);
                  set(DB_Invitations::json_details, details.getJson(DATA_FOR_DATABASE));
                  set(DB_Invitations::timestamp_creation, details.timestamp_creation);
              });
}

void storeImages(const std::vector<std::string>& mediaIds) {
    storeRows(DB_Media::kEntityName, mediaIds,
              [](platform::store::Object&, const auto& set, const std::string& mediaId, const std::string& member) {
                  set(DB_Media::mediaId, mediaId);
                  set(DB_Media::ownerId, member);
                  set(DB_Media::media_type, std::string("IMAGE"));
                  set(DB_Media::thumbnail_url, "https://example.com/" + mediaId + ".png");
                  set(DB_Media::timestamp_update, int64_t{1000});
              });
}

void storeReadMessages(const std::vector<MyTD_Message>& messages) {
    storeRows(DB_Messages::kEntityName, messages,
              [](platform::store::Object& row, const auto& set, const MyTD_Message& given, const std::string& member) {
                  // As the manager merges it into a message it does not hold.
                  MyTD_Message message;
                  message.setFromDictionary(given.getDictionary(DATA_FOR_DATABASE));
                  if (message.details.messageId.empty()) message.details.messageId = given.details.messageId;
                  set(DB_Messages::messageId, given.details.messageId);
                  set(DB_Messages::ownerId, member);
                  set(DB_Messages::status, std::string("READ"));
                  MyTD_Messages_DBManager::writeColumns(row, message);
              });
}

}  // namespace tandivo::test
