// What a member can make the others read about themselves through a raw client, with the shipped rules as
// the application loads them: the public node and the search copy take the server's times, texts no longer
// than the screens let a member type, no child their records lack, and counters that move by one. Each
// hostile write is refused while the application's own write of the same node passes.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/application_nodes.h"
#include "tests/support/cloud_peer.h"
#include "tests/support/json.h"
#include "tests/users/users_cloud_fixture.h"

namespace tandivo::test {
namespace {

using nlohmann::json;
using UsersForeignOutcome = std::optional<platform::Error>;
using Nodes = ApplicationNodes;

// Midnight UTC on 1 January 2100, in milliseconds since 1970, the same unit as the world's clock.
constexpr int64_t kUsersYear2100Ms = 4102444800000;

// Ana started on her phone through the log-in start; mallory with a public node and a search copy written
// by hand, as the application writes them.
class MyTD_Users_ForeignWritesTest : public UsersCloudTest {
protected:
    // Ana's phone and log-in come first, then the second client with its own uid. The two writes
    // answer an optional error, and asserting that it is empty proves that well-formed nodes pass
    // the rules. A later refusal is then due to the value a case changes.
    void SetUp() override {
        ana_ = startPhone("a", "ana@example.com");
        runLoginStart();
        mallory_.emplace(world_, "mallory");
        ASSERT_FALSE(peer().write(Nodes::path(""), Nodes::publicPartHoldingName(mallory(), "Mallory"), true));
        ASSERT_FALSE(peer().write(Nodes::path("users_search/" + mallory()), Nodes::searchCopy(mallory(), "Mallory"), true));
    }

    CloudPeer& peer() { return *mallory_; }
    const std::string& mallory() const { return mallory_->uid(); }
    static std::string publicOf(const std::string& uid) { return "users/" + uid + "/public"; }
    UsersForeignOutcome peerUpdate(const std::string& path, const json& values) {
        return peer().write(Nodes::path(path), values, true);
    }
    // Writing null is how a node is removed, so a removal passes through the same rules as any
    // other write.
    UsersForeignOutcome peerRemove(const std::string& path) { return peer().write(Nodes::path(path), nullptr); }
    // A transaction of mallory's adding amount to one of her public counters.
    UsersForeignOutcome peerAdds(const std::string& counter, int64_t amount) {
        // A counter that is missing or not a number counts as 0, so adding 1 to it proposes 1. The
        // rules then judge the proposed sum against the stored value.
        return peer().transaction(Nodes::path(publicOf(mallory()) + "/counters/" + counter), [amount](const json& current) {
            return json((current.is_number() ? current.get<int64_t>() : 0) + amount);
        });
    }
    // One of ana's writes through the application, answered with its error.
    template <class Call>
    UsersForeignOutcome anaWrites(Call call) {
        // Makes Ana's phone the acting device before the call, since the cases also write through
        // the other client.
        use("a");
        Written written;
        call(written.completion());
        world_.drain();
        // Without this count, a completion that was not called would leave the error empty and
        // look like an accepted write.
        EXPECT_EQ(written.calls, 1);
        return written.error;
    }
    // Ana's profile saved as the profile screen saves it.
    UsersForeignOutcome anaSavesProfile(const std::string& firstname, const std::string& affiliation) {
        // Works on a copy of the logged-in details, so the saved profile differs from the present
        // one in these two texts alone.
        MyTD_User_Public_Details details = *logged().getUserLoggedPublicDetails();
        details.firstname = firstname;
        details.affiliation = affiliation;
        return anaWrites([&](auto done) { logged().updateUserPublicDetails(details, done); });
    }

    std::string ana_;
    // Optional because the client needs the world and is created in SetUp. peer() and mallory()
    // dereference it and may be used only after that.
    std::optional<CloudPeer> mallory_;
};

TEST_F(MyTD_Users_ForeignWritesTest, APublicNodeAndASearchCopyTakeOnlyTheServersTimes) {
    const json future = kUsersYear2100Ms;
    const std::string mine = publicOf(mallory());
    // Each case holds its name, the device, the write and whether it must pass. A time one minute
    // in the past is refused like the one in 2100, so the rule asks for the server's own time and
    // not merely for one that is not in the future. The lambdas capture the locals above by
    // reference, which must outlive expectRules.
    const std::vector<RuleCase> cases = {
        {"last online in 2100", "a", [&] { return peerUpdate(mine + "/status", {{"last_online_timestamp", future}}); }, false},
        {"last online by the device's clock", "a",
         [&] { return peerUpdate(mine + "/status", {{"last_online_timestamp", world_.world().nowMs() - 60000}}); }, false},
        {"last online as the application writes it", "a",
         [&] { return peerUpdate(mine + "/status", {{"last_online_timestamp", serverTimestampPlaceholder()}}); }, true},
        {"the application's presence", "a",
         [&] {
             // setOnline takes no completion here, so the outcome is read back from the cloud. The
             // stored time must equal the world's clock exactly, and a mismatch is turned into an
             // error so that the case reads like a refused write.
             users().setOnline();
             world_.drain();
             return cloud(publicOf(ana_) + "/status/last_online_timestamp") == json(world_.world().nowMs())
                        ? UsersForeignOutcome()
                        : UsersForeignOutcome(platform::Error{"test", 1, "not the server's time"});
         },
         true},
        {"details changed in 2100", "a", [&] { return peerUpdate(mine + "/details", {{"timestamp_update", future}}); }, false},
        {"details created in 2100", "a", [&] { return peerUpdate(mine + "/details", {{"timestamp_creation", future}}); }, false},
        {"counters changed in 2100", "a", [&] { return peerUpdate(mine + "/counters", {{"timestamp_update", future}}); }, false},
        {"the application's profile", "a", [&] { return anaSavesProfile("Anna", "Mauriziano"); }, true},
        {"a search copy changed in 2100", "a",
         [&] { return peerUpdate("users_search/" + mallory(), {{"timestamp_update", future}}); }, false},
        {"the application's search copy", "a",
         [&] {
             // The details go out unchanged. The case passes because updateUserSearch writes a
             // time that the rules accept, whatever time the details hold.
             MyTD_User_Public_Details details = *logged().getUserLoggedPublicDetails();
             return anaWrites([&](auto done) { users().updateUserSearch(details, ana_, done); });
         },
         true},
    };
    expectRules(cases);
}

TEST_F(MyTD_Users_ForeignWritesTest, ATextIsNoLongerThanTheScreensTakeAndNoRecordGrowsAChildOfItsOwn) {
    const auto text = [](size_t bytes) { return std::string(bytes, 'x'); };
    // The euro sign is one character but three bytes in UTF-8. A name of 100 signs takes 300 bytes
    // and an affiliation of 10000 takes 30000, one byte below the refused 30001. The application's
    // longest texts must pass even when written entirely in such characters.
    std::string longName;
    for (int i = 0; i < 100; ++i) longName += "\u20ac";
    std::string longAffiliation;
    for (int i = 0; i < 10000; ++i) longAffiliation += "\u20ac";
    const std::string mine = publicOf(mallory());
    // Most rows change a single child of a node that SetUp stored in an accepted form, so the
    // length, the foreign user id or the unknown child is what gets refused. The row with Ana's
    // profile is the counterpart that has to pass.
    const std::vector<RuleCase> cases = {
        {"a first name longer than any screen takes", "a",
         [&] { return peerUpdate(mine + "/details", {{"firstname", text(3001)}}); }, false},
        {"an affiliation longer than its editor takes", "a",
         [&] { return peerUpdate(mine + "/details", {{"affiliation", text(30001)}}); }, false},
        {"a picture address longer than any", "a", [&] { return peerUpdate(mine + "/details", {{"image_url", text(4097)}}); }, false},
        {"details naming another member", "a", [&] { return peerUpdate(mine + "/details", {{"userId", ana_}}); }, false},
        {"details with a child of their own", "a", [&] { return peerUpdate(mine + "/details", {{"extra", 1}}); }, false},
        {"a status with a child of its own", "a", [&] { return peerUpdate(mine + "/status", {{"extra", 1}}); }, false},
        {"counters with one of their own", "a", [&] { return peerUpdate(mine + "/counters", {{"counter_fans", 1}}); }, false},
        {"a public node with a child of its own", "a", [&] { return peerUpdate(mine, {{"extra", 1}}); }, false},
        {"a user node with a child of its own", "a", [&] { return peerUpdate("users/" + mallory(), {{"extra", 1}}); }, false},
        {"the application's longest texts", "a", [&] { return anaSavesProfile(longName, longAffiliation); }, true},
        {"a search copy with a long first name", "a",
         [&] { return peerUpdate("users_search/" + mallory(), {{"firstname", text(3001)}}); }, false},
        {"a search copy with a child of its own", "a",
         [&] { return peerUpdate("users_search/" + mallory(), {{"extra", 1}}); }, false},
        {"a search copy naming another member", "a",
         [&] { return peerUpdate("users_search/" + mallory(), {{"userId", ana_}}); }, false},
    };
    expectRules(cases);
    // This needs the profile row above to have run. The text can be compared unchanged because the
    // search copy's lower-casing and stripping do not alter a row of euro signs.
    EXPECT_EQ(cloud("users_search/" + ana_ + "/affiliation"), longAffiliation) << "the search copy followed the profile";
}

TEST_F(MyTD_Users_ForeignWritesTest, PublicCountersMoveByOneAndNeverGoAway) {
    const std::string counters = publicOf(mallory()) + "/counters";
    // Moving by one is not enough by itself: likes and views of her own posts are refused even at
    // plus one. Streamed seconds follow another measure: 3600 pass at once, while 86401, one
    // second more than the 86400 of a day, do not. Removing a counter, or a node above it, is
    // refused as well.
    const std::vector<RuleCase> cases = {
        {"a counter set at will", "a", [&] { return peerUpdate(counters, {{"counter_public_messages_sent", 1000}}); }, false},
        {"a counter moved by two", "a", [&] { return peerAdds("counter_public_messages_sent", 2); }, false},
        {"a counter moved back", "a", [&] { return peerAdds("counter_post_created", -1); }, false},
        {"a counter moved by one", "a", [&] { return peerAdds("counter_public_messages_sent", 1); }, true},
        {"the likes of one's posts", "a", [&] { return peerAdds("counter_post_likes", 1); }, false},
        {"the views of one's posts", "a", [&] { return peerAdds("counter_post_visualizations", 1); }, false},
        {"more than a day streamed at once", "a", [&] { return peerAdds("counter_public_livestreaming_seconds", 86401); }, false},
        {"an hour streamed", "a", [&] { return peerAdds("counter_public_livestreaming_seconds", 3600); }, true},
        {"the counters removed", "a", [&] { return peerRemove(counters); }, false},
        {"one counter removed", "a", [&] { return peerRemove(counters + "/counter_post_created"); }, false},
        {"the last-online time removed", "a", [&] { return peerRemove(publicOf(mallory()) + "/status"); }, false},
        {"the public node removed", "a", [&] { return peerRemove(publicOf(mallory())); }, false},
        {"the application's counters", "a",
         [&] {
             // These three calls report nothing back, so the case drains the world and reads Ana's
             // counters from the cloud. A missing counter reads as 0 and fails, and the error
             // carries the stored values for the message.
             users().addPublicMessageSent();
             users().addPublicPostCreated();
             users().addPublicLivestreaming(90);
             world_.drain();
             const json stored = cloud(publicOf(ana_) + "/counters");
             return stored.value("counter_public_messages_sent", 0) == 1 && stored.value("counter_post_created", 0) == 1 &&
                            stored.value("counter_public_livestreaming_seconds", 0) == 90
                        ? UsersForeignOutcome()
                        : UsersForeignOutcome(platform::Error{"test", 1, "counters " + stored.dump()});
         },
         true},
    };
    expectRules(cases);
    // Reads what the whole list left behind. The default of -1 tells a missing counter from one at
    // 0, so counter_post_created must still exist after the refused removals. The 1 and the 3600
    // come from the two accepted transactions, and the refused amounts left no trace.
    const json stored = cloud(counters);
    EXPECT_EQ(stored.value("counter_public_messages_sent", -1), 1);
    EXPECT_EQ(stored.value("counter_post_created", -1), 0);
    EXPECT_EQ(stored.value("counter_public_livestreaming_seconds", -1), 3600);
}

}  // namespace
}  // namespace tandivo::test
