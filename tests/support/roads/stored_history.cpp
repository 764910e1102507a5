#include "tests/support/roads/stored_history.h"

#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "conversations/MyTD_Messages_DBManager.h"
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

}  // namespace

void storeNewPosts(const std::vector<nlohmann::json>& dictionaries) {
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    const auto member = owner();
    if (!member) return;
    MyTD_CoreDataManager& coreData = MyTandivo::coreDataManager();
    for (const nlohmann::json& dictionary : dictionaries) {
        MyTD_Post post;
        post.setFromDictionary(dictionary);
        auto row = coreData.createEntity(DB_Posts::kEntityName);
        ASSERT_TRUE(row);
        const auto set = columnsOf(*row);
        set(DB_Posts::postId, post.details.postId);
        set(DB_Posts::ownerId, *member);
        // No member row of it yet: the badges count it as never shown to her, unless it is hidden.
        MyTD_Posts_DBManager::writeColumns(*row, post, std::nullopt);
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
        auto row = coreData.createEntity(DB_Messages::kEntityName);
        ASSERT_TRUE(row);
        const auto set = columnsOf(*row);
        set(DB_Messages::messageId, given.details.messageId);
        set(DB_Messages::ownerId, *member);
        set(DB_Messages::status, std::string("READ"));
        MyTD_Messages_DBManager::writeColumns(*row, message);
    }
    coreData.saveWithCompletion([] {});
}

}  // namespace tandivo::test
