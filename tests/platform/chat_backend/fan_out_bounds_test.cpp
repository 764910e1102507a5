#include "tests/platform/chat_backend/chat_backend_fixture.h"

#include <cstddef>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/commit.h"

namespace platform::chat_backend::test {
namespace {

constexpr const char* kGroup = "team-of-twenty-chars";

// A member's raw client writing what the engine's rules admit, and no more: the largest message, the largest
// group, and one byte or one member past them.
class FanOutBoundsTest : public ChatBackendTest {
protected:
    // Accounts for "m1" to "m<count>", signed up as a member's client would, without a Device.
    void makeAccounts(int count) {
        auto& auth = world.world().shared<cloud::AuthServer>();
        for (int i = 1; i <= count; ++i) ASSERT_TRUE(auth.signInWithCustomToken(*auth.mintCustomToken("m" + std::to_string(i)).value).ok());
    }

    // The group of owner A with members members-1 others ("m1", "m2", ...).
    static json groupOf(size_t members) {
        json node = {{"owner", "A"}, {"name", "Team"}, {"members", {{"A", 1}}}};
        for (size_t i = 1; i < members; ++i) node["members"]["m" + std::to_string(i)] = 1;
        return node;
    }

    // A group message with every key at the longest the rules admit.
    static json largestMessage() {
        json message = {{"text", std::string(65536, 't')},
                        {"type", std::string(64, 'y')},
                        {"subtype", std::string(64, 's')},
                        {"channel_type", "group"},
                        {"language", std::string(64, 'l')},
                        {"sender_fullname", std::string(6001, 'n')},
                        {"recipient_fullname", std::string(6001, 'r')},
                        {"timestamp", {{".sv", "timestamp"}}},
                        {"metadata", {{"src", std::string(4096, 'u')}, {"width", 4096}, {"height", 4096}}},
                        {"attributes", json::object()}};
        for (int i = 0; i < 16; ++i) {
            std::string key = std::string(62, 'k') + (i < 10 ? "0" : "") + std::to_string(i);
            message["attributes"][key] = std::string(4096, 'a');
        }
        return message;
    }

    // The bytes (as JSON text) the World's services write below apps/chat while fn runs and the World settles.
    size_t bytesWrittenWorldSide(const std::function<void()>& fn) {
        auto written = std::make_shared<size_t>(0);
        auto observed = server().observeCommits(chat(""), [written](const cloud::DatabaseCommit& commit) {
            if (!commit.worldSide) return;
            for (const auto& change : commit.changes) *written += change.path.size() + change.after.dump().size();
        });
        EXPECT_TRUE(observed.ok());
        fn();
        world.drain();
        return *written;
    }
};

TEST_F(FanOutBoundsTest, TheLargestMessageToTheLargestGroupStaysWithinItsBound) {
    makeAccounts(99);
    ASSERT_FALSE(write("A", std::string("groups/") + kGroup, groupOf(100)));
    const size_t written = bytesWrittenWorldSide(
        [&] { ASSERT_FALSE(write("A", std::string("users/A/messages/") + kGroup + "/big", largestMessage())); });
    std::cout << "[ figure   ] the backend wrote " << written << " bytes for the largest message to 100 members\n";
    EXPECT_TRUE(value(std::string("users/m99/messages/") + kGroup + "/big").is_object()) << "the last member has a copy";
    // 99 copies and 99 rows of at most 150,000 bytes each, and the sender's stamps and row.
    EXPECT_LE(written, 30'000'000u);

    // A key outside the message format never leaves the sender's copy.
    json extra = largestMessage();
    extra.erase("attributes");
    ASSERT_FALSE(write("A", std::string("users/A/messages/") + kGroup + "/plain", extra));
    EXPECT_FALSE(value(std::string("users/m1/messages/") + kGroup + "/plain").contains("attributes"));
}

// A control character takes six bytes as stored ("\u0001"): the bounds count what is stored, not what was typed.
TEST_F(FanOutBoundsTest, ControlCharactersCountAsTheyAreStored) {
    makeAccounts(99);
    ASSERT_FALSE(write("A", std::string("groups/") + kGroup, groupOf(100)));
    const std::string message = std::string("users/A/messages/") + kGroup + "/";

    // Every key at its longest in control characters: the sender's own write is already too large.
    json widest = largestMessage();
    widest["text"] = std::string(65536, '\x01');
    for (auto& [key, attribute] : widest["attributes"].items()) attribute = std::string(4096, '\x01');
    size_t written = bytesWrittenWorldSide([&] { EXPECT_TRUE(write("A", message + "widest", widest).has_value()); });
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(value(message + "widest").is_null());

    // Within the write limit (40,000 of them store 240,000 bytes) the sender keeps its copy, which reaches nobody.
    json stored = largestMessage();
    stored["text"] = std::string(40000, '\x01');
    stored["attributes"] = json::object();
    written = bytesWrittenWorldSide([&] { ASSERT_FALSE(write("A", message + "stored", stored)); });
    std::cout << "[ figure   ] the backend wrote " << written << " bytes for a message of control characters to 100 members\n";
    EXPECT_LE(written, 1'000u) << "the sender's stamps alone";
    EXPECT_TRUE(value(std::string("users/m1/messages/") + kGroup + "/stored").is_null());
    EXPECT_TRUE(value(std::string("users/m99/messages/") + kGroup + "/stored").is_null());
}

TEST_F(FanOutBoundsTest, BeyondTheBoundsTheSendersWriteIsRefused) {
    ASSERT_FALSE(write("A", std::string("groups/") + kGroup, groupOf(100)));
    const std::string message = std::string("users/A/messages/") + kGroup + "/";
    const auto with = [](const char* key, json value) {
        json made = largestMessage();
        made[key] = std::move(value);
        return made;
    };
    json tooManyAttributes = largestMessage();
    tooManyAttributes["attributes"]["one-more"] = "a";
    json unknownChild = largestMessage();
    unknownChild["mine"] = 1;
    struct Case {
        const char* what;
        json data;
    };
    const Case cases[] = {
        {"a text one byte longer", with("text", std::string(65537, 't'))},
        {"a sender name one byte longer", with("sender_fullname", std::string(6002, 'n'))},
        {"an attribute one byte longer", with("attributes", {{"link", std::string(4097, 'a')}})},
        {"an attribute that is a record", with("attributes", {{"link", {{"deep", "x"}}}})},
        {"a seventeenth attribute", tooManyAttributes},
        {"a child the format does not have", unknownChild},
        {"a metadata child the format does not have", with("metadata", {{"src", "x"}, {"mine", 1}})},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = "m" + std::to_string(++n);
        EXPECT_TRUE(write("A", message + id, c.data).has_value());
        EXPECT_TRUE(value(std::string("users/m1/messages/") + kGroup + "/" + id).is_null());
    }

    // The group itself: no 101st member, at creation or added later by its owner.
    EXPECT_TRUE(write("A", "groups/another-twenty-chars", groupOf(101)).has_value());
    EXPECT_TRUE(write("A", std::string("groups/") + kGroup + "/members/m100", 1).has_value());
    EXPECT_TRUE(value(std::string("groups/") + kGroup + "/members/m100").is_null());
}

TEST_F(FanOutBoundsTest, AGroupStoredPastTheRulesBeyondTheMaximumReachesNobody) {
    makeAccounts(100);
    ASSERT_FALSE(server().setValue(chat(std::string("groups/") + kGroup), groupOf(101)));
    ASSERT_FALSE(write("A", std::string("users/A/messages/") + kGroup + "/m1", textMessage("to all", "group")));
    EXPECT_TRUE(value(std::string("users/m1/messages/") + kGroup + "/m1").is_null());
}

TEST_F(FanOutBoundsTest, ANameInTheListThatIsNobodysAccountGetsNoCopy) {
    makeAccounts(1);
    ASSERT_FALSE(write("A", std::string("groups/") + kGroup, groupOf(3)));
    ASSERT_FALSE(write("A", std::string("users/A/messages/") + kGroup + "/m1", textMessage("to all", "group")));
    EXPECT_TRUE(value(std::string("users/m1/messages/") + kGroup + "/m1").is_object());
    EXPECT_TRUE(value(std::string("users/m2/messages/") + kGroup + "/m1").is_null());
}

}  // namespace
}  // namespace platform::chat_backend::test
