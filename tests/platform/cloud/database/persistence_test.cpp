#include <fstream>

#include <gtest/gtest.h>

#include "platform/cloud/database/database.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "tests/support/test_world.h"

namespace platform::cloud {
namespace {

using nlohmann::json;

// Worlds made one after another on the same data folder, as the executable restarting on its embedded default.
class DatabasePersistenceTest : public ::testing::Test {
protected:
    tandivo::test::TempFolder folder;

    std::shared_ptr<World> startWorld() {
        WorldOptions options;
        options.dataFolder = folder.path();
        options.settings = {{"database.storage", "disk"}, {"database.snapshotEvery", "4"}};
        return World::create(options);
    }
    std::filesystem::path logFile() const { return folder.path() / "database" / "log"; }
};

TEST_F(DatabasePersistenceTest, TheTreeSurvivesARestart) {
    {
        auto world = startWorld();
        auto device = world->makeDevice("phone");
        auto messages = Database::of(*device).reference("conversations/c1/messages");
        for (int i = 0; i < 10; ++i) messages.child("m" + std::to_string(i)).setValue({{"text", "hello " + std::to_string(i)}});
        messages.child("m3").removeValue();
        Database::of(*device).reference("").updateChildValues({{"users/u1/online", true}, {"users/u2", {{"name", "Bo"}}}});
        world->drain();
    }
    auto world = startWorld();
    auto& server = world->shared<DatabaseServer>();
    EXPECT_EQ(server.value("conversations/c1/messages").size(), 9u);
    EXPECT_TRUE(server.value("conversations/c1/messages/m3").is_null());
    EXPECT_EQ(server.value("conversations/c1/messages/m9/text"), "hello 9");
    EXPECT_EQ(server.value("users"), json::parse(R"({"u1":{"online":true},"u2":{"name":"Bo"}})"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "database" / "snapshot.json"));

    // A client of the restarted World sees the same tree.
    auto device = world->makeDevice("phone");
    std::optional<json> seen;
    Database::of(*device).reference("users/u2/name").observeSingle(DatabaseEventType::Value,
        [&](const DataSnapshot& snapshot, const std::optional<std::string>&) { seen = snapshot.value(); });
    world->drain();
    EXPECT_EQ(seen, json("Bo"));
}

TEST_F(DatabasePersistenceTest, ATornLastWriteIsCutOffAndTheRestKept) {
    {
        auto world = startWorld();
        auto& server = world->shared<DatabaseServer>();
        for (int i = 0; i < 6; ++i) server.setValue("n/" + std::to_string(i), i);  // a snapshot after 4, two in the log
    }
    {
        std::ofstream append(logFile(), std::ios::app);
        append << "0123456789abcdef {\"sequence\":7,\"puts\":[[\"/n/6\",6";  // a killed process, mid-line
    }
    {
        LogCapture log;
        auto world = startWorld();
        auto& server = world->shared<DatabaseServer>();
        EXPECT_TRUE(log.contains("cutting a torn write off the end"));
        EXPECT_EQ(server.value("n"), json::parse("[0,1,2,3,4,5]"));
        EXPECT_FALSE(server.setValue("n/6", 60)) << "writes go on after the cut";
    }
    auto world = startWorld();
    EXPECT_EQ(world->shared<DatabaseServer>().value("n/6"), 60);
}

TEST_F(DatabasePersistenceTest, ADamagedLineEndsTheReplayAndADamagedSnapshotIsKeptAside) {
    {
        auto world = startWorld();
        auto& server = world->shared<DatabaseServer>();
        for (int i = 0; i < 6; ++i) server.setValue("n/" + std::to_string(i), i);
    }
    {
        std::fstream log(logFile(), std::ios::in | std::ios::out);
        log.seekp(20);
        log.put('X');  // the first logged write after the snapshot no longer matches its checksum
    }
    LogCapture log;
    {
        auto world = startWorld();
        EXPECT_EQ(world->shared<DatabaseServer>().value("n"), json::parse("[0,1,2,3]"));
    }
    {
        std::ofstream snapshot(folder.path() / "database" / "snapshot.json", std::ios::trunc);
        snapshot << "{not json";
    }
    auto world = startWorld();
    EXPECT_TRUE(world->shared<DatabaseServer>().value("").is_null());
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "database" / "snapshot.json.damaged"));
    EXPECT_TRUE(log.contains("is damaged"));
}

}  // namespace
}  // namespace platform::cloud
