/*
 * Checks how the logged-in member's own records (public details, post rows and conversation rows)
 * are kept on a Device and in the cloud database. SetUp() logs one member in on the phone and
 * makes the first records; several tests then start a tablet for the same member, and logged()
 * speaks for whichever Device start() or use() made current. Cloud work proceeds during
 * world_.drain(), so two writes without a drain between them overlap. Local state is read through
 * logged() and the cloud's through cloudValue(), whose paths leave out the test_marsek root that
 * direct server writes spell out.
 */
#include "conversations/MyTD_Message.h"

#include <nlohmann/json.hpp>
#include "core/MyTD_Constants_DBManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_Utils.h"
#include "platform/cloud/storage/server.h"
#include "platform/media/image.h"
#include "tests/users/login_fixture.h"
#include "users/MyTD_Users_Private_DBManager.h"

namespace tandivo::test {
namespace {

class LoggedManagerTest : public LoginTest {
protected:
    // The log-in has to come first: initialize() fills the first records from the log-in record
    // and the signed-in account.
    void SetUp() override {
        uid_ = loggedInMember("ana@example.com");
        logged().initialize();
    }

    // The message id is made from the read time (500 gives "m500"), so a check can tell whether id
    // and time still come from the same write.
    MyTD_User_Private_Conversation conversationRow(const std::string& id, int64_t readTime) {
        MyTD_User_Private_Conversation row;
        row.conversationId = id;
        row.status = "OPEN";
        row.status_notifications = "ENABLED";
        row.last_message_readId = "m" + std::to_string(readTime);
        row.last_message_read_timestamp = readTime;
        return row;
    }

    // created is the time the read watermark is compared with and moved to; details not set here
    // keep their defaults.
    static MyTD_Message message(const std::string& conversationId, const std::string& id, int64_t created) {
        MyTD_Message message;
        message.details.conversationId = conversationId;
        message.details.messageId = id;
        message.details.timestamp_creation = created;
        return message;
    }

    // Makes the call, drains the World and answers the completion's error, or none for a success.
    // The outer optional records that the completion ran: if it did not, the test is marked failed
    // here, though the answer is still none. The completion writes to a local of this method, so
    // call must answer within the drain.
    std::optional<platform::Error> await(const std::function<void(MyTD_User_Logged_Manager::Completion)>& call) {
        std::optional<std::optional<platform::Error>> answer;
        call([&](const auto& error) { answer = error; });
        world_.drain();
        EXPECT_TRUE(answer) << "no completion";
        return answer.value_or(std::nullopt);
    }

    // The member SetUp() logged in; the tests build their cloud paths from this id.
    std::string uid_;
};

TEST_F(LoggedManagerTest, FirstRecordsComeFromTheLoginRecordAndTheSignedInAccountOnce) {
    const auto details = logged().getUserLoggedPublicDetails();
    ASSERT_TRUE(details);
    EXPECT_EQ(details->userId, uid_);
    EXPECT_EQ(details->email, "ana@example.com");
    EXPECT_EQ(details->firstname, "Ana");
    EXPECT_EQ(details->lastname, "Rossi");
    EXPECT_EQ(details->city, "Turin");
    EXPECT_EQ(details->affiliation, "Molinette");
    EXPECT_EQ(details->specialization, "CARDIO");
    ASSERT_TRUE(logged().getUserLoggedPrivateDetails());
    EXPECT_EQ(logged().getUserLoggedPrivateDetails()->language, MyTD_Utils::getDefaultLanguage());
    const auto posts = logged().getUserLoggedPrivatePosts();
    const auto conversations = logged().getUserLoggedPrivateConversations();
    // A fresh collection is not empty: it holds one placeholder row, which code counting or
    // listing rows has to expect.
    ASSERT_EQ(posts.elements.size(), 1u);
    ASSERT_EQ(conversations.elements.size(), 1u);
    EXPECT_EQ(posts.elements[0].postId, "___INITIALIZATION___");
    EXPECT_EQ(posts.elements[0].status, "NONE");
    EXPECT_EQ(conversations.elements[0].conversationId, "___INITIALIZATION___");
    EXPECT_EQ(conversations.elements[0].status, "DELETED");

    logged().saveUserPublicDetails(MyTD_User_Public_Details{});  // a later change must survive a re-run
    // Had this second run built the details again, firstname would read "Ana" below and not the
    // blank just saved; the counts of one show that no second placeholder was added either.
    logged().initialize();
    EXPECT_EQ(logged().getUserLoggedPrivatePosts().elements.size(), 1u);
    EXPECT_EQ(logged().getUserLoggedPrivateConversations().elements.size(), 1u);
    EXPECT_EQ(logged().getUserLoggedPublicDetails()->firstname, "");
}

TEST_F(LoggedManagerTest, NobodyLoggedInReadsNothing) {
    login().logout(nullptr);
    const MyTD_User user = logged().getUserLogged();
    EXPECT_FALSE(user.userPublic) << "a part that is not stored is none, not an empty part";
    EXPECT_FALSE(user.userPrivate);
    EXPECT_FALSE(logged().getUserLoggedPublic());
    EXPECT_TRUE(logged().getUserLoggedPrivateConversations().elements.empty());
    // With nobody logged in a flag cannot be stored, and the caller is told so: the completion
    // still runs and brings an error.
    EXPECT_TRUE(await([&](auto done) { logged().setLikeToPost("p1", done); }));
}

TEST_F(LoggedManagerTest, RolesMatchTheSignedInAccountsEmailExactly) {
    // The editable profile e-mail plays no part: only the account's own.
    MyTD_User_Public_Details edited = *logged().getUserLoggedPublicDetails();
    edited.email = "boss@example.com";
    logged().saveUserPublicDetails(edited);
    struct Case {
        const char* list;
        bool admin;
    };
    // The list is cut at the commas and an entry must equal the e-mail exactly. In the second case
    // the entry keeps the space after its comma and fails to match, and capitals fail as well. An
    // empty or "null" entry beside the right one does no harm.
    for (const Case& c : std::vector<Case>{{"boss@example.com,ana@example.com", true},
                                           {"boss@example.com, ana@example.com", false},
                                           {",ana@example.com", true},
                                           {"null,ana@example.com,", true},
                                           {"ANA@example.com", false},
                                           {"boss@example.com", false},
                                           {"", false}}) {
        MyTandivo::dbManager().constantsDBManager()->insertUpdateConstant(
            "ADMIN_EMAILS", {{"details", {{"constantId", "ADMIN_EMAILS"}, {"value", c.list}}}});
        // Each round stores its list under the same constant id, so it replaces the one before and
        // isAdmin() must read the constant anew.
        EXPECT_EQ(logged().isAdmin(), c.admin) << '"' << c.list << '"';
    }
    EXPECT_FALSE(logged().isSponsor()) << "no constant";
}

TEST_F(LoggedManagerTest, FlagsSetOnTwoDevicesOfOneMemberBothSurvive) {
    const std::string postPath = "users/" + uid_ + "/private/posts/p1";
    // start() makes the tablet current, so the log-in and the favourite below belong to it until
    // use("phone").
    start("tablet");
    ASSERT_FALSE(loginMember("ana@example.com"));
    logged().initialize();
    ASSERT_FALSE(await([&](auto done) { logged().setFavoriteToPost("p1", done); }));
    use("phone");
    // The phone sets its flag after the tablet's favourite has reached the cloud. Writing a whole
    // row from the phone's own state could put the status back, so like has to go in beside the
    // keys already there.
    ASSERT_FALSE(await([&](auto done) { logged().setLikeToPost("p1", done); }));
    const nlohmann::json row = cloudValue(postPath);
    EXPECT_EQ(row.value("like", ""), "YES") << row.dump();
    EXPECT_EQ(row.value("status", ""), "FAVORITE") << row.dump();
    EXPECT_EQ(row.value("postId", ""), "p1");
    EXPECT_TRUE(row.contains("timestamp_update"));
    const auto local = logged().getUserLoggedPrivatePost("p1");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->like, "YES");

    // Taking the favourite back resets the status to NONE and must leave like alone, on the same
    // row.
    ASSERT_FALSE(await([&](auto done) { logged().setUnfavoriteToPost("p1", done); }));
    EXPECT_EQ(logged().getUserLoggedPrivatePost("p1")->status, "NONE");
    EXPECT_EQ(cloudValue(postPath).value("like", ""), "YES");
}

TEST_F(LoggedManagerTest, AVisualizedFlagAlreadySetWritesNothing) {
    ASSERT_FALSE(await([&](auto done) { logged().setVisualizedPost("p2", done); }));
    const std::string path = "users/" + uid_ + "/private/posts/p2";
    ASSERT_EQ(cloudValue(path).value("visualized", ""), "YES");
    // Removes the row in the cloud behind the manager's back. A second write would make it appear
    // again, so finding null afterwards proves that nothing was sent.
    EXPECT_FALSE(world_.world().shared<platform::cloud::DatabaseServer>().setValue("test_marsek/" + path, nullptr));
    ASSERT_FALSE(await([&](auto done) { logged().setVisualizedPost("p2", done); }));
    EXPECT_TRUE(cloudValue(path).is_null()) << "written again";
    // Another flag, still unset, is written all the same: what is skipped depends on the flag and
    // not on the post having been seen.
    ASSERT_FALSE(await([&](auto done) { logged().setPreviewVisualizedPost("p2", done); }));
    EXPECT_EQ(cloudValue(path).value("preview_visualized", ""), "YES");
}

TEST_F(LoggedManagerTest, TheReadWatermarkNeverMovesBack) {
    logged().saveUserPrivateConversation(conversationRow("c1", 500));
    struct Case {
        int64_t created;
        const char* id;
        int64_t expectedTime;
        const char* expectedId;
    };
    // Starting from 500, a message created at 400 changes nothing. One created at 500 keeps the
    // time but replaces the id, so a tie goes to the newcomer. One created at 900 moves both.
    for (const Case& c : std::vector<Case>{{400, "older", 500, "m500"},
                                           {500, "same", 500, "same"},
                                           {900, "newer", 900, "newer"}}) {
        logged().updateLastMessageRead(message("c1", c.id, c.created));
        world_.drain();
        const auto row = logged().getUserLoggedPrivateConversation("c1");
        EXPECT_EQ(row->last_message_read_timestamp, c.expectedTime) << c.id;
        EXPECT_EQ(row->last_message_readId, c.expectedId) << c.id;
    }
    // A row arriving from the cloud with an older watermark keeps the newer one, and its other fields land.
    MyTD_User_Private_Conversation arriving = conversationRow("c1", 300);
    arriving.status_notifications = "DISABLED";
    logged().saveUserPrivateConversation(arriving);
    // The same rule through the save of a whole collection, which is a separate way in: a mark of
    // 100 against the 900 stored.
    MyTD_User_Private_Conversations rows;
    rows.elements.push_back(conversationRow("c1", 100));
    rows.elements.back().status_notifications = "DISABLED";
    logged().saveUserPrivateConversations(rows);
    const auto row = logged().getUserLoggedPrivateConversation("c1");
    EXPECT_EQ(row->last_message_read_timestamp, 900);
    EXPECT_EQ(row->status_notifications, "DISABLED");
    // No row for the conversation: nothing is made.
    logged().updateLastMessageRead(message("c-unknown", "m", 10));
    EXPECT_FALSE(logged().getUserLoggedPrivateConversation("c-unknown"));
}

TEST_F(LoggedManagerTest, ConcurrentWatermarksOfTwoDevicesEndAtTheHighest) {
    logged().saveUserPrivateConversation(conversationRow("c1", 0));
    start("tablet");
    ASSERT_FALSE(loginMember("ana@example.com"));
    // Each Device needs a row of its own first, because updateLastMessageRead() makes none for a
    // conversation it does not find.
    logged().saveUserPrivateConversation(conversationRow("c1", 0));
    logged().updateLastMessageRead(message("c1", "late", 800));
    use("phone");
    // No drain since the tablet's update, so 800 and 200 are both under way when the World runs.
    // The higher must win although the lower was issued last.
    logged().updateLastMessageRead(message("c1", "early", 200));
    world_.drain();
    const nlohmann::json row = cloudValue("users/" + uid_ + "/private/conversations/c1");
    EXPECT_EQ(row.value("last_message_read_timestamp", int64_t{0}), 800) << row.dump();
    // The id has to travel with its time: 800 together with "early" would point at the wrong
    // message.
    EXPECT_EQ(row.value("last_message_readId", ""), "late");
}

// Runs every pairing of who writes last and whether the second writer has heard the first. The
// read mark must end at 800 in all four, so neither the order of writing nor a stale local row may
// decide it.
TEST_F(LoggedManagerTest, TwoDevicesWritingAConversationRowLeaveTheNewestReadMarkInTheCloud) {
    struct Case {
        const char* name;
        bool olderLast;     // the Device with the older mark writes second
        bool drainBetween;  // the second Device has heard the first one's row
    };
    const Case cases[] = {{"older last, after hearing the newer", true, true},
                          {"older last, at once", true, false},
                          {"newer last, after hearing the older", false, true},
                          {"newer last, at once", false, false}};
    // Done on both Devices before the rounds: the cases with drainBetween count on a Device
    // hearing the rows the other one writes.
    MyTandivo::dataManager().initializeProfileJustLoggedIn(nullptr);
    start("tablet");
    ASSERT_FALSE(loginMember("ana@example.com"));
    MyTandivo::dataManager().initializeProfileJustLoggedIn(nullptr);
    world_.drain();
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new conversation for each round, c0 to c3, keeps the marks of earlier rounds out of
        // the comparison.
        const std::string conversationId = "c" + std::to_string(round++);
        // The phone reads up to 200, the tablet up to 800; the row written second also switches notifications off.
        const auto write = [&](const char* device, int64_t readTime, const char* notifications) {
            use(device);
            MyTD_User_Private_Conversation row = conversationRow(conversationId, readTime);
            row.status_notifications = notifications;
            // No completion is needed, since the rounds are timed by the drains; waiting for an
            // answer here would turn the "at once" cases into the others.
            logged().updateUserPrivateConversation(row, nullptr);
        };
        // With olderLast the tablet writes 800 and then the phone 200; otherwise the phone writes
        // 200 and then the tablet 800.
        write(c.olderLast ? "tablet" : "phone", c.olderLast ? 800 : 200, "ENABLED");
        if (c.drainBetween) world_.drain();
        write(c.olderLast ? "phone" : "tablet", c.olderLast ? 200 : 800, "DISABLED");
        world_.drain();
        const nlohmann::json row = cloudValue("users/" + uid_ + "/private/conversations/" + conversationId);
        EXPECT_EQ(row.value("last_message_read_timestamp", int64_t{0}), 800) << row.dump();
        EXPECT_EQ(row.value("last_message_readId", ""), "m800");
        // Written at once, the two rows commit in either order; heard first, the second row's keys go in.
        if (c.drainBetween) {
            EXPECT_EQ(row.value("status_notifications", ""), "DISABLED") << row.dump();
        }
    }
}

TEST_F(LoggedManagerTest, AnotherDevicesNewPictureMarksTheCachedOneStaleAndTheNewOneIsDownloaded) {
    // Pictures are told apart by their width alone: 3 for the first upload and 5 for the second.
    const auto picture = [](int width) {
        return platform::media::Image(width, width, platform::media::Rgba{10, 20, 30, 255}).encodePng().value.value_or(
            platform::Bytes{});
    };
    // The width of the picture this Device shows for the member's own avatar; none with an error.
    const auto shownWidth = [&]() -> std::optional<int> {
        // Stays empty when the completion brings an error or no image, or does not run during the
        // drain, so a comparison with a width fails in each of these cases.
        std::optional<int> width;
        const auto details = logged().getUserLoggedPublicDetails();
        EXPECT_TRUE(details);
        if (!details) return width;
        details->getImageWithCompletion([&](const auto& image, const auto& error) {
            if (image && !error) width = image->width();
        });
        world_.drain();
        return width;
    };
    // Uploads from the phone with a blank edit, so that just the pictures change. The second
    // picture is 2 wide, a width no check expects, so showing it by mistake would be noticed. The
    // phone is left current, which is why callers go back to the tablet themselves.
    const auto changePicture = [&](int width) {
        use("phone");
        MyTD_User_Public_Details edit;
        ASSERT_FALSE(await([&](auto done) { logged().updateUserPublicDetails(edit, picture(width), picture(2), done); }));
    };
    // The tablet is set up before the first upload, so both changes reach it as news from another
    // Device.
    start("tablet");
    ASSERT_FALSE(loginMember("ana@example.com"));
    MyTandivo::dataManager().initializeProfileJustLoggedIn(nullptr);
    world_.drain();

    changePicture(3);
    EXPECT_EQ(shownWidth(), 3) << "on the Device that uploaded it";
    use("tablet");
    EXPECT_EQ(shownWidth(), 3) << "on a Device that never had it";

    changePicture(5);
    use("tablet");
    // Looked up before shownWidth() asks for the picture, since that request may replace the stale
    // entry with the new download.
    const auto cached = MyTandivo::dbManager().mediaDBManager()->getMediaById(MyTD_Media_Manager::getUser_MediaId(uid_));
    ASSERT_TRUE(cached);
    EXPECT_FALSE(cached->isDataValid()) << "the cached picture is stale";
    EXPECT_EQ(shownWidth(), 5);
}

TEST_F(LoggedManagerTest, NotificationSwitchWritesOnlyItsKeyAndIgnoresAConversationWithoutRow) {
    ASSERT_FALSE(await([&](auto done) { logged().updateUserPrivateConversation(conversationRow("c1", 50), done); }));
    const std::string path = "users/" + uid_ + "/private/conversations/c1";
    // Another Device moved the watermark meanwhile: the switch must not put the old one back.
    EXPECT_FALSE(world_.world().shared<platform::cloud::DatabaseServer>().setValue(
        "test_marsek/" + path + "/last_message_read_timestamp", 70));
    // The phone's own row may still say 50 while the cloud says 70, as nothing was drained in
    // between. Sending the whole row would undo the other Device's progress; sending the switch
    // alone leaves 70 in place.
    logged().disableNotificationForConversation("c1");
    world_.drain();
    const nlohmann::json row = cloudValue(path);
    EXPECT_EQ(row.value("status_notifications", ""), "DISABLED");
    EXPECT_EQ(row.value("last_message_read_timestamp", int64_t{0}), 70);
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("c1")->status_notifications, "DISABLED");

    // Without a row the switch has nothing to change and must not create one, neither on the
    // Device nor in the cloud.
    logged().enableNotificationForConversation("c-missing");
    world_.drain();
    EXPECT_FALSE(logged().getUserLoggedPrivateConversation("c-missing"));
    EXPECT_TRUE(cloudValue("users/" + uid_ + "/private/conversations/c-missing").is_null());
}

TEST_F(LoggedManagerTest, ProfileSaveMergesOnlyFilledFieldsAndReportsAFailedPictureUpload) {
    // "Null" and an empty text both count as not filled in, so the stored first name and e-mail
    // stay and just the last name is replaced.
    MyTD_User_Public_Details edit;
    edit.firstname = "Null";
    edit.lastname = "Bianchi";
    edit.email = "";
    ASSERT_FALSE(await([&](auto done) { logged().updateUserPublicDetails(edit, done); }));
    auto stored = logged().getUserLoggedPublicDetails();
    EXPECT_EQ(stored->firstname, "Ana");
    EXPECT_EQ(stored->lastname, "Bianchi");
    EXPECT_EQ(stored->email, "ana@example.com");
    EXPECT_EQ(cloudValue("users/" + uid_ + "/public/details").value("lastname", ""), "Bianchi");
    EXPECT_EQ(edit.email, "ana@example.com") << "the caller's record is completed";
    EXPECT_EQ(edit.userId, uid_);

    // Refuses writes in the picture storage alone. The database still takes the text fields, so
    // the save below succeeds in one half and fails in the other.
    ASSERT_FALSE(world_.world().shared<platform::cloud::StorageServer>().setRules(
        nlohmann::json{{"rules", {{".read", true}, {".write", false}}}}));
    edit.lastname = "Verdi";
    const auto error = await([&](auto done) {
        // The bytes need not be a real picture, because the storage refuses the upload whatever
        // they hold.
        logged().updateUserPublicDetails(edit, platform::Bytes{1, 2, 3}, platform::Bytes{4, 5}, done);
    });
    EXPECT_TRUE(error) << "a refused picture upload must be reported";
    stored = logged().getUserLoggedPublicDetails();
    EXPECT_EQ(stored->lastname, "Verdi") << "the text fields are saved all the same";
    // No address of a picture may be stored when its upload failed, or the profile would point at
    // nothing.
    EXPECT_EQ(stored->image_url, "");
}

}  // namespace
}  // namespace tandivo::test
