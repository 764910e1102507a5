// The history the roads store in one save (tests/support/roads/stored_history) against the rows the table
// managers write one at a time: a post and a read message stored both ways, with the same ids, one way on each
// member's phone, hold the same value in every column but the owner's. The one save writes the record's
// columns with the managers' own step; what it writes besides (the key columns, the status, the member state)
// fails here before the roads' scenes drift from what a member's phone holds.
#include <map>
#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/DB_Messages.h"
#include "core/DB_Posts.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTandivo.h"
#include "platform/store/model.h"
#include "posts/MyTD_Posts_DBManager.h"
#include "tests/messaging_ui/chat_screen_fixture.h"
#include "tests/support/roads/stored_history.h"

namespace tandivo::test {
namespace {

class StoredHistoryTest : public OneToOneChatTest {
protected:
    // Each column of the row but ownerId, by name, its value written out.
    static std::map<std::string, std::string> columnsOf(const std::optional<platform::store::Object>& row) {
        std::map<std::string, std::string> columns;
        if (!row) return columns;
        const auto entity = MyTandivo::coreDataManager().managedObjectModel().entity(row->entityName());
        for (const auto& attribute : entity->attributes) {
            if (attribute.name == "ownerId") continue;
            const platform::store::Value& value = row->value(attribute.name);
            std::string shown = std::holds_alternative<std::monostate>(value) ? "null" : "bytes";
            if (const auto* text = std::get_if<std::string>(&value)) shown = "text " + *text;
            if (const auto* number = std::get_if<int64_t>(&value)) shown = "integer " + std::to_string(*number);
            if (const auto* real = std::get_if<double>(&value)) shown = "real " + std::to_string(*real);
            if (const auto* flag = std::get_if<bool>(&value)) shown = *flag ? "true" : "false";
            columns[attribute.name] = shown;
        }
        return columns;
    }

    // The post's and the message's rows on the phone.
    std::map<std::string, std::string> postRow(const std::string& phoneName) {
        use(phoneName);
        return columnsOf(MyTandivo::dbManager().postsDBManager()->getDBPostById("p1"));
    }
    std::map<std::string, std::string> messageRow(const std::string& phoneName) {
        use(phoneName);
        return columnsOf(messageTable().getDBMessageById("m1"));
    }
};

TEST_F(StoredHistoryTest, RowsStoredInOneSaveAreThoseTheManagersWrite) {
    const nlohmann::json post = {{"details",
                                  {{"postId", "p1"},
                                   {"creatorId", "carla"},
                                   {"sectionId", "s1"},
                                   {"conversationId", "c7"},
                                   {"timestamp_creation", 1234}}}};
    MyTD_Message message = newMessage("c1", "1_V_1", "hello");
    message.details.messageId = "m1";
    message.details.senderId = "carla";
    message.details.timestamp_creation = 5678;

    use("A");
    MyTandivo::dbManager().postsDBManager()->insertUpdatePost("p1", post);
    messageTable().insertUpdateMessage(message);
    messageTable().insertUpdateMessageWithNewStatus("m1", "READ");
    use("B");
    storeNewPosts({post});
    storeReadMessages({message});

    const auto byManager = postRow("A");
    ASSERT_FALSE(byManager.empty());
    EXPECT_EQ(byManager.at(DB_Posts::member_state), "integer 1");
    EXPECT_EQ(postRow("B"), byManager);
    const auto messageByManager = messageRow("A");
    ASSERT_FALSE(messageByManager.empty());
    EXPECT_EQ(messageByManager.at(DB_Messages::status), "text READ");
    EXPECT_EQ(messageRow("B"), messageByManager);
}

}  // namespace
}  // namespace tandivo::test
