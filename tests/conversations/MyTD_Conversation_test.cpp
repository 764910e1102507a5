// The conversation record and its parts on one signed-in Device: serialisation by mode (the member table
// field by field), the kept post link, the administrator test, the newest-message rule and its previews,
// the peer and the participants' walk (failing, late and missing lookups, long lists), names and icons by
// type, and the logged user's state row.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversations/MyTD_Conversation.h"
#include "core/MyTD_Media.h"
#include "core/MyTD_Media_Manager.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/string_tables.h"
#include "tests/core/data_layer_fixture.h"
#include "tests/support/json.h"
#include "users/MyTD_Users_Private_DBManager.h"
#include "users/MyTD_Users_Public_DBManager.h"

namespace tandivo {
namespace {

using nlohmann::json;

// The value written where the server is to fill in a time. Tests compare a field with it to tell a
// stamped time from a stored one.
const json& placeholder() { return serverTimestampPlaceholder(); }

// Fixture for the tests that need a signed-in user, the stored tables and the main queue. The
// logged user's id is userId_. Answers that need the cloud or the main queue arrive only while
// world_.drain() runs, so a test drains before it checks them, and checks before draining where it
// must prove an immediate answer.
class MyTD_ConversationTest : public test::DataLayerTest {
protected:
    // Stores another member's public profile for the logged user, as the profiles manager would.
    void storeProfile(const std::string& userId, const std::string& firstname, const std::string& lastname) {
        // Only the id and the two names are stored, so a test that needs a picture address for
        // this member has to add it afterwards.
        MyTandivo::dbManager().usersPublicDBManager()->insertUpdateUserPublic(
            userId, {{"details", {{"userId", userId}, {"firstname", firstname}, {"lastname", lastname}}}});
    }

    // A cache entry with a valid thumbnail picture of the given width, and the full picture not cached.
    void cacheThumbnail(const std::string& mediaId, int width) {
        MyTD_Media entry;
        entry.mediaId = mediaId;
        entry.media_type = "IMAGE";
        entry.thumbnail_url = "https://pictures.example/" + mediaId;
        // The width is the picture's identity in these tests: ImageAnswer keeps nothing else of
        // the image, so each cached picture needs a width of its own.
        entry.setNewThumbnail(png(width, 1));
        entry.setDataNotValid();
        mediaTable().insertUpdateMedia(entry);
    }

    // Keeps the order of the ids and adds them unchecked, "" and "null" included, because the peer
    // search and the participants' walk are tested on exactly those entries. Every member is
    // ACTIVE.
    static MyTD_Conversation_Users membersOf(const std::vector<std::string>& userIds) {
        MyTD_Conversation_Users users;
        for (const std::string& userId : userIds) {
            MyTD_Conversation_User user;
            user.userId = userId;
            user.status = "ACTIVE";
            users.elements.push_back(user);
        }
        return users;
    }

    // The id is fixed to c1, so the cached picture and the user's private row made for c1 match
    // any conversation built here. Only the thumbnail address is set; image_url is left alone, and
    // the full icon's failure in the icon test depends on that.
    static MyTD_Conversation conversationOf(const std::string& type, const std::vector<std::string>& userIds) {
        MyTD_Conversation conversation;
        conversation.details.conversationId = "c1";
        conversation.details.conversation_type = type;
        conversation.details.name = "Stored name";
        conversation.details.thumbnail_url = "https://pictures.example/c1";
        conversation.users = membersOf(userIds);
        return conversation;
    }

    // Counts the calls as well as keeping the result, so that a completion which runs twice, or
    // never, fails the test even when the last values look right.
    struct ImageAnswer {
        int calls = 0;
        std::optional<int> width;
        std::optional<platform::Error> error;
    };
    static MyTD_Conversation::ImageCompletion into(ImageAnswer& answer) {
        // Captures the answer by reference, so the ImageAnswer must outlive the request. The tests
        // drain the queue before the answer goes out of scope.
        return [&answer](const std::optional<platform::media::Image>& image,
                         const std::optional<platform::Error>& error) {
            ++answer.calls;
            if (image) answer.width = image->width();
            answer.error = error;
        };
    }

    platform::LogCapture quiet_;
};

// Records on their own, without a Device; the trace lines stay out of the test output.
class MyTD_ConversationRecord : public ::testing::Test {
    platform::LogCapture quiet_;
};

// Serialisation ---------------------------------------------------------------------------------------------

TEST_F(MyTD_ConversationRecord, APostLinkIsWrittenOnlyOnceItHasAValueAndSurvivesDictionariesWithoutIt) {
    // held is the postId before the dictionary is read, and written is the one expected
    // afterwards. An empty optional there means that the key must be missing altogether, not
    // present with an empty text.
    struct Case {
        const char* situation;
        std::optional<std::string> held;
        json dictionary;
        std::optional<std::string> written;
    };
    // A postId can be set or replaced by a dictionary but not erased by one: holding p1 and
    // reading "" still writes p1, while reading p2 writes p2. The row labelled "null" passes
    // "NULL", so that spelling counts as no value too.
    const Case cases[] = {
        {"new details, no postId", std::nullopt, {{"conversationId", "c1"}}, std::nullopt},
        {"new details, postId \"\"", std::nullopt, {{"conversationId", "c1"}, {"postId", ""}}, std::nullopt},
        {"new details, postId \"null\"", std::nullopt, {{"postId", "NULL"}}, std::nullopt},
        {"new details, postId p1", std::nullopt, {{"postId", "p1"}}, "p1"},
        {"holding p1, no postId", "p1", {{"conversationId", "c1"}}, "p1"},
        {"holding p1, postId \"\"", "p1", {{"postId", ""}}, "p1"},
        {"holding p1, postId p2", "p1", {{"postId", "p2"}}, "p2"},
    };
    for (const Case& test : cases) {
        MyTD_Conversation_Details details;
        details.postId = test.held;
        details.setFromDictionary(test.dictionary);
        const json written = details.getDictionary(DATA_FOR_DATABASE);
        if (test.written) {
            // value() with a default makes a missing key fail as a plain mismatch. The [] operator
            // on a const json requires the key to exist.
            EXPECT_EQ(written.value("postId", "<absent>"), *test.written) << test.situation;
        } else {
            EXPECT_FALSE(written.contains("postId")) << test.situation;
        }
    }
}

// Follows the times 100 and 200 through three modes. An update stamps only timestamp_update and
// sends the creation time as 100; a creation stamps both; the database mode writes the creation
// time as held.
TEST_F(MyTD_ConversationRecord, DetailsAndCountersStampTheirTimesByMode) {
    MyTD_Conversation_Details details;
    details.setFromDictionary({{"conversationId", "c1"}, {"timestamp_creation", 100}, {"timestamp_update", 200}});
    EXPECT_EQ(details.with_admin, "ENABLED") << "the default of a reset record";

    const json update = details.getDictionary(DATA_FOR_SERVER_UPDATE);
    EXPECT_EQ(update["timestamp_update"], placeholder());
    EXPECT_EQ(update["timestamp_creation"], 100);
    const json creation = details.getDictionary(DATA_FOR_SERVER_CREATION);
    EXPECT_EQ(creation["timestamp_update"], placeholder());
    EXPECT_EQ(creation["timestamp_creation"], placeholder());
    EXPECT_EQ(details.getDictionary(DATA_FOR_DATABASE)["timestamp_creation"], 100);

    MyTD_Conversation_Counters counters;
    counters.setFromDictionary({{"counter_messages", 7}, {"timestamp_update", 300}});
    // The whole dictionary is compared, so an extra key in the counters fails here as well as a
    // wrong value.
    EXPECT_EQ(counters.getDictionary(DATA_FOR_SERVER_UPDATE),
              (json{{"counter_messages", 7}, {"timestamp_update", placeholder()}}));
    // The result tells whether the name is a known counter. The unknown name is refused with
    // false, and the 9 passed with it must not end up in counter_messages, which stays 8.
    EXPECT_TRUE(counters.setSingleCounter("counter_messages", 8));
    EXPECT_FALSE(counters.setSingleCounter("counter_other", 9));
    EXPECT_EQ(counters.counter_messages, 8);
}

TEST_F(MyTD_ConversationRecord, TheSummaryStaysOnTheDeviceInEveryModeButTheDatabase) {
    // The last row is a mode the record does not know. It is treated like the server modes, so
    // last_message is written only when the database mode is asked for by name. The other parts
    // are expected even though this conversation never filled them.
    const std::map<std::string, std::set<std::string>> keysByMode = {
        {std::string(DATA_FOR_DATABASE), {"details", "counters", "users", "last_message"}},
        {std::string(DATA_FOR_SERVER_CREATION), {"details", "counters", "users"}},
        {std::string(DATA_FOR_SERVER_UPDATE), {"details", "counters", "users"}},
        {"SOME_OTHER_MODE", {"details", "counters", "users"}},
    };
    MyTD_Conversation conversation;
    conversation.details.conversationId = "c1";
    for (const auto& [mode, expected] : keysByMode) {
        const json written = conversation.getDictionary(mode);
        std::set<std::string> keys;
        for (const auto& entry : written.items()) keys.insert(entry.key());
        EXPECT_EQ(keys, expected) << mode;
    }
}

TEST_F(MyTD_ConversationRecord, AHolderDictionaryChangesOnlyThePartsItNames) {
    MyTD_Conversation conversation;
    conversation.setFromDictionary({{"details", {{"conversationId", "c1"}, {"name", "First"}}},
                                    {"users", {{"u1", {{"userId", "u1"}, {"status", "ACTIVE"}}}}}});
    // This second dictionary names neither details nor users, so both must keep what the first one
    // gave them. The key it does not recognise is ignored and does not stop the counters from
    // being read.
    conversation.setFromDictionary({{"counters", {{"counter_messages", 3}}}, {"unknown", 1}});
    EXPECT_EQ(conversation.details.name, "First");
    EXPECT_EQ(conversation.users.elements.size(), 1u);
    EXPECT_EQ(conversation.counters.counter_messages, 3);
}

TEST_F(MyTD_ConversationRecord, EveryModeWritesEveryTimestampAsTheMemberTableSays) {
    MyTD_Conversation_User member;
    // Four different values, so a time written under another field's name cannot pass unnoticed.
    member.setFromDictionary({{"userId", "u1"},
                              {"status", "PENDING"},
                              {"timestamp_lastWriting", 1},
                              {"timestamp_status_update", 2},
                              {"timestamp_invited", 3},
                              {"timestamp_joined", 4}});
    // For each mode, the fields written as the placeholder; every other time goes out as its value.
    const std::map<std::string_view, std::set<std::string>> placeholders = {
        {DATA_FOR_SERVER_CREATION, {"timestamp_status_update", "timestamp_invited", "timestamp_joined"}},
        {DATA_FOR_SERVER_INVITATION_CREATED, {"timestamp_status_update", "timestamp_invited"}},
        {DATA_FOR_SERVER_INVITATION_ACCEPTED, {"timestamp_status_update", "timestamp_joined"}},
        {DATA_FOR_SERVER_UPDATE, {"timestamp_status_update"}},
        {DATA_FOR_SERVER_USER_WRITING, {"timestamp_lastWriting"}},
        {DATA_FOR_DATABASE, {}},
    };
    const std::map<std::string, int64_t> values = {{"timestamp_lastWriting", 1},
                                                   {"timestamp_status_update", 2},
                                                   {"timestamp_invited", 3},
                                                   {"timestamp_joined", 4}};
    // Checks each of the four times in each mode. For an accepted invitation, for example, the
    // status and joined times become the placeholder while lastWriting goes out as 1 and invited
    // as 3. For a typing update only lastWriting is stamped, and the status time stays 2.
    for (const auto& [mode, stamped] : placeholders) {
        const json written = member.getDictionary(mode);
        EXPECT_EQ(written["userId"], "u1") << mode;
        EXPECT_EQ(written["status"], "PENDING") << mode;
        for (const auto& [field, value] : values) {
            const json expected = stamped.contains(field) ? placeholder() : json(value);
            EXPECT_EQ(written[field], expected) << mode << " " << field;
        }
    }
}

// copy() replaces the membership fields and does not merge them. The stored invitation time 10
// becomes 0 because the incoming member has none, so copying from a partly filled member loses
// times. The typing mark is the exception: it stays 500 although the incoming one says 900.
TEST_F(MyTD_ConversationRecord, ACopyTakesTheMembershipAndKeepsItsOwnTypingMark) {
    MyTD_Conversation_User stored;
    stored.setFromDictionary({{"userId", "u1"}, {"status", "PENDING"}, {"timestamp_lastWriting", 500},
                              {"timestamp_invited", 10}});
    MyTD_Conversation_User incoming;
    incoming.setFromDictionary({{"userId", "u1"}, {"status", "ACTIVE"}, {"timestamp_lastWriting", 900},
                                {"timestamp_status_update", 20}, {"timestamp_joined", 30}});
    stored.copy(incoming);
    EXPECT_EQ(stored.status, "ACTIVE");
    EXPECT_EQ(stored.timestamp_status_update, 20);
    EXPECT_EQ(stored.timestamp_invited, 0) << "the values are taken as they are, 0 included";
    EXPECT_EQ(stored.timestamp_joined, 30);
    EXPECT_EQ(stored.timestamp_lastWriting, 500);
}

TEST_F(MyTD_ConversationRecord, TheMemberListsAndTheNewestStatusChange) {
    MyTD_Conversation_Users users;
    // Each member covers one rule of the joined list, asked at time 100: a has no joined time, b
    // joined at exactly 100, c joined at 50 but is no longer ACTIVE, and d joined at 60 and
    // passes. A member therefore needs ACTIVE and a joined time above 0 and strictly below the one
    // asked. Json objects iterate by sorted key, which gives the expected order a, b, d.
    users.setFromDictionary({
        {"a", {{"userId", "a"}, {"status", "ACTIVE"}, {"timestamp_status_update", 5}, {"timestamp_joined", 0}}},
        {"b", {{"userId", "b"}, {"status", "ACTIVE"}, {"timestamp_status_update", 9}, {"timestamp_joined", 100}}},
        {"c", {{"userId", "c"}, {"status", "LEFT"}, {"timestamp_status_update", 9}, {"timestamp_joined", 50}}},
        {"d", {{"userId", "d"}, {"status", "ACTIVE"}, {"timestamp_status_update", 1}, {"timestamp_joined", 60}}},
    });
    const auto ids = [](const std::vector<MyTD_Conversation_User>& members) {
        std::vector<std::string> listed;
        for (const auto& member : members) listed.push_back(member.userId);
        return listed;
    };
    EXPECT_EQ(ids(users.getAllUserActive()), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(ids(users.getAllUserAlreadyJoinAtThisTimestamp(100)), std::vector<std::string>{"d"})
        << "a never joined, b joined exactly then, c left";
    // The largest of 5, 9, 9 and 1; two members sharing the maximum do no harm. A list without
    // members gives 0.
    EXPECT_EQ(users.getMaxTimestampUpdate(), 9);
    EXPECT_EQ(MyTD_Conversation_Users{}.getMaxTimestampUpdate(), 0);
}

// The newest-message summary and its preview -----------------------------------------------------------------

MyTD_Message messageAt(int64_t created, const std::string& type = "TEXT", const std::string& fileType = "") {
    MyTD_Message message;
    // Id and text are built from the time, so a check can name the message it expects by number:
    // time 1001 gives "m1001" and "text 1001".
    message.details.messageId = "m" + std::to_string(created);
    message.details.message_type = type;
    message.details.senderId = "u2";
    message.details.sender_fullname = "Bea Rossi";
    message.details.timestamp_creation = created;
    message.details.text = "text " + std::to_string(created);
    message.media.file_type = fileType;
    return message;
}

TEST_F(MyTD_ConversationRecord, AnOlderMessageIsRefusedAndAnEqualOrNewerOneTaken) {
    MyTD_Conversation_LastMessage empty;
    EXPECT_TRUE(empty.setLastMessage(messageAt(0))) << "an empty summary takes anything";

    struct Case {
        int64_t created;
        bool taken;
    };
    // One step on either side of the stored time 1000. 999 is refused, while 1000 is taken as well
    // as 1001, so of two messages with the same time the one that arrives later wins.
    for (const Case test : {Case{999, false}, Case{1000, true}, Case{1001, true}}) {
        MyTD_Conversation_LastMessage summary;
        ASSERT_TRUE(summary.setLastMessage(messageAt(1000, "MEDIA", "PDF")));
        // Kept so that a refusal can be checked on the summary as a whole: a refused message must
        // not have written some fields before being turned away.
        const MyTD_Conversation_LastMessage before = summary;
        EXPECT_EQ(summary.setLastMessage(messageAt(test.created)), test.taken) << test.created;
        if (!test.taken) {
            EXPECT_EQ(summary, before) << test.created;
            continue;
        }
        EXPECT_EQ(summary.messageId, "m" + std::to_string(test.created));
        EXPECT_EQ(summary.message_type, "TEXT");
        // After a text replaces a PDF message the summary still says PDF, so file_type may only be
        // read while message_type is MEDIA.
        EXPECT_EQ(summary.file_type, "PDF") << "only a media message changes the file type";
        EXPECT_EQ(summary.sender_fullname, "Bea Rossi");
        EXPECT_EQ(summary.text, "text " + std::to_string(test.created));
    }
}

TEST_F(MyTD_ConversationRecord, PreviewsByTypeCutTextsAtAWholeCharacter) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units, four bytes
    const std::string accent = "\xC3\xA8";          // è: one unit, two bytes
    // Builds plain ASCII, where one character is one byte and one UTF-16 unit, so the lengths in
    // the table can be read directly.
    const auto text = [](size_t units) { return std::string(units, 'a'); };
    const auto repeat = [](const std::string& piece, int times) {
        std::string repeated;
        for (int i = 0; i < times; ++i) repeated += piece;
        return repeated;
    };
    struct Case {
        const char* situation;
        std::string type;
        std::string fileType;
        std::string text;
        std::string preview;
    };
    // The limit is 100 UTF-16 units although the strings hold UTF-8, so neither bytes nor
    // characters give the right cut. With 98 letters the emoji takes units 99 and 100 and is kept,
    // 102 bytes in all. With 99 letters it would need units 100 and 101, so it is dropped whole
    // and 99 units remain. 120 accented letters are 240 bytes and are cut to 100 letters, 200
    // bytes.
    const Case cases[] = {
        {"99 units whole", "TEXT", "", text(99), text(99)},
        {"100 units whole", "TEXT", "", text(100), text(100)},
        {"150 units cut to 100", "TEXT", "", text(150), text(100)},
        {"an emoji at units 99-100 fits", "TEXT", "", text(98) + emoji + "bb", text(98) + emoji},
        {"an emoji at units 100-101 is left out whole", "TEXT", "", text(99) + emoji + "b", text(99)},
        {"an emoji after 100 units", "TEXT", "", text(100) + emoji, text(100)},
        {"two-byte characters count one unit each", "TEXT", "", repeat(accent, 120), repeat(accent, 100)},
        {"empty text", "TEXT", "", "", ""},
        {"a system line is never cut", "SYSTEM", "", text(150), text(150)},
    };
    for (const Case& test : cases) {
        MyTD_Conversation_LastMessage summary;
        summary.message_type = test.type;
        summary.text = test.text;
        EXPECT_EQ(summary.getPreview(), test.preview) << test.situation;
    }
}

TEST_F(MyTD_ConversationRecord, MediaAndUnknownTypesPreviewWithTheirStringTableTexts) {
    // File types are matched exactly, including case: "pdf" in small letters gets the general
    // document text, just as "OTHER" and an empty type do.
    const std::map<std::string, std::string> keyByFileType = {
        {"PDF", "strloc_mytd_Message_Media_Preview_Pdf"},
        {"PPT", "strloc_mytd_Message_Media_Preview_Ppt"},
        {"XLS", "strloc_mytd_Message_Media_Preview_Xls"},
        {"AUDIO", "strloc_mytd_Message_Media_Preview_Audio"},
        {"VIDEO", "strloc_mytd_Message_Media_Preview_Video"},
        {"IMAGE", "strloc_mytd_Message_Media_Preview_Image"},
        {"OTHER", "strloc_mytd_Message_Media_Preview_Document"},
        {"", "strloc_mytd_Message_Media_Preview_Document"},
        {"pdf", "strloc_mytd_Message_Media_Preview_Document"},
    };
    std::set<std::string> texts;
    for (const auto& [fileType, key] : keyByFileType) {
        MyTD_Conversation_LastMessage summary;
        summary.message_type = "MEDIA";
        summary.file_type = fileType;
        // A caption is set to show that a media preview ignores the message's text.
        summary.text = "caption";
        const std::string preview = summary.getPreview();
        EXPECT_EQ(preview, platform::localizedString(key)) << fileType;
        // Needed beside the equality above: if a missing entry came back as its own key, both
        // sides would be that key and the comparison would pass with no text in the table.
        EXPECT_NE(preview, key) << "the string table has " << key;
        texts.insert(preview);
    }
    // Nine rows give seven texts, because three of them share the document one. Fewer would mean
    // that two kinds read alike.
    EXPECT_EQ(texts.size(), 7u) << "each file kind has its own text";

    // Message types are case-sensitive too: "text" is not TEXT. An unknown type shows the
    // no-message line and not the text it carries.
    for (const std::string type : {"", "VOICE", "text"}) {
        MyTD_Conversation_LastMessage summary;
        summary.message_type = type;
        summary.text = "some text";
        EXPECT_EQ(summary.getPreview(), platform::localizedString("strloc_mytd_Message_No_Message")) << type;
        EXPECT_NE(summary.getPreview(), "strloc_mytd_Message_No_Message");
    }
}

TEST_F(MyTD_ConversationRecord, TheDateIsNoneUntilAfter1970) {
    MyTD_Conversation_LastMessage summary;
    EXPECT_EQ(summary.timestamp_creation_asDate(), std::nullopt);
    EXPECT_EQ(summary.timestamp_creation_asString(), "");
    summary.timestamp_creation = 1999;
    // The part below a full second is cut off, not rounded: 1999 gives 1000, not 2000.
    EXPECT_EQ(summary.timestamp_creation_asDate(), 1000);
}

// Administration --------------------------------------------------------------------------------------------

TEST_F(MyTD_ConversationRecord, OnlyTheAdministratorAdministersWhileAdministrationIsOn) {
    struct Case {
        const char* withAdmin;
        const char* userId;
        bool admin;
    };
    // With administration on, the id must equal adminId "x", so the empty id is refused. With it
    // off the id is not looked at and everyone passes, even an empty id; callers cannot take true
    // to mean that the user is the named administrator.
    const Case cases[] = {
        {"ENABLED", "x", true},  {"ENABLED", "y", false},   {"ENABLED", "", false},
        {"DISABLED", "y", true}, {"DISABLED", "", true},
    };
    for (const Case& test : cases) {
        MyTD_Conversation conversation;
        conversation.details.with_admin = test.withAdmin;
        conversation.details.adminId = "x";
        EXPECT_EQ(conversation.isAdmin(test.userId), test.admin) << test.withAdmin << " " << test.userId;
    }
}

// The peer and the participants --------------------------------------------------------------------------------

TEST_F(MyTD_ConversationTest, ThePeerIsTheFirstMemberWhoIsSomeoneElse) {
    const std::string me = userId_;
    struct Case {
        const char* situation;
        std::vector<std::string> members;
        std::optional<std::string> peer;
    };
    // The search takes the first entry that has a usable id and is not the logged user. An empty
    // id and the text "null" are passed over without ending the search, and with two others the
    // list order decides, so V is found before U.
    const Case cases[] = {
        {"me, then U", {me, "U"}, "U"},
        {"U, then me", {"U", me}, "U"},
        {"me alone", {me}, std::nullopt},
        {"no members", {}, std::nullopt},
        {"a member without id, then me", {"", me}, std::nullopt},
        {"\"null\", then U", {"null", "U"}, "U"},
        {"two others", {"V", me, "U"}, "V"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(membersOf(test.members).getOtherUserIn1v1Conversation(), test.peer) << test.situation;
    }
}

// A profile source whose failing members answer the generic error, later ones on the main queue.
struct FakeProfiles {
    // The tests fill this struct by position as failing, late, asked, so the order of the fields
    // matters.
    std::set<std::string> failing;
    bool late = false;
    std::vector<std::string> asked;

    MyTD_Conversation_Users::ProfileLookup lookup() {
        // Holds a pointer to this object, so with late answers the FakeProfiles must live until
        // the queue has been drained.
        return [this](const std::string& userId, const MyTD_Conversation_Lookups::ProfileCompletion& completion) {
            asked.push_back(userId);
            // Takes copies of the id and the completion, because a late answer runs after this
            // call has returned and its reference parameters may be gone.
            auto answer = [this, userId, completion] {
                if (failing.contains(userId)) {
                    // The member's id travels as the error's description, which lets a test tell
                    // whose failure reached the completion.
                    completion(std::nullopt, platform::Error{"", static_cast<int64_t>(userId.size()), userId, {}});
                    return;
                }
                MyTD_User_Public profile;
                profile.details.firstname = "Name";
                profile.details.lastname = userId;
                completion(profile, std::nullopt);
            };
            if (late) {
                platform::Device::current().mainQueue().async(answer);
            } else {
                answer();
            }
        };
    }
};

struct Names {
    int calls = 0;
    std::string names;
    std::optional<platform::Error> error;
    MyTD_Conversation_Users::NamesCompletion completion() {
        // Each answer overwrites the one before, so calls must be checked too: the names alone
        // would not show a completion that ran twice.
        return [this](const std::string& joined, const std::optional<platform::Error>& failure) {
            ++calls;
            names = joined;
            error = failure;
        };
    }
};

TEST_F(MyTD_ConversationTest, ParticipantsAreJoinedInOrderWithTheLastLookupsErrorOnly) {
    struct Case {
        const char* situation;
        std::vector<std::string> members;
        std::set<std::string> failing;
        std::string names;
        std::optional<std::string> errorOf;  // the member whose error the completion carries
    };
    // Only the outcome of the last lookup decides the error. When b fails and c is found, b is
    // left out of the names and no error is given; when both a and b fail, the error is b's. An
    // error can therefore come with usable names, as in the row where c fails and "Name a, Name b"
    // is still delivered.
    const Case cases[] = {
        {"all found", {"a", "b", "c"}, {}, "Name a, Name b, Name c", std::nullopt},
        {"b fails", {"a", "b", "c"}, {"b"}, "Name a, Name c", std::nullopt},
        {"c fails", {"a", "b", "c"}, {"c"}, "Name a, Name b", "c"},
        {"a fails: no leading comma", {"a", "b"}, {"a"}, "Name b", std::nullopt},
        {"all fail", {"a", "b"}, {"a", "b"}, "", "b"},
        {"no members", {}, {}, "", std::nullopt},
    };
    // The same cases run with immediate and with queued answers, since names, order and error must
    // not depend on when the profiles arrive.
    for (const bool late : {false, true}) {
        for (const Case& test : cases) {
            FakeProfiles profiles{test.failing, late, {}};
            Names answer;
            // The member list is a temporary that is destroyed at the end of this statement, so
            // with late answers the walk must rely on its own copy of the members.
            membersOf(test.members).getPartecipantsList(profiles.lookup(), answer.completion());
            // An empty list starts no lookup and so has nothing to wait for: it completes at once
            // even when answers are late.
            if (!late || test.members.empty()) {
                EXPECT_EQ(answer.calls, 1) << test.situation << ": answered before the call returned";
            }
            world_.drain();
            const std::string situation = std::string(test.situation) + (late ? ", late answers" : "");
            EXPECT_EQ(answer.calls, 1) << situation;
            EXPECT_EQ(answer.names, test.names) << situation;
            EXPECT_EQ(answer.error.has_value(), test.errorOf.has_value()) << situation;
            if (answer.error && test.errorOf) {
                EXPECT_EQ(answer.error->description, *test.errorOf) << situation;
            }
            EXPECT_EQ(profiles.asked, test.members) << situation << ": one lookup per member, in order";
        }
    }
}

TEST_F(MyTD_ConversationTest, TheWalkGoesOverTheMembersOfTheCallAndStartsNoLookupWithoutAnId) {
    FakeProfiles profiles{{}, /*late=*/true, {}};
    // The two entries without a usable id sit in different places on purpose. The "" in the middle
    // leaves no trace because b is found after it; the "null" at the end makes the walk finish
    // with an error. Neither reaches the lookup.
    MyTD_Conversation_Users users = membersOf({"a", "", "b", "null"});
    Names answer;
    users.getPartecipantsList(profiles.lookup(), answer.completion());
    users.elements.clear();  // the record changes while the walk waits for its answers
    world_.drain();

    EXPECT_EQ(answer.names, "Name a, Name b");
    EXPECT_EQ(profiles.asked, (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(answer.error) << "the last member had no id: it counts as a failed lookup";
    EXPECT_EQ(answer.error->code, 0);
}

TEST_F(MyTD_ConversationTest, AVeryLongMemberListAnsweredAtOnceDoesNotNestACallPerMember) {
    std::vector<std::string> ids;
    // Every answer comes from inside the lookup call. If the walk started the next lookup from
    // within the previous completion, each member would add stack frames, and 200,000 of them
    // could exhaust the stack. The walk has to continue in a loop when an answer is already there.
    for (int i = 0; i < 200'000; ++i) ids.push_back("u" + std::to_string(i));
    const MyTD_Conversation_Users users = membersOf(ids);
    int looked = 0;
    Names answer;
    users.getPartecipantsList(
        [&](const std::string&, const MyTD_Conversation_Lookups::ProfileCompletion& completion) {
            ++looked;
            // Failing each lookup keeps the joined names empty, so the test measures the depth of
            // the walk and not the building of a huge string.
            completion(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
        },
        answer.completion());
    EXPECT_EQ(looked, 200'000);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.names, "");
}

TEST_F(MyTD_ConversationTest, ParticipantsByDefaultComeFromTheStoredProfiles) {
    storeProfile("u2", "Bea", "Rossi");
    storeProfile("u3", "Carlo", "Bianchi");
    Names stored;
    membersOf({"u2", "u3"}).getPartecipantsList(stored.completion());
    EXPECT_EQ(stored.calls, 1) << "stored profiles answer before the call returns";
    EXPECT_EQ(stored.names, "Bea Rossi, Carlo Bianchi");
    EXPECT_FALSE(stored.error);

    // A member not stored is read from the cloud; one who is not there either is left out.
    Names answer;
    // The unknown member stands between two stored ones, so its failure is followed by a success
    // and no error is expected. Its cloud read also delays the completion, which is why the calls
    // are counted only after draining here.
    membersOf({"u2", "unknown", "u3"}).getPartecipantsList(answer.completion());
    world_.drain();
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.names, "Bea Rossi, Carlo Bianchi");
    EXPECT_FALSE(answer.error);
}

// Names and icons ------------------------------------------------------------------------------------------------

TEST_F(MyTD_ConversationTest, TheNameIsThePeersForOneToOneAndTheStoredOneOtherwise) {
    storeProfile("u2", "Bea", "Rossi");
    struct Case {
        const char* situation;
        std::string type;
        std::vector<std::string> members;
        std::optional<std::string> name;
    };
    // Groups answer with the stored name without looking at their members, even when the list is
    // empty. A one-to-one conversation never falls back on the stored name in its completion:
    // without a readable peer it answers with no name and an error.
    const Case cases[] = {
        {"one-to-one with a stored peer", "1_V_1", {userId_, "u2"}, "Bea Rossi"},
        {"one-to-one, peer not readable", "1_V_1", {userId_, "u9"}, std::nullopt},
        {"one-to-one without a peer", "1_V_1", {userId_}, std::nullopt},
        {"one-to-one without members", "1_V_1", {}, std::nullopt},
        {"private group", "PRIVATE_GROUP", {userId_, "u2"}, "Stored name"},
        {"public group", "PUBLIC_GROUP", {}, "Stored name"},
    };
    for (const Case& test : cases) {
        int calls = 0;
        std::optional<std::string> name;
        std::optional<platform::Error> error;
        // Two answers come from one call: the return value is the stored name for every type,
        // while the completion brings the resolved one. For the stored peer they differ, "Stored
        // name" against "Bea Rossi". The conversation is a temporary, so a late answer must not
        // depend on it still existing.
        const std::string result = conversationOf(test.type, test.members)
                                       .getNameWithCompletion([&](const auto& answered, const auto& failure) {
                                           ++calls;
                                           name = answered;
                                           error = failure;
                                       });
        EXPECT_EQ(result, "Stored name") << test.situation;
        // A peer not stored is read from the cloud, so that answer comes later.
        const bool peerNotStored = test.type == "1_V_1" && test.members.size() == 2 && !test.name;
        EXPECT_EQ(calls, peerNotStored ? 0 : 1) << test.situation << ": answered before the call returned";
        world_.drain();
        EXPECT_EQ(calls, 1) << test.situation;
        EXPECT_EQ(name, test.name) << test.situation;
        EXPECT_EQ(error.has_value(), !test.name.has_value()) << test.situation;
        if (error) {
            EXPECT_EQ(error->code, 0) << test.situation;
        }
    }
}

TEST_F(MyTD_ConversationTest, TheIconIsThePeersThumbnailForOneToOneAndTheConversationsOwnOtherwise) {
    storeProfile("u2", "Bea", "Rossi");
    // Adds the picture address that storeProfile leaves out.
    MyTandivo::dbManager().usersPublicDBManager()->insertUpdateUserPublicDetails(
        "u2", {{"userId", "u2"}, {"firstname", "Bea"}, {"thumbnail_url", "https://pictures.example/u2"}});
    // Width 2 marks the peer's picture and width 3 the conversation's own. The group row also has
    // u2 as a member, so getting 3 there shows that the peer's picture was not used.
    cacheThumbnail(MyTD_Media_Manager::getUser_MediaId("u2"), 2);
    cacheThumbnail(MyTD_Media_Manager::getConversation_MediaId("c1"), 3);
    struct Case {
        const char* situation;
        std::string type;
        std::vector<std::string> members;
        std::optional<int> width;
    };
    const Case cases[] = {
        {"one-to-one: the peer's thumbnail", "1_V_1", {"u2", userId_}, 2},
        {"one-to-one, peer not readable", "1_V_1", {userId_, "u9"}, std::nullopt},
        {"one-to-one without a peer", "1_V_1", {userId_}, std::nullopt},
        {"group: its own thumbnail", "PRIVATE_GROUP", {userId_, "u2"}, 3},
    };
    for (const Case& test : cases) {
        ImageAnswer answer;
        conversationOf(test.type, test.members).getIconThumbnailWithCompletion(into(answer));
        world_.drain();
        EXPECT_EQ(answer.calls, 1) << test.situation;
        EXPECT_EQ(answer.width, test.width) << test.situation;
        EXPECT_EQ(answer.error.has_value(), !test.width.has_value()) << test.situation;
    }

    ImageAnswer full;
    // The thumbnail for c1 is cached, but the full picture is marked not valid and has no address
    // to load from. The request must fail and not hand out the thumbnail in its place.
    conversationOf("PRIVATE_GROUP", {}).getIconWithCompletion(into(full));
    world_.drain();
    EXPECT_EQ(full.calls, 1);
    ASSERT_TRUE(full.error) << "the full picture has no address here";
    EXPECT_EQ(full.error->code, 0);
}

TEST_F(MyTD_ConversationTest, APictureNotCachedIsDownloadedAndAnnouncedAndAFailureIsNot) {
    const std::string mediaId = MyTD_Media_Manager::getConversation_MediaId("c1");
    const std::string address = storeFile("test_marsek/conversations/c1/media/media/c1.png", png(5, 1));
    std::vector<std::string> announced;
    // Declared after the list it writes to, so it is destroyed before that list.
    auto subscription = platform::NotificationCenter::current().addObserver(
        MyTD_EVENT_CONVERSATION_UPDATED_DETAILS_MEDIA, [&](const platform::Notification& notification) {
            announced.push_back(notification.userInfo->value(MyTD_EVENT_USERINFO_CONVERSATION_ID, ""));
        });

    // The failing address goes first on purpose. The list of announcements is shared by both
    // rounds, so the check that it is empty only holds before the successful download adds c1, and
    // the exact match afterwards proves that one announcement was made in total.
    for (const std::string& url : {address + "-missing", address}) {
        MyTD_Media entry;
        entry.mediaId = mediaId;
        entry.data_url = url;
        // The picture must count as not cached in both rounds, or the request could be answered
        // without a download. The entry uses the same mediaId each time, with that round's
        // address.
        entry.setDataNotValid();
        mediaTable().insertUpdateMedia(entry);
        MyTD_Conversation_Details details;
        details.conversationId = "c1";
        details.image_url = url;
        ImageAnswer answer;
        details.getImageWithCompletion(into(answer));
        world_.drain();
        EXPECT_EQ(answer.calls, 1) << url;
        if (url == address) {
            // The stored file is 5 wide, so this proves that the picture came from the download.
            EXPECT_EQ(answer.width, 5);
            EXPECT_FALSE(answer.error);
            EXPECT_EQ(announced, std::vector<std::string>{"c1"});
        } else {
            ASSERT_TRUE(answer.error) << url;
            EXPECT_EQ(answer.error->code, 0);
            EXPECT_TRUE(announced.empty()) << "a failure announces nothing";
        }
    }
}

// The logged user's state -------------------------------------------------------------------------------------------

TEST_F(MyTD_ConversationTest, StateAndNotificationsComeFromTheLoggedUsersRow) {
    const MyTD_Conversation conversation = conversationOf("PRIVATE_GROUP", {userId_});
    // With no row for this user and conversation, the state reads as ARCHIVED and notifications as
    // DISABLED.
    EXPECT_EQ(conversation.status(), "ARCHIVED");
    EXPECT_EQ(conversation.status_notification(), "DISABLED");

    MyTD_User_Private_Conversation row;
    row.conversationId = "c1";
    row.status = "OPEN";
    row.status_notifications = "ENABLED";
    MyTandivo::dbManager().usersPrivateDBManager()->insertUpdateUserPrivateConversation(userId_, row);
    // The conversation is const and was not touched, yet its state has changed: it is read from
    // the logged user's row at each call and not kept in the record.
    EXPECT_EQ(conversation.status(), "OPEN");
    EXPECT_EQ(conversation.status_notification(), "ENABLED");

    // Signing up makes another user the logged one. The first user's row is keyed by their own id,
    // so the same object falls back to ARCHIVED.
    signUp("other@example.com");
    EXPECT_EQ(conversation.status(), "ARCHIVED") << "another member's row is not this user's state";
}

}  // namespace
}  // namespace tandivo
