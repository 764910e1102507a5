// The users' cloud manager: its paths, the single-read checks and the first log-in tree.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/errors.h"
#include "tests/support/json.h"
#include "tests/users/users_cloud_fixture.h"

namespace tandivo::test {
namespace {

using nlohmann::json;
using platform::cloud::DatabaseError;
using Reference = MyTD_Users_NetworkManager::Reference;

// An absent error answers false, and so does the same numeric code from another domain, because
// the code is compared only after the domain matches. The cast is needed since the error carries a
// plain int.
bool isDatabaseError(const std::optional<platform::Error>& error, DatabaseError code) {
    return error && error->domain == platform::cloud::kDatabaseErrorDomain && error->code == static_cast<int>(code);
}

// Each test gets a fresh fixture object, so a profile or sign-out from one test's object is not
// carried in this class to the next. Tests that need names in the logged user's record must call
// storeMyProfile themselves.
class UsersCloudChecks : public UsersCloudTest {
protected:
    // The id is kept because it is handed out by startPhone rather than fixed here. Paths such as
    // "users/" + me and the expected trees are built from it.
    void SetUp() override { me = startPhone("a", "ana@example.com"); }

    // The logged user's stored details with the names a registration gave.
    void storeMyProfile() {
        // This is a copy of the stored record, so fields not assigned below keep the values they
        // already had. The dereference needs the logged user's public details to exist, which
        // holds once SetUp has started the phone.
        MyTD_User_Public_Details details = *logged().getUserLoggedPublicDetails();
        details.userId = me;
        details.firstname = "Ana";
        // The upper case here and in the city, with "Molinette" below, lets a test tell the public
        // node, which keeps the spelling, from the search copy, which holds it in lower case.
        details.lastname = "ROSSI";
        details.email = "ana@example.com";
        details.city = "TORINO";
        details.affiliation = "Molinette";
        details.specialization = "GENERIC_ID";
        // Nothing reaches the cloud through this helper's own code: it fills the local table, and
        // createMyUserPublicWithCompletion is what later publishes the names. It therefore has to
        // run before the creation.
        publicTable().insertUpdateUserPublicDetails(details, me);
    }

    std::string me;
};

TEST_F(UsersCloudChecks, EveryPathSitsUnderTheEnvironmentRoot) {
    // The expected address comes from the same phone's Database, so the comparison covers the path
    // and the root but does not depend on how a url is spelled. For example "users/u1/public" is
    // looked up as "test_marsek/users/u1/public".
    const auto address = [&](const std::string& path) {
        return platform::cloud::Database::of(phone()).reference("test_marsek/" + path).url();
    };
    // A refused reference yields its error text in place of a url. The comparison then fails with
    // the reason in the message, and the empty value is not dereferenced.
    const auto url = [](const Reference& ref) { return ref.ok() ? ref.value->url() : ref.error->text(); };
    struct Case {
        std::string got;
        std::string path;
    };
    // The first two getters take no id and return a reference directly. The others take ids that
    // may be refused, so their result goes through the url helper first.
    const Case cases[] = {
        {users().getUsersPath().url(), "users"},
        {users().getUsersSearchPath().url(), "users_search"},
        {url(users().getUserPublicPath("u1")), "users/u1/public"},
        {url(users().getUserPrivatePath("u1")), "users/u1/private"},
        {url(users().getUserPublicDetailsPath("u1")), "users/u1/public/details"},
        {url(users().getUserPublicStatusPath("u1")), "users/u1/public/status"},
        {url(users().getUserPublicCountersPath("u1")), "users/u1/public/counters"},
        {url(users().getUserPrivateDetailsPath("u1")), "users/u1/private/details"},
        {url(users().getUserPrivateCountersPath("u1")), "users/u1/private/counters"},
        {url(users().getUserPrivateConversationsPath("u1")), "users/u1/private/conversations"},
        {url(users().getUserPrivateConversationPath("u1", "c1")), "users/u1/private/conversations/c1"},
        {url(users().getUserPrivatePostsPath("u1")), "users/u1/private/posts"},
        {url(users().getUserPrivatePostPath("u1", "p1")), "users/u1/private/posts/p1"},
        {url(users().getUserSearchPath("u1")), "users_search/u1"},
    };
    // EXPECT lets the loop continue after a mismatch, so one run shows each wrong path.
    for (const auto& c : cases) EXPECT_EQ(c.got, address(c.path));
}

TEST_F(UsersCloudChecks, AnIdThatIsNotOneKeyGivesNoPath) {
    // "" would name the parent node, "a/b" a node below another one.
    for (const std::string bad : {"", "a/b", "bob/private", "a.b", "$uid", "a[0]", "a#b", "line\nbreak"}) {
        SCOPED_TRACE(bad);
        // The bad id is tried as a user id, as a conversation key, as a post key and as a search
        // key. "u1" is accepted in the path test, so a refusal of the two middle calls must come
        // from their second argument.
        for (const Reference& ref : {users().getUserPublicPath(bad), users().getUserPrivateConversationPath("u1", bad),
                                     users().getUserPrivatePostPath("u1", bad), users().getUserSearchPath(bad)}) {
            // The assertion has to come first: a reference that was accepted has no error, and the
            // failure message below would read one.
            ASSERT_FALSE(ref.ok());
            EXPECT_TRUE(isDatabaseError(ref.error, DatabaseError::InvalidArgument)) << ref.error->text();
        }
    }
}

// The steps form one sequence and cannot be reordered: public check, public creation, private
// check, private creation, then a second public check. Each relies on the cloud state left by the
// one before.
TEST_F(UsersCloudChecks, FirstLogInWritesBothNodesAndTheSearchCopyAsLaidOut) {
    storeMyProfile();
    // The clock is read once and every expected time below is compared with it. This works because
    // simulated time stays put until the explicit advance near the end, so draining the work does
    // not change the timestamps.
    const int64_t created = world_.world().nowMs();

    PublicAnswer publicCheck;
    users().checkMyUserPublicWithCompletion(publicCheck.completion());
    // The check does not answer within the call, so the pending work has to be run before the
    // answer can be read. The same holds after each request below.
    world_.drain();
    ASSERT_EQ(publicCheck.calls, 1);
    EXPECT_TRUE(isMissing(publicCheck.error)) << publicCheck.error->text();
    EXPECT_FALSE(publicCheck.value);
    // Checks answer on the background queue, while the creation further down answers on the main
    // queue. Callers depend on that difference when they choose where to continue.
    EXPECT_EQ(publicCheck.queue, background());
    // A path without a node reads as JSON null, so this comparison means that nothing is there.
    EXPECT_EQ(cloud("users_search/" + me), json(nullptr)) << "a failed check writes no search copy";

    Written creation;
    users().createMyUserPublicWithCompletion(creation.completion());
    world_.drain();
    ASSERT_EQ(creation.calls, 1);
    // GoogleTest evaluates the streamed text only when the expectation fails, so the error is
    // dereferenced only if there is one.
    EXPECT_FALSE(creation.error) << creation.error->text();
    EXPECT_EQ(creation.queue, mainQueue());
    // The whole tree is compared, so an extra field fails as much as a missing one. Fields the
    // profile does not set are written as empty strings and the counters as zeros, not left out.
    // All four times equal the moment of creation.
    EXPECT_EQ(cloud("users/" + me + "/public"), (json{{"details",
                                                       {{"userId", me},
                                                        {"firstname", "Ana"},
                                                        {"lastname", "ROSSI"},
                                                        {"nickname", ""},
                                                        {"email", "ana@example.com"},
                                                        {"details", ""},
                                                        {"specialization", "GENERIC_ID"},
                                                        {"affiliation", "Molinette"},
                                                        {"city", "TORINO"},
                                                        {"image_url", ""},
                                                        {"thumbnail_url", ""},
                                                        {"timestamp_creation", created},
                                                        {"timestamp_update", created},
                                                        {"availability_status", ""}}},
                                                      {"status", {{"last_online_timestamp", created}}},
                                                      {"counters",
                                                       {{"counter_public_messages_sent", 0},
                                                        {"counter_public_livestreaming_seconds", 0},
                                                        {"counter_post_created", 0},
                                                        {"counter_post_likes", 0},
                                                        {"counter_post_visualizations", 0},
                                                        {"timestamp_update", created}}}}));
    // The copy is a reduced, normalised form: "ROSSI" becomes "rossi", "TORINO" becomes "torino",
    // and the specialization "GENERIC_ID" becomes "tutte". The email, nickname and image addresses
    // do not appear in it.
    EXPECT_EQ(cloud("users_search/" + me), (json{{"userId", me},
                                                 {"firstname", "ana"},
                                                 {"lastname", "rossi"},
                                                 {"specialization", "tutte"},
                                                 {"city", "torino"},
                                                 {"affiliation", "molinette"},
                                                 {"availability_status", ""},
                                                 {"timestamp_update", created}}));

    PrivateAnswer privateCheck;
    users().checkMyUserPrivateWithCompletion(privateCheck.completion());
    world_.drain();
    ASSERT_EQ(privateCheck.calls, 1);
    // Creating the public node leaves the private one absent, so a log-in has to check and create
    // the two separately.
    EXPECT_TRUE(isMissing(privateCheck.error));
    EXPECT_EQ(privateCheck.queue, background());

    Written privateCreation;
    // The same call that updates the private node also creates it when the cloud holds none, as
    // here.
    users().updateMyUserPrivateWithCompletion(privateCreation.completion());
    world_.drain();
    ASSERT_EQ(privateCreation.calls, 1);
    EXPECT_FALSE(privateCreation.error);
    // Both lists start with one placeholder row whose inner id repeats its key, with status
    // "DELETED" for the conversation and "NONE" for the post. The language is asked from
    // MyTD_Utils, so the expectation follows whatever default is in force.
    EXPECT_EQ(cloud("users/" + me + "/private"),
              (json{{"details", {{"language", MyTD_Utils::getDefaultLanguage()}, {"push_token", ""}}},
                    {"counters",
                     {{"counter_private_conversation_created", 0},
                      {"counter_private_livestreaming_seconds", 0},
                      {"counter_private_messages_sent", 0},
                      {"timestamp_update", created}}},
                    {"conversations",
                     {{"___INITIALIZATION___",
                       {{"conversationId", "___INITIALIZATION___"},
                        {"conversation_type", ""},
                        {"status", "DELETED"},
                        {"status_notifications", ""},
                        {"timestamp_invited", 0},
                        // No joining time: only a joining writes one, the cloud's.
                        {"timestamp_update", created},
                        {"last_message_readId", ""},
                        {"last_message_read_timestamp", 0}}}}},
                    {"posts",
                     {{"___INITIALIZATION___",
                       {{"postId", "___INITIALIZATION___"},
                        {"status", "NONE"},
                        {"like", "NO"},
                        {"visualized", "NO"},
                        {"preview_visualized", "NO"},
                        {"timestamp_update", created}}}}}}));

    // The next log-in finds the node: it is stored with the server's times, and the copy is rewritten.
    world_.advance(1000);
    // One second has passed, which makes a rewrite visible: the search copy moves to created +
    // 1000, while the creation time in the details must stay at created.
    PublicAnswer again;
    users().checkMyUserPublicWithCompletion(again.completion());
    world_.drain();
    ASSERT_EQ(again.calls, 1);
    EXPECT_FALSE(again.error);
    EXPECT_EQ(again.queue, background());
    ASSERT_TRUE(again.value);
    EXPECT_EQ(again.value->details.timestamp_creation, created);
    // Both sides are compared as whole records, so the stored one must match the answer in every
    // field the comparison covers.
    EXPECT_EQ(logged().getUserLoggedPublic(), again.value) << "stored for the logged user";
    EXPECT_EQ(cloud("users_search/" + me + "/timestamp_update"), json(created + 1000));
}

TEST_F(UsersCloudChecks, AnotherMembersPublicNodeIsStoredWithItsAvatarRecord) {
    // The node is placed directly in the cloud and has no counters part, which is what the reset
    // counters below depend on.
    const json node = {{"details", {{"userId", "bob"}, {"lastname", "Bianchi"}, {"image_url", "https://i/b.jpg"}}},
                       {"status", {{"last_online_timestamp", 77}}}};
    setCloud("users/bob/public", node);

    PublicAnswer check;
    users().checkUser("bob", check.completion());
    world_.drain();
    ASSERT_EQ(check.calls, 1);
    EXPECT_FALSE(check.error);
    EXPECT_EQ(check.queue, background());
    ASSERT_TRUE(check.value);
    EXPECT_EQ(check.value->counters, MyTD_User_Public_Counters{}) << "a part the node lacks stays reset";
    EXPECT_EQ(publicTable().getUserPublicById("bob"), check.value);
    // Storing a public user also creates a media record for the avatar. It is found under an id
    // derived from the user id, so it can be looked up without reading the user's row.
    const auto avatar =
        MyTandivo::dbManager().mediaDBManager()->getMediaById(MyTD_Media_Manager::getUser_MediaId("bob"));
    ASSERT_TRUE(avatar) << "stored through the public-user manager";
    EXPECT_EQ(avatar->data_url, "https://i/b.jpg");
    // The record knows the address but holds no valid image data yet: checking a user does not
    // make the avatar's data available.
    EXPECT_FALSE(avatar->isDataValid());
    EXPECT_EQ(cloud("users_search/bob"), json(nullptr)) << "only the logged user's check rewrites its copy";
}

TEST_F(UsersCloudChecks, ThePrivateNodeIsStoredRowByRowForTheLoggedUser) {
    // Of the three conversations and three posts only c1 and p1 repeat their key inside the row.
    // The other four can be found below only if the key was used as their id.
    setCloud("users/" + me + "/private",
             {{"details", {{"language", "ITALIAN"}}},
              {"counters", {{"counter_private_messages_sent", 4}}},
              {"conversations",
               {{"c1", {{"conversationId", "c1"}, {"status", "OPEN"}, {"timestamp_update", 500}}},
                // Rows without their own id: each is stored under its key, not all under "".
                {"c2", {{"status", "LEFT"}}},
                {"c3", {{"status", "DELETED"}}}}},
              {"posts", {{"p1", {{"postId", "p1"}, {"like", "YES"}, {"timestamp_update", 600}}},
                         {"p2", {{"like", "NO"}}},
                         {"p3", {{"status", "FAVORITE"}}}}}});
    PrivateAnswer check;
    users().checkMyUserPrivateWithCompletion(check.completion());
    world_.drain();
    ASSERT_EQ(check.calls, 1);
    EXPECT_FALSE(check.error);
    EXPECT_EQ(check.queue, background());
    // The values are read back through the logged user's accessors rather than from the answer,
    // which shows that the check stored them.
    EXPECT_EQ(logged().getUserLoggedPrivateDetails()->language, "ITALIAN");
    EXPECT_EQ(logged().getUserLoggedPrivateCounters()->counter_private_messages_sent, 4);
    ASSERT_TRUE(logged().getUserLoggedPrivateConversation("c1"));
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("c1")->status, "OPEN");
    EXPECT_EQ(logged().getUserLoggedPrivatePost("p1")->like, "YES");
    ASSERT_TRUE(logged().getUserLoggedPrivateConversation("c2"));
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("c2")->status, "LEFT");
    ASSERT_TRUE(logged().getUserLoggedPrivateConversation("c3"));
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("c3")->status, "DELETED");
    ASSERT_TRUE(logged().getUserLoggedPrivatePost("p2"));
    EXPECT_EQ(logged().getUserLoggedPrivatePost("p3")->status, "FAVORITE");
    // Finding nothing under an empty id rules out that a row without an inner id was saved under
    // "" in addition to its key.
    EXPECT_FALSE(logged().getUserLoggedPrivateConversation(""));
    EXPECT_FALSE(logged().getUserLoggedPrivatePost(""));
    // The node set above has no such row, so this one was on the phone before the check. Reading
    // the cloud adds or replaces rows but does not delete those the node lacks.
    EXPECT_TRUE(logged().getUserLoggedPrivateConversation("___INITIALIZATION___")) << "stored rows stay";
}

TEST_F(UsersCloudChecks, AnotherMembersPrivateNodeGoesToThePrivateTablesWhereTheRulesAllowIt) {
    // With the rules in force by default this read is refused with PermissionDenied, as the next
    // test shows, so they are opened for this test first.
    ASSERT_FALSE(server().setRules(json{{"rules", {{".read", true}, {".write", true}}}}));
    setCloud("users/bob/private", {{"details", {{"language", "FRENCH"}}}});
    PrivateAnswer check;
    users().checkUserPrivate("bob", check.completion());
    world_.drain();
    ASSERT_EQ(check.calls, 1);
    ASSERT_TRUE(check.value);
    EXPECT_EQ(check.value->details.language, "FRENCH");
    // For another member the record is looked up by id in the private table, not through the
    // logged user's accessors.
    EXPECT_EQ(privateTable().getUserPrivateById("bob")->details.language, "FRENCH");
}

TEST_F(UsersCloudChecks, EveryCheckAnswersOnceAlsoWhenTheReadIsRefused) {
    setCloud("users/bob/public", {{"details", {{"userId", "bob"}}}});
    setCloud("users/bob/private", {{"details", {{"language", "FRENCH"}}}});
    // The check takes a Written so that public and private checks, whose answers carry different
    // value types, fit in one table. Only the error is recorded.
    struct Case {
        const char* name;
        bool signedIn;
        std::function<void(Written&)> check;
        DatabaseError code;
        std::string logged;
    };
    // The id is captured by value because the inner lambda outlives this call. The answer is
    // captured by reference, which holds because the loop drains the work before the answer goes
    // out of scope.
    const auto publicOf = [this](std::string uid) {
        return [this, uid](Written& answer) {
            users().checkUser(uid, [&answer](const auto&, const auto& error) { answer.record(std::nullopt, error); });
        };
    };
    const auto privateOf = [this](std::string uid) {
        return [this, uid](Written& answer) {
            users().checkUserPrivate(uid,
                                     [&answer](const auto&, const auto& error) { answer.record(std::nullopt, error); });
        };
    };
    // The signed-out case has to stay last, since the sign-out is not undone and the others need
    // the session. The empty id leaves two spaces in its expected log line, one from each side of
    // the missing id.
    const Case cases[] = {
        {"another member's private node", true, privateOf("bob"), DatabaseError::PermissionDenied,
         "MyTD_Users_NetworkManager:checkUserPrivate bob with error: "},
        {"an id that is no key", true, publicOf("bob/private"), DatabaseError::InvalidArgument,
         "MyTD_Users_NetworkManager:CheckUser bob/private with error: "},
        {"an empty user id", true, privateOf(""), DatabaseError::InvalidArgument,
         "MyTD_Users_NetworkManager:checkUserPrivate  with error: "},
        {"a public node signed out", false, publicOf("bob"), DatabaseError::PermissionDenied,
         "MyTD_Users_NetworkManager:CheckUser bob with error: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.signedIn) {
            // This runs before the sign-out and looks at the table after the refused private
            // reads, so a row left by any of them would show up here.
            EXPECT_FALSE(privateTable().getUserPrivateById("bob")) << "the refused reads stored nothing";
            ASSERT_FALSE(phone().shared<platform::cloud::AuthClient>().signOut());
        }
        // Clearing the log ties the expected line to the current case. Otherwise a line from an
        // earlier case could satisfy it.
        log_.clear();
        Written answer;
        // The call is wrapped so that the answer can tell whether the completion ran inside it.
        // Even an id refused as InvalidArgument must be answered later and on the background
        // queue, so callers meet one order of events.
        answer.during([&] { c.check(answer); });
        world_.drain();
        // Exactly one answer is required: a lost completion gives 0 and a doubled one 2, and both
        // stop the test before the error is read.
        ASSERT_EQ(answer.calls, 1);
        EXPECT_FALSE(answer.inCall);
        EXPECT_EQ(answer.queue, background());
        EXPECT_TRUE(isDatabaseError(answer.error, c.code)) << answer.error->text();
        EXPECT_TRUE(log_.contains(c.logged));
    }
}

}  // namespace
}  // namespace tandivo::test
