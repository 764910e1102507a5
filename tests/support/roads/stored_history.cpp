#include "tests/support/roads/stored_history.h"

#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/DB_Messages.h"
#include "core/DB_Posts.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTandivo.h"
#include "posts/MyTD_Post.h"

namespace tandivo::test {
namespace {

// The member logged in on the current phone, for whom the rows are stored; fails the test when nobody is.
std::optional<std::string> owner() {
    std::optional<std::string> logged = MyTandivo::dbManager().loggedUserId();
    EXPECT_TRUE(logged) << "the history is stored for the member logged in";
    return logged;
}

// The setter of row's columns: a column the store refuses fails the test.
auto columnsOf(platform::store::Object& row) {
    return [&row](const char* column, platform::store::Value value) {
        EXPECT_FALSE(row.set(column, std::move(value))) << column;
    };
}

}  // namespace

void storeNewPosts(const std::vector<nlohmann::json>& dictionaries) {
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    const auto member = owner();
    if (!member) return;
    MyTD_CoreDataManager& coreData = MyTandivo::coreDataManager();
    for (const nlohmann::json& dictionary : dictionaries) {
        MyTD_Post post;
        post.setFromDictionary(dictionary);
        const MyTD_Post_Details& details = post.details;
        auto row = coreData.createEntity(DB_Posts::kEntityName);
        ASSERT_TRUE(row);
        const auto set = columnsOf(*row);
        set(DB_Posts::postId, details.postId);
        set(DB_Posts::ownerId, *member);
        if (!details.conversationId.empty()) set(DB_Posts::conversationId, details.conversationId);
        if (!details.sectionId.empty()) set(DB_Posts::sectionId, details.sectionId);
        set(DB_Posts::json_main, post.main.getJson(DATA_FOR_DATABASE));
        set(DB_Posts::json_counters, post.counters.getJson(DATA_FOR_DATABASE));
        set(DB_Posts::json_details, details.getJson(DATA_FOR_DATABASE));
        set(DB_Posts::timestamp_creation, details.timestamp_creation);
        set(DB_Posts::creatorId, details.creatorId);
        // No member row of it yet: the badges count it as never shown to her, unless it is hidden.
        set(DB_Posts::member_state, details.isStatusAvailable() ? DB_Posts::kMemberNoRow : DB_Posts::kMemberHidden);
    }
    coreData.saveWithCompletion([] {});
}

void storeReadMessages(const std::vector<MyTD_Message>& messages) {
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    const auto member = owner();
    if (!member) return;
    MyTD_CoreDataManager& coreData = MyTandivo::coreDataManager();
    for (const MyTD_Message& given : messages) {
        // As the manager merges it into a message it does not hold.
        MyTD_Message message;
        message.setFromDictionary(given.getDictionary(DATA_FOR_DATABASE));
        if (message.details.messageId.empty()) message.details.messageId = given.details.messageId;
        const MyTD_Message_Details& details = message.details;
        auto row = coreData.createEntity(DB_Messages::kEntityName);
        ASSERT_TRUE(row);
        const auto set = columnsOf(*row);
        set(DB_Messages::messageId, given.details.messageId);
        set(DB_Messages::ownerId, *member);
        set(DB_Messages::status, std::string("READ"));
        set(DB_Messages::json_details, details.getJson(DATA_FOR_DATABASE));
        set(DB_Messages::json_media, message.media.getJson(DATA_FOR_DATABASE));
        set(DB_Messages::json_recipients, message.recipients.getJson(DATA_FOR_DATABASE));
        if (!details.conversationId.empty()) set(DB_Messages::conversationId, details.conversationId);
        if (!details.conversation_type.empty()) set(DB_Messages::conversation_type, details.conversation_type);
        if (!details.message_type.empty()) set(DB_Messages::message_type, details.message_type);
        set(DB_Messages::timestamp_creation, details.timestamp_creation);
        set(DB_Messages::availability_status, details.availability_status);
    }
    coreData.saveWithCompletion([] {});
}

}  // namespace tandivo::test
