// The access rules of posts, written straight through each phone's database client: who may create a post in
// which section, and what may change afterwards (only the author's details and main, never its id, author,
// discussion or creation time, never the counters, nothing removed).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cloud/auth/client.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/database.h"
#include "tests/core/application_nodes.h"
#include "tests/posts/posts_cloud_fixture.h"
#include "tests/support/cloud_peer.h"
#include "tests/support/json.h"

namespace tandivo::test {
namespace {

using nlohmann::json;
using Nodes = ApplicationNodes;

// Drives raw database writes through several signed-up phones and compares the cloud's answer, and
// often the stored data, with what the access rules of posts should give. SetUp() fills uids_,
// body() turns those ids into a post and stores the discussion it names, and allowed() sends one
// write as one member and waits for the answer. The phone chosen with use() stays current, so a
// step picks its phone before it reaches for a client. The last test adds a separate cloud peer
// and the application's own publishing, to hold the rules against both.
class MyTD_Posts_RulesTest : public PostsCloudTest {
protected:
    // The listed sponsor sam and administrator boss proved their addresses; sue@example.com, a listed
    // sponsor's address too, was signed up by someone who never could.
    void SetUp() override {
        uids_["ana"] = startPhone("ana", "ana@example.com");
        uids_["bob"] = startPhone("bob", "bob@example.com");
        uids_["sam"] = startPhone("sam", "sam@example.com");
        proveAddress("sam@example.com");
        uids_["boss"] = startPhone("boss", "boss@example.com");
        proveAddress("boss@example.com");
        // Unlike sam and boss, sue gets no proveAddress() call, so the cases below can tell a
        // listed address from a proved one.
        uids_["sue"] = startPhone("sue", "sue@example.com");
    }

    // A post node naming its public discussion, which exists in the cloud (written past the rules).
    json body(const std::string& creator, const std::string& postId, const std::string& sectionId, int likes = 0) {
        // This write happens on every call, even for a post that is expected to be refused, so a
        // missing discussion is never what causes the refusal.
        setCloud("conversations/c-" + postId + "/info/details",
                 {{"conversationId", "c-" + postId}, {"conversation_type", "PUBLIC_GROUP"}, {"postId", postId}});
        // Both times are server placeholders, which the cloud replaces with its own clock. The
        // creator must already be in uids_: operator[] would quietly insert an empty id for an
        // unknown name. A likes value other than 0 builds a post whose counters do not start from
        // zero.
        return {{"details", {{"postId", postId}, {"creatorId", uids_[creator]}, {"sectionId", sectionId},
                             {"conversationId", "c-" + postId}, {"timestamp_creation", {{".sv", "timestamp"}}}}},
                {"main", {{"title", "t"}, {"medias", {{"m1", {{"mediaId", "m1"}, {"sequence", 1}}}}}}},
                {"counters", {{"counter_likes", likes}, {"timestamp_update", {{".sv", "timestamp"}}}}}};
    }

    // Whether the phone's member may make the write: an update of values below posts/<path>, or a set
    // when asked.
    bool allowed(const std::string& phoneName, const std::string& path, const json& values, bool set = false) {
        // phone() gives the current phone, so the member has to be chosen before the reference is
        // made.
        use(phoneName);
        const auto ref = platform::cloud::Database::of(phone()).reference("test_marsek/posts/" + path);
        // The outer optional tells whether the completion ran at all, the inner one holds its
        // error. An accepted write leaves an outer value with an empty inner one, and a refused
        // write leaves both filled.
        std::optional<std::optional<platform::Error>> answer;
        const auto record = [&](const auto& error, const auto&) { answer = error; };
        // setValue replaces the whole node, so children left out disappear and a null value
        // removes it. updateChildValues replaces just the children it names, and its keys may be
        // paths that reach deeper.
        if (set) ref.setValue(values, record);
        else ref.updateChildValues(values, record);
        // The answer is read only after the pending work has run. A write that is never answered
        // fails the expectation below, so it cannot pass for a refusal even though false is
        // returned.
        world_.drain();
        EXPECT_TRUE(answer) << "answered";
        return answer && !*answer;
    }

    // Account ids by phone name, filled as phones sign up or sign in and read when a post names
    // its creator.
    std::map<std::string, std::string> uids_;
};

// Each case writes to a key of its own, its name, so an accepted post does not get in the way of
// the next case.
TEST_F(MyTD_Posts_RulesTest, APostIsCreatedByItsAuthorInASectionThatAdmitsThem) {
    // writer is the phone that sends the post and creator the author written in it; they differ
    // only where a member posts in another's name. idMatches set to false gives the post an id
    // other than its key.
    struct Case {
        const char* name;
        const char* writer;
        const char* section;
        const char* creator;  // the author the post names
        bool idMatches;
        int likes;
        bool allowed;
    };
    // The refused rows can be read against the first one: ana in the normal section is accepted,
    // and changing just the section, the author, the id or the likes turns that into a refusal.
    const std::vector<Case> cases = {
        {"memberInNormal", "ana", kNormalSection, "ana", true, 0, true},
        {"memberInAdmin", "ana", kAdminSection, "ana", true, 0, false},
        {"memberInSponsor", "ana", kSponsorSection, "ana", true, 0, false},
        {"sponsorInSponsor", "sam", kSponsorSection, "sam", true, 0, true},
        {"sponsorInAdmin", "sam", kAdminSection, "sam", true, 0, false},
        {"adminInAdmin", "boss", kAdminSection, "boss", true, 0, true},
        {"unprovedSponsorInSponsor", "sue", kSponsorSection, "sue", true, 0, false},
        {"missingSection", "ana", "nowhere", "ana", true, 0, false},
        {"anotherAuthor", "ana", kNormalSection, "bob", true, 0, false},
        {"idOfAnotherKey", "ana", kNormalSection, "ana", false, 0, false},
        {"countersNotFromZero", "ana", kNormalSection, "ana", true, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For idOfAnotherKey the details say "elsewhere" while the write goes to
        // posts/idOfAnotherKey. The discussion is stored as c-elsewhere and agrees with the
        // details, so the key is the one mismatch.
        json post = body(c.creator, c.idMatches ? c.name : "elsewhere", c.section, c.likes);
        EXPECT_EQ(allowed(c.writer, c.name, post), c.allowed);
        // The cloud is read as well as the answer, so a refused post that was stored anyway, or an
        // accepted one that was lost, fails here.
        EXPECT_EQ(cloud(std::string("posts/") + c.name).is_null(), !c.allowed);
    }
    // Where a post exists, nobody creates it again.
    EXPECT_FALSE(allowed("bob", "memberInNormal", body("bob", "memberInNormal", kNormalSection)));
    // Ana is the stored author and the section admits her, yet the repeat is refused: it would
    // give the post a new creation time and write its counters again.
    EXPECT_FALSE(allowed("ana", "memberInNormal", body("ana", "memberInNormal", kNormalSection)));
}

// A role comes from an address its owner proved: whoever signed up with a listed address first gains nothing
// by it, and the address's owner takes the account over with the password reset mailed there.
TEST_F(MyTD_Posts_RulesTest, AListedAddressGrantsItsRoleOnceItsOwnerProvedIt) {
    // The two writes differ in their section and key, so the refusal comes from the missing
    // sponsor role and not from the account itself.
    EXPECT_FALSE(allowed("sue", "squatted", body("sue", "squatted", kSponsorSection)));
    EXPECT_TRUE(allowed("sue", "ordinary", body("sue", "ordinary", kNormalSection))) << "a member all the same";

    auto& auth = world_.world().shared<platform::cloud::AuthServer>();
    ASSERT_FALSE(auth.sendPasswordReset("sue@example.com"));
    // Both calls return an error when they fail, so false means success. The code is the newest in
    // the outbox, which the request just before has filled.
    ASSERT_FALSE(auth.confirmPasswordReset(auth.passwordResetOutbox().back().code, "secret1"));
    // Signing in with the same address reaches the same account on a second phone. uids_["owner"]
    // therefore equals sue's id, and posts built for "owner" name that one account as their
    // author.
    uids_["owner"] = signInPhone("owner", "sue@example.com");
    EXPECT_EQ(uids_["owner"], uids_["sue"]) << "the same account, now the address's owner's";
    EXPECT_TRUE(allowed("owner", "sponsored", body("owner", "sponsored", kSponsorSection)));

    // The phone that signed up first lost its session with the reset, and its last token never had the role.
    EXPECT_FALSE(allowed("sue", "again", body("sue", "again", kSponsorSection)));
    use("sue");
    // Starts as true so that a callback that never runs fails the test just as a successful
    // renewal would.
    bool renewed = true;
    phone().shared<platform::cloud::AuthClient>().idToken(true, [&](const auto& token) { renewed = token.ok(); });
    world_.drain();
    EXPECT_FALSE(renewed);
}

// All cases act on the one post p and run in table order, so an accepted change is still there
// when the following cases run.
TEST_F(MyTD_Posts_RulesTest, AfterCreationOnlyTheAuthorEditsDetailsAndMainAndNothingIsRemoved) {
    ASSERT_TRUE(allowed("ana", "p", body("ana", "p", kNormalSection)));
    struct Case {
        const char* name;
        const char* writer;
        std::string path;
        json values;
        bool set;
        bool allowed;
    };
    // A null value with set removes the node. countersFromZero sends the 0 that is already stored
    // and is still refused, so leaving the value unchanged does not open the counters to the
    // author. An update time of 7 is refused, while the last row passes with the server
    // placeholder at details/timestamp_update, a path key that leaves the other details alone.
    const std::vector<Case> cases = {
        {"countersByAuthor", "ana", "p/counters", {{"counter_likes", 1}}, false, false},
        {"countersFromZero", "ana", "p/counters", {{"counter_likes", 0}}, false, false},
        {"removePost", "ana", "p", nullptr, true, false},
        {"removeDetails", "ana", "p/details", nullptr, true, false},
        {"removeMain", "ana", "p/main", nullptr, true, false},
        {"removeCounters", "ana", "p/counters", nullptr, true, false},
        {"changedCreator", "ana", "p/details", {{"creatorId", uids_["bob"]}}, false, false},
        {"changedPostId", "ana", "p/details", {{"postId", "q"}}, false, false},
        {"changedDiscussion", "ana", "p/details", {{"conversationId", "other"}}, false, false},
        {"changedCreation", "ana", "p/details", {{"timestamp_creation", 5}}, false, false},
        {"otherMembersDetails", "bob", "p/details", {{"availability_status", "DISABLED"}}, false, false},
        {"otherMembersMain", "bob", "p/main", {{"title", "mine now"}}, false, false},
        {"movedToAdminSection", "ana", "p/details", {{"sectionId", kAdminSection}}, false, false},
        {"authorHides", "ana", "p/details", {{"availability_status", "DISABLED"}}, false, true},
        {"authorMovesSection", "ana", "p/details", {{"sectionId", "other"}}, false, true},
        {"authorEditsMainDroppingAttachment", "ana", "p/main", {{"title", "new"}}, true, true},
        {"updateTimeFromTheDevice", "ana", "p/details", {{"timestamp_update", 7}}, false, false},
        {"authorEditsInOneUpdate", "ana", "p",
         {{"details/timestamp_update", {{".sv", "timestamp"}}}, {"main", {{"title", "newer"}}}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case because accepted edits change p. Comparing the whole post shows
        // that a refused write left no part of itself behind.
        const json before = cloud("posts/p");
        EXPECT_EQ(allowed(c.writer, c.path, c.values, c.set), c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(cloud("posts/p"), before);
        }
    }
    // The set of p/main held only a title, which dropped the attachment from body(). The last
    // update named main as a child and so replaced it whole again, leaving the title "newer".
    EXPECT_FALSE(cloud("posts/p/main").contains("medias"));
    EXPECT_EQ(cloud("posts/p/main/title"), "newer");
}

TEST_F(MyTD_Posts_RulesTest, TheUncalledStreamingSecondsIncrementIsRefusedAndSignedOutMembersReadNothing) {
    ASSERT_TRUE(allowed("ana", "p", body("ana", "p", kNormalSection)));
    use("ana");
    // No completion is passed, so the refusal shows only in the cloud, where the counter must
    // still be missing once the work has drained.
    postsCloud().addLiveStreamingSecondsOnPost("p", 30.9, nullptr);
    world_.drain();
    EXPECT_FALSE(cloud("posts/p/counters").contains("counter_streaming_seconds"));

    use("bob");
    // signOut() returns an error on failure. Draining before the read lets the sign-out settle, so
    // checkPost() goes out without a member.
    EXPECT_FALSE(phone().shared<platform::cloud::AuthClient>().signOut());
    world_.drain();
    PostAnswer answer;
    postsCloud().checkPost("p", answer.completion());
    world_.drain();
    // The count is checked before the error, since a completion that never ran would leave nothing
    // to judge and a second call would be wrong too.
    ASSERT_EQ(answer.calls, 1);
    ASSERT_TRUE(answer.error);
    EXPECT_NE(answer.error->domain, "");
}

TEST_F(MyTD_Posts_RulesTest, APostTakesTheServersTimesTextsTheEditorTakesAndNoChildOfItsOwn) {
    CloudPeer mallory(world_, "mallory");
    const auto text = [](size_t bytes) { return std::string(bytes, 'x'); };
    std::string longTitle;
    // The euro sign takes three bytes in UTF-8, so the title is 100 characters but 300 bytes, and
    // the message 10000 characters but 30000 bytes. The refused texts below are 301 and 30001
    // one-byte characters, just past those sizes.
    for (int i = 0; i < 100; ++i) longTitle += "\u20ac";
    std::string longMessage;
    for (int i = 0; i < 10000; ++i) longMessage += "\u20ac";
    const json future = int64_t{4102444800000};
    // Mallory's post postId as the application writes it, changed by change.
    const auto peerPost = [&](const std::string& postId, const std::function<void(json&)>& change) {
        // Starts from a complete post and applies one change, so a refusal points to that change.
        // Row f6 changes nothing and must be accepted, which proves the starting post itself is
        // valid.
        json node = Nodes::post(postId, mallory.uid(), kNormalSection);
        change(node);
        return mallory.write(Nodes::path("posts/" + postId), node, true);
    };
    // Goes through the application's own draft and publish steps instead of a raw write, so the
    // longest texts are tried the way a member would send them.
    const auto anaPublishes = [&](const std::string& title, const std::string& message) {
        use("ana");
        MyTD_Post post = draft(kNormalSection, title);
        post.main.message = message;
        attach(post, "a1", 1);
        return publish(post).error;
    };
    // The lambdas run when expectRules() calls them and hold references to the locals above, so
    // they must be used within this test. Order counts for f6: its main part can be changed later
    // only because the row before created the post.
    const std::vector<RuleCase> cases = {
        // The feed starts after the newest stored creation time.
        {"a post created in 2100", "ana",
         [&] { return peerPost("f1", [&](json& n) { n["details"]["timestamp_creation"] = future; }); }, false},
        {"a post created a minute ago by the device's clock", "ana",
         [&] {
             // 60000 milliseconds is one minute, so a recent and plausible time is refused too,
             // not just one in the future.
             return peerPost("f2", [&](json& n) { n["details"]["timestamp_creation"] = world_.world().nowMs() - 60000; });
         },
         false},
        {"a post changed in 2100", "ana",
         [&] { return peerPost("f3", [&](json& n) { n["details"]["timestamp_update"] = future; }); }, false},
        {"a post's main part changed in 2100", "ana",
         [&] { return peerPost("f4", [&](json& n) { n["main"]["timestamp_update"] = future; }); }, false},
        {"a post's counters changed in 2100", "ana",
         [&] { return peerPost("f5", [&](json& n) { n["counters"]["timestamp_update"] = future; }); }, false},
        {"a post as the application writes it", "ana", [&] { return peerPost("f6", [](json&) {}); }, true},
        {"its main part changed later in 2100", "ana",
         [&] { return mallory.write(Nodes::path("posts/f6/main"), {{"timestamp_update", future}}, true); }, false},
        // Texts and children.
        {"a title longer than its editor takes", "ana",
         [&] { return peerPost("b1", [&](json& n) { n["main"]["title"] = text(301); }); }, false},
        {"a message longer than its editor takes", "ana",
         [&] { return peerPost("b2", [&](json& n) { n["main"]["message"] = text(30001); }); }, false},
        {"a post with a child of its own", "ana", [&] { return peerPost("b3", [](json& n) { n["extra"] = 1; }); }, false},
        {"details with a child of their own", "ana",
         [&] { return peerPost("b4", [](json& n) { n["details"]["extra"] = 1; }); }, false},
        {"a main part with a child of its own", "ana", [&] { return peerPost("b5", [](json& n) { n["main"]["extra"] = 1; }); }, false},
        {"an attachment with a child of its own", "ana",
         [&] { return peerPost("b6", [](json& n) { n["main"]["medias"]["a1"] = {{"mediaId", "a1"}, {"extra", 1}}; }); }, false},
        {"counters with one of their own", "ana",
         [&] { return peerPost("b7", [](json& n) { n["counters"]["counter_fans"] = 0; }); }, false},
        {"the application's longest texts", "ana", [&] { return anaPublishes(longTitle, longMessage); }, true},
    };
    expectRules(cases);
    EXPECT_TRUE(cloud("posts/f1").is_null());
}

}  // namespace
}  // namespace tandivo::test
