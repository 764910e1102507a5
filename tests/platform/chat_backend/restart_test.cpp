/*
 * Checks that stopping and starting the backend neither loses a message nor delivers it twice.
 * Three Worlds are opened one after another on the same folder: the first only commits A's
 * message, the second starts the backend and delivers it, the third starts it once more and must
 * change nothing. Everything they share passes through the disk, so each World has to end before
 * the next one opens the folder.
 */
#include <gtest/gtest.h>

#include "core/MyTD_CloudRules.h"
#include "platform/chat_backend/chat_backend_service.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/server.h"
#include "tests/support/json.h"
#include "tests/support/test_world.h"

namespace platform::chat_backend::test {
namespace {

using nlohmann::json;

// One life of a World kept on disk in folder, as the executable keeps it.
std::shared_ptr<World> worldIn(const std::filesystem::path& folder) {
    WorldOptions options = tandivo::test::TestWorld::seededOptions(folder);
    // Storage on disk is what lets the next World find the data of the last. Two hashing
    // iterations keep the sign-in quick.
    options.settings = {{"database.storage", "disk"}, {"auth.pbkdf2Iterations", "2"}};
    auto world = World::create(options);
    EXPECT_FALSE(tandivo::MyTD_CloudRules::loadRules(*world));
    return world;
}

TEST(ChatBackendRestartTest, AMessageCommittedBeforeTheStopIsDeliveredOnceAfterIt) {
    tandivo::test::TempFolder folder;
    {
        // The backend never ran here: the stop came right after the message's commit.
        auto world = worldIn(folder.path());
        auto device = world->makeDevice("A");
        auto& auth = world->shared<cloud::AuthServer>();
        auto session = auth.signInWithCustomToken(*auth.mintCustomToken("A").value);
        ASSERT_TRUE(session.ok());
        device->credentials().set({"A", session.value->idToken});
        std::optional<OptionalError> answer;
        // Written as a client would, with the placeholder that the database replaces by its own
        // time when it commits.
        cloud::Database::of(*device).reference("apps/chat/users/A/messages/B/m1").setValue(
            {{"text", "before the stop"}, {"type", "text"}, {"channel_type", "direct"}, {"timestamp", {{".sv", "timestamp"}}}},
            [&answer](const OptionalError& error, const cloud::DatabaseReference&) { answer = error; });
        world->drain();
        ASSERT_TRUE(answer.has_value() && !answer->has_value());
    }
    // Declared outside the blocks, to carry the delivered message over into the third World.
    json delivered;
    {
        auto world = worldIn(folder.path());
        // Asking for the service is what starts the backend in this World; draining then lets it
        // catch up on the message it finds.
        ASSERT_TRUE(world->shared<ChatBackendService>().address().ok());
        world->drain();
        auto& database = world->shared<cloud::DatabaseServer>();
        delivered = database.value("apps/chat/users/B/messages/A/m1");
        EXPECT_EQ(delivered["text"], "before the stop");
        EXPECT_EQ(delivered["sender"], "A");
        EXPECT_EQ(database.value("apps/chat/users/A/messages/B/m1/status"), 100);
        EXPECT_EQ(database.value("apps/chat/users/B/conversations/A/is_new"), true);
        // B has read it before the next stop.
        ASSERT_FALSE(database.setValue("apps/chat/users/B/conversations/A/is_new", false));
    }
    auto world = worldIn(folder.path());
    world->shared<ChatBackendService>();
    world->drain();
    auto& database = world->shared<cloud::DatabaseServer>();
    // Compares the whole message, so a repeated delivery that changed only its timestamp or status
    // would fail too.
    EXPECT_EQ(database.value("apps/chat/users/B/messages/A/m1"), delivered);
    EXPECT_EQ(database.value("apps/chat/users/B/conversations/A/is_new"), false) << "not delivered again";
}

}  // namespace
}  // namespace platform::chat_backend::test
