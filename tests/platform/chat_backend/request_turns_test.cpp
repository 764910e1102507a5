// The backend answers its HTTP calls while members write: a call's commits take their turn among the members'
// as the seed orders them, so one seed gives the same order of commits at every run, however fast the call
// travels.
#include "tests/platform/chat_backend/chat_backend_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::chat_backend::test {
namespace {

// C writes one message to D a task, each task queueing the next, until stop is set.
void writeUntil(Device& writer, std::shared_ptr<bool> stop, std::shared_ptr<int> written) {
    writer.mainQueue().async([&writer, stop, written] {
        if (*stop) return;
        const std::string id = "m" + std::to_string(++*written);
        cloud::Database::of(writer).reference(ChatBackendScene::chat("users/C/messages/D/" + id)).setValue(
            ChatBackendScene::textMessage("note " + id), [](const OptionalError&, const cloud::DatabaseReference&) {});
        writeUntil(writer, stop, written);
    });
}

// Every commit below apps/chat/ in the order the database made it, one line each: its changed paths.
std::vector<std::string> commitsOfARun() {
    ChatBackendScene scene;
    EXPECT_FALSE(scene.write("A", "users/A/messages/B/m1", ChatBackendScene::textMessage("hello")));
    auto commits = std::make_shared<std::vector<std::string>>();
    auto observed = scene.server().observeCommits(ChatBackendScene::chat(""), [commits](const cloud::DatabaseCommit& commit) {
        std::string line;
        for (const auto& change : commit.changes) line += change.path + " ";
        commits->push_back(line);
    });
    EXPECT_TRUE(observed.ok());
    const std::string token = scene.token("B");
    Device& writer = scene.member("C");
    scene.member("D");
    auto stop = std::make_shared<bool>(false);
    auto written = std::make_shared<int>(0);
    {
        DeviceScope scope(writer);
        writeUntil(writer, stop, written);
    }
    // C has written before the call, whichever Device the seed lets run first.
    EXPECT_TRUE(scene.world.waitFor([&] { return *written > 0; }));
    EXPECT_EQ(scene.call("DELETE", "/api/chat/conversations/A", token), 200);
    *stop = true;
    scene.world.drain();
    EXPECT_TRUE(scene.value("users/B/archived_conversations/A").is_object());
    return *commits;
}

TEST(BackendRequestTurnsTest, ASeedGivesTheSameOrderOfCommitsWhileMembersWrite) {
    const std::vector<std::string> first = commitsOfARun();
    const auto archived = std::find_if(first.begin(), first.end(), [](const std::string& line) {
        return line.find("/users/B/archived_conversations/A") != std::string::npos;
    });
    ASSERT_NE(archived, first.end()) << "the archive's commit was not heard";
    for (int again = 0; again < 3; ++again) EXPECT_EQ(commitsOfARun(), first) << "run " << again + 2;
}

}  // namespace
}  // namespace platform::chat_backend::test
