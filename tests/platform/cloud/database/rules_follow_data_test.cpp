/*
 * Checks access rules whose answer depends on stored data or on the signed-in user's token, mostly
 * through two devices that listen and write under rules set on the server. The devices' callbacks
 * write text lines into one recorder. A test queues its operations, drains the world so that they
 * and their answers are carried out, then compares the recorded lines, in order, with an exact
 * list. Taking the lines empties the recorder, so a later check sees just what happened since, and
 * a line that should not exist fails a test as surely as a missing one.
 */
#include <gtest/gtest.h>

#include "platform/cloud/errors.h"
#include "tests/platform/cloud/database/database_fixture.h"
#include "tests/support/json.h"

namespace platform::cloud {
namespace {

using nlohmann::json;

// Cancelled and failed lines end in the numeric code of the error, so the expected texts are built
// by appending this number.
constexpr int kPermissionDenied = static_cast<int>(DatabaseError::PermissionDenied);

// Groups whose messages only their active members read and write; anyone signed in manages the member lists.
const json kGroupRules = json::parse(R"js({"rules": {"groups": {"$gid": {
    "members": {".read": "auth != null", ".write": "auth != null"},
    "messages": {
        ".read": "root.child('groups/' + $gid + '/members/' + auth.uid).val() == 'ACTIVE'",
        ".write": "root.child('groups/' + $gid + '/members/' + auth.uid).val() == 'ACTIVE'"}}}}})js");

// Starts with ann on device a, active in g1, and bob on device b, active in g1 and g2. A test that
// needs other rules calls setRules again, which replaces the group rules as a whole.
class RulesFollowDataTest : public test::DatabaseClientTest {
protected:
    void SetUp() override {
        // A result that tests false means the rules were accepted; otherwise it holds the error.
        // This one is asserted because the tests cannot mean anything without the rules.
        ASSERT_FALSE(server().setRules(kGroupRules));
        // The member lists are written by the server itself before anybody has signed in, so the
        // auth != null rule does not stand in the way.
        EXPECT_FALSE(server().setValue("groups/g1/members", {{"ann", "ACTIVE"}, {"bob", "ACTIVE"}}));
        EXPECT_FALSE(server().setValue("groups/g2/members", {{"bob", "ACTIVE"}}));
        signIn(a, "ann");
        signIn(b, "bob");
    }
};

// Access is lost through a change of data, not of rules: bob's entry stops being 'ACTIVE', which
// ends his listens on g1 while his listen on g2 and ann's on g1 go on.
TEST_F(RulesFollowDataTest, AMemberWhoLeavesIsCutOffAndTheOthersKeepListening) {
    at(a, "groups/g1/messages").observe(DatabaseEventType::ChildAdded, recorder.on("ann g1"), recorder.cancelled("ann g1"));
    at(b, "groups/g1/messages").observe(DatabaseEventType::ChildAdded, recorder.on("bob g1"), recorder.cancelled("bob g1"));
    at(b, "groups/g1/messages").observe(DatabaseEventType::Value, recorder.on("bob g1 value"), recorder.cancelled("bob g1 value"));
    at(b, "groups/g2/messages").observe(DatabaseEventType::ChildAdded, recorder.on("bob g2"), recorder.cancelled("bob g2"));
    world.drain();
    // The message lists are still empty, so the three ChildAdded listens have nothing to report
    // and the Value listen alone answers, with null.
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"bob g1 value messages null"});

    // Any signed-in user may write the member lists, so bob can end his own access. Both of his
    // observers on g1 are told, and the cancels come before his write is reported as done.
    at(b, "groups/g1/members/bob").setValue("LEFT", recorder.done("bob leaves"));
    world.drain();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"bob g1 cancelled " + std::to_string(kPermissionDenied),
                                                         "bob g1 value cancelled " + std::to_string(kPermissionDenied),
                                                         "bob leaves done"}));

    // Ann's message must reach ann alone, and the one in g2 proves that bob's session still works.
    // Draining between the two writes fixes the order of the recorded lines.
    at(a, "groups/g1/messages/m1").setValue("after bob left");
    world.drain();
    at(b, "groups/g2/messages/m1").setValue("bob still talks in g2");
    world.drain();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{R"(ann g1 m1 "after bob left")", R"(bob g2 m1 "bob still talks in g2")"}));

    // Let back in, bob is not listening again by himself, and the cancel is not answered a second time when
    // the entry changes again.
    EXPECT_FALSE(server().setValue("groups/g1/members/bob", "ACTIVE"));
    EXPECT_FALSE(server().setValue("groups/g1/members/bob", "LEFT"));
    EXPECT_FALSE(server().setValue("groups/g1/members/bob", "ACTIVE"));
    // Bob is active again at this moment, yet just ann's line is expected, because regaining
    // access does not revive a cancelled listen.
    at(a, "groups/g1/messages/m2").setValue("while bob is back");
    world.drain();
    EXPECT_EQ(recorder.take(), std::vector<std::string>{R"(ann g1 m2 "while bob is back" after m1)"});
    // A fresh observe is what brings bob back. It reports the existing children in key order,
    // including m1, which was written while he was out.
    at(b, "groups/g1/messages").observe(DatabaseEventType::ChildAdded, recorder.on("bob again"));
    world.drain();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{R"(bob again m1 "after bob left")", R"(bob again m2 "while bob is back" after m1)"}));
}

// Membership and message change in a single commit, so the listen has to be judged by the data
// after the commit before anything of that commit is sent to it.
TEST_F(RulesFollowDataTest, TheCommitThatRefusesAListenIsNotHeardThroughIt) {
    at(b, "groups/g1/messages").observe(DatabaseEventType::Value, recorder.on("bob messages"), recorder.cancelled("bob messages"));
    world.drain();
    // Discards the first value event, so that the next take holds nothing but what the update
    // causes.
    recorder.take();
    // One change removes bob and writes a message: bob's listen on the messages ends before that message.
    at(a, "groups/g1").updateChildValues({{"members/bob", "REMOVED"}, {"messages/m1", "behind bob's back"}});
    world.drain();
    // Had the message been delivered first, a "bob messages" line with its value would stand
    // before the cancel.
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"bob messages cancelled " + std::to_string(kPermissionDenied)});
    // Proves that the write went through: bob's silence comes from the ended listen, not from a
    // refused update.
    EXPECT_EQ(server().value("groups/g1/messages/m1"), "behind bob's back");
}

// The rule reads the address from the token. Neither data a user stores under their own id nor a
// user id set on the client may change the outcome.
TEST_F(RulesFollowDataTest, ARuleOnTheVerifiedAddressIgnoresWhatAMemberWritesAboutThemselves) {
    ASSERT_FALSE(server().setRules(json::parse(R"js({"rules": {
        "reports": {".read": "auth.token.email == 'editor@tandivo.org'"},
        "users": {"$uid": {".read": "auth != null", ".write": "auth.uid == $uid"}}}})js")));
    // No rule grants writing to reports, so the entry is put there by the server.
    EXPECT_FALSE(server().setValue("reports/r1", "quarterly"));
    const std::string editor = signUpProved(a, "editor@tandivo.org");
    const std::string mallory = signUp(b, "mallory@example.com");
    // The forged address sits where a careless rule might look for it, and in the credentials the client sends.
    at(b, "users/" + mallory).setValue({{"email", "editor@tandivo.org"}, {"token", {{"email", "editor@tandivo.org"}}}});
    // Pairs the editor's user id with the token of the other account. The listen below is still
    // refused, so the id alone gains nothing.
    b.credentials().set({editor, b.credentials().get().idToken});
    world.drain();

    // The counterpart that must succeed: the same listen is granted to the account whose token
    // carries the address.
    at(a, "reports").observe(DatabaseEventType::ChildAdded, recorder.on("editor"), recorder.cancelled("editor"));
    world.drain();
    at(b, "reports").observe(DatabaseEventType::ChildAdded, recorder.on("mallory"), recorder.cancelled("mallory"));
    world.drain();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{R"(editor r1 "quarterly")", "mallory cancelled " + std::to_string(kPermissionDenied)}));

    // An account without an address (made by a custom token) has none in its token either.
    signIn(b, "custom");
    // A missing address has to make the comparison fail, so the listen is refused like that of a
    // wrong address.
    at(b, "reports").observe(DatabaseEventType::ChildAdded, recorder.on("custom"), recorder.cancelled("custom"));
    world.drain();
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"custom cancelled " + std::to_string(kPermissionDenied)});
}

// Writes show locally before the server has judged them, so a refused one first appears and is
// then taken back, followed by its failure callback.
TEST_F(RulesFollowDataTest, AWriteAValidateRuleRefusesIsRolledBackWithThePermissionError) {
    ASSERT_FALSE(server().setRules(json::parse(R"js({"rules": {"posts": {".read": true, "$pid": {
        ".write": "auth != null",
        ".validate": "newData.hasChildren(['title', 'by']) && newData.child('by').val() == auth.uid",
        "title": {".validate": "newData.isString() && newData.val().length <= 20"}}}}})js")));
    // Children are watched as they come and go, but not as they change: the passing change of p1's
    // title therefore leaves no line in the record.
    at(a, "posts").observe(DatabaseEventType::ChildAdded, recorder.on("added"));
    at(a, "posts").observe(DatabaseEventType::ChildRemoved, recorder.on("removed"));
    world.drain();
    at(a, "posts/p1").setValue({{"title", "Hello"}, {"by", "ann"}}, recorder.done("valid"));
    // Lacks the 'by' child that hasChildren asks for, so p2 is added locally and removed again
    // once the server refuses it.
    at(a, "posts/p2").setValue({{"title", "No author"}}, recorder.done("no author"));
    // The text has 33 characters and the rule on title allows 20. The rule sits below $pid and
    // applies although the write goes straight to the title.
    at(a, "posts/p1/title").setValue("A title far too long for the rule", recorder.done("long title"));
    world.drain();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{R"(added p1 {"by":"ann","title":"Hello"})",
                                                         R"(added p2 {"title":"No author"} after p1)",
                                                         "valid done",
                                                         R"(removed p2 {"title":"No author"})",
                                                         "no author failed " + std::to_string(kPermissionDenied),
                                                         "long title failed " + std::to_string(kPermissionDenied)}));
    // The refused title has not touched the stored one, and nothing of p2 remains.
    EXPECT_EQ(server().value("posts"), json::parse(R"({"p1":{"by":"ann","title":"Hello"}})"));
}

// A bound on a length holds of text alone: a member's client writing an object that names a length of its
// own, or a number, is refused as it would be with the type asked first.
TEST_F(RulesFollowDataTest, ABoundOnALengthRefusesWhatIsNoText) {
    ASSERT_FALSE(server().setRules(json::parse(R"js({"rules": {"notes": {"$nid": {
        ".write": "auth != null", ".validate": "newData.val().length <= 5"}}}})js")));
    // Exactly five characters, so this also checks that the bound includes its limit.
    at(a, "notes/text").setValue("short", recorder.done("text"));
    // Reading the stored child "length" as the length would give 1 and let the object pass.
    at(a, "notes/object").setValue({{"length", 1}}, recorder.done("object with a length"));
    at(a, "notes/number").setValue(3, recorder.done("number"));
    world.drain();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"text done",
                                                         "object with a length failed " + std::to_string(kPermissionDenied),
                                                         "number failed " + std::to_string(kPermissionDenied)}));
    EXPECT_EQ(server().value("notes"), json::parse(R"({"text":"short"})"));
}

// Rules may come from several files as long as no two claim the same top branch. A clash fails the
// whole call and leaves the rules in force as they were.
TEST_F(RulesFollowDataTest, RuleFilesEachOwnTheirBranchesAndAClaimedBranchKeepsTheOldRules) {
    const std::vector<RuleFile> files{
        {"database.rules.json", json::parse(R"js({"rules": {"users": {".read": true, ".write": true}}})js")},
        {"chat.rules.json", json::parse(R"js({"rules": {"apps": {".read": "auth != null", ".write": "auth != null"}}})js")}};
    // Neither file mentions groups, so the rules from SetUp are gone and the write to groups below
    // is refused, though ann is signed in.
    ASSERT_FALSE(server().setRules(files));
    at(a, "users/ann").setValue("ann", recorder.done("users"));
    at(a, "apps/t1").setValue("tenant", recorder.done("apps"));
    at(a, "groups/g1/members/zed").setValue("ACTIVE", recorder.done("groups are no longer ruled"));
    world.drain();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"users done", "apps done", "groups are no longer ruled failed " + std::to_string(kPermissionDenied)}));

    // A copy with a third file that claims "apps" once more, a branch chat.rules.json already
    // holds.
    auto clash = files;
    clash.push_back({"extra.rules.json", json::parse(R"js({"rules": {"apps": {".read": true}}})js")});
    const auto error = server().setRules(clash);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, static_cast<int>(DatabaseError::InvalidArgument));
    // The message must name both the file that clashes and the one that owns the branch.
    EXPECT_NE(error->description.find("extra.rules.json"), std::string::npos) << error->description;
    EXPECT_NE(error->description.find("\"apps\" is already claimed by chat.rules.json"), std::string::npos) << error->description;
    // Would be refused if the failed call had left the server without rules, as the write to
    // groups was above.
    at(a, "users/ann").setValue("still allowed", recorder.done("old rules"));
    world.drain();
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"old rules done"});
}

}  // namespace
}  // namespace platform::cloud
