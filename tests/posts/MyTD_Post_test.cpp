// The post record: which merge rule each field follows, the counters that take 0 where the times do not,
// the mode table of server-timestamp placeholders, holder merges that keep absent parts, the attachment
// list (its order through the local store's JSON, equal ids, update in place) and the type texts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MyTD_Media.h"
#include "core/MyTD_RecordMode.h"
#include "platform/foundation/log.h"
#include "posts/MyTD_Post.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

using nlohmann::json;
using Ids = std::vector<std::string>;

// One key given alone to a part's setFromDictionary, and what the part then writes under it.
struct KeyCase {
    const char* key;
    json given;
    json written;
};

// Each case starts from a new Part, so what is written comes from the one key given or from the
// part's default. The database mode is used because it writes times as they are, without
// placeholders.
template <class Part>
void expectKeyCases(const char* part, const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
        Part record;
        record.setFromDictionary({{c.key, c.given}});
        EXPECT_EQ(record.getDictionary(DATA_FOR_DATABASE)[c.key], c.written)
            << part << " " << c.key << " given " << c.given.dump();
    }
}

// Fills all ten fields with values that are neither empty nor 0, so a field lost in a round trip
// or left out of an update shows up in a comparison.
MyTD_Post_Main_Media attachment(const std::string& mediaId, int64_t sequence) {
    MyTD_Post_Main_Media media;
    media.setFromDictionary({{"mediaId", mediaId},
                             {"sequence", sequence},
                             {"file_type", "IMAGE"},
                             {"file_url", "https://files/" + mediaId},
                             {"file_size", "2 KB"},
                             {"caption", "caption " + mediaId},
                             {"thumbnail_url", "https://thumbs/" + mediaId},
                             {"thumbnail_width", 120.5},
                             {"thumbnail_height", 80.0},
                             {"timestamp_update", 400}});
    return media;
}

// Gives the ids in list order, unsorted, because the order is what the callers check.
Ids idsOf(const MyTD_Post_Main_Medias& medias) {
    Ids ids;
    for (const MyTD_Post_Main_Media& media : medias.elements) ids.push_back(media.mediaId);
    return ids;
}

// A post with every time set to a value of its own, so the mode table can tell them apart.
MyTD_Post timedPost() {
    // The values 100 to 500 match the five columns of the mode table. The single like is there to
    // show later that a part is reset.
    MyTD_Post post;
    post.setFromDictionary({
        {"details", {{"postId", "p1"}, {"timestamp_creation", 100}, {"timestamp_update", 200}}},
        {"main", {{"title", "T"}, {"timestamp_update", 300}, {"medias", {{"a1", {{"mediaId", "a1"}, {"timestamp_update", 400}}}}}}},
        {"counters", {{"counter_likes", 1}, {"timestamp_update", 500}}},
    });
    return post;
}

class MyTD_PostTest : public ::testing::Test {
protected:
    platform::LogCapture quiet_;
};

TEST_F(MyTD_PostTest, EachFieldFollowsItsMergeRule) {
    // For postId and conversationId the text null, in capitals too for postId, means empty, while
    // post_type keeps it as ordinary text. A number given for postId is not turned into text. On a
    // new part an ignored 0 and a stored 0 look the same; the counter test below tells them apart.
    expectKeyCases<MyTD_Post_Details>("details", {
        {"postId", "null", ""},
        {"postId", "NULL", ""},
        {"sectionId", "", ""},
        {"creatorId", "u1", "u1"},
        {"conversationId", "null", ""},
        {"post_type", "", ""},
        {"post_type", "null", "null"},
        {"availability_status", "DISABLED", "DISABLED"},
        {"timestamp_creation", 0, 0},
        {"timestamp_update", 42, 42},
        {"postId", 12, ""},
    });
    // Title is free text, so a post may really be called null.
    expectKeyCases<MyTD_Post_Main>("main", {
        {"title", "null", "null"},
        {"message", "", ""},
        {"event_date", 0, 0},
        {"event_date", 1700000000000, 1700000000000},
        {"timestamp_update", 0, 0},
    });
    // The id rule holds for mediaId, the free text rule for caption, and widths keep their
    // fraction.
    expectKeyCases<MyTD_Post_Main_Media>("attachment", {
        {"mediaId", "null", ""},
        {"sequence", 0, 0},
        {"sequence", 3, 3},
        {"caption", "null", "null"},
        {"thumbnail_width", 120.5, 120.5},
    });
    // A number given as text is not parsed: "9" leaves the counter at 0.
    expectKeyCases<MyTD_Post_Counters>("counters", {
        {"counter_likes", 0, 0},
        {"counter_visualizations", 9, 9},
        {"counter_streaming_seconds", "9", 0},
    });

    MyTD_Post_Details details;
    details.setFromDictionary({{"availability_status", "DISABLED"}});
    EXPECT_FALSE(details.isStatusAvailable());
    // Only the exact text DISABLED makes a post unavailable; other spellings and unknown texts
    // count as available. The record is reused, so the empty text coming first must also undo the
    // DISABLED set above.
    for (const char* shown : {"", "disabled", "ENABLED", "null"}) {
        details.setFromDictionary({{"availability_status", shown}});
        EXPECT_TRUE(details.isStatusAvailable()) << shown;
    }
}

TEST_F(MyTD_PostTest, ACounterTakesZeroOneByOneWhereATimeKeepsItsValue) {
    MyTD_Post_Counters counters;
    // Start values other than 0, so that a 0 taken over and a 0 ignored give different results.
    counters.setFromDictionary({{"counter_likes", 5}, {"counter_messages_sent", 2}, {"timestamp_update", 500}});

    EXPECT_TRUE(counters.setSingleCounter("counter_likes", 0));
    EXPECT_EQ(counters.counter_likes, 0) << "a like taken back in the cloud is gone here too";
    // True says that the key is known, not that the value was stored: the 0 is dropped and 500
    // stays.
    EXPECT_TRUE(counters.setSingleCounter("timestamp_update", 0));
    EXPECT_EQ(counters.timestamp_update, 500) << "0 is no time";
    EXPECT_TRUE(counters.setSingleCounter("counter_visualizations", 7));
    EXPECT_EQ(counters.counter_visualizations, 7);

    // The whole part is copied, so a refused key is shown to change no field at all.
    const MyTD_Post_Counters before = counters;
    EXPECT_FALSE(counters.setSingleCounter("counter_unknown", 3));
    EXPECT_FALSE(counters.setSingleCounter("counter_messages", 3)) << "the conversations' key is not a post's";
    EXPECT_EQ(counters, before);
}

TEST_F(MyTD_PostTest, EveryTimeFollowsTheModeTable) {
    const json placeholder = serverTimestampPlaceholder();
    struct Row {
        std::string_view mode;
        json creation, detailsUpdate, mainUpdate, mediaUpdate, countersUpdate;
    };
    // A creation replaces all five times with the placeholder, an update all but the creation
    // time. The other modes write the stored values, and an unknown mode does the same instead of
    // failing.
    const Row rows[] = {
        {DATA_FOR_SERVER_CREATION, placeholder, placeholder, placeholder, placeholder, placeholder},
        {DATA_FOR_SERVER_UPDATE, 100, placeholder, placeholder, placeholder, placeholder},
        {DATA_FOR_DATABASE, 100, 200, 300, 400, 500},
        {DATA_FOR_SERVER_USER_WRITING, 100, 200, 300, 400, 500},
        {"SOMETHING_ELSE", 100, 200, 300, 400, 500},
    };
    // One post serves all rows, as writing it in one mode must not alter what the next mode
    // writes.
    const MyTD_Post post = timedPost();
    for (const Row& row : rows) {
        const json written = post.getDictionary(row.mode);
        EXPECT_EQ(written["details"]["timestamp_creation"], row.creation) << row.mode;
        EXPECT_EQ(written["details"]["timestamp_update"], row.detailsUpdate) << row.mode;
        EXPECT_EQ(written["main"]["timestamp_update"], row.mainUpdate) << row.mode;
        // The attachment sits under its own id inside medias, so the mode has to be passed down
        // two levels to reach this time.
        EXPECT_EQ(written["main"]["medias"]["a1"]["timestamp_update"], row.mediaUpdate) << row.mode;
        EXPECT_EQ(written["counters"]["timestamp_update"], row.countersUpdate) << row.mode;
        EXPECT_EQ(written["details"]["postId"], "p1") << row.mode;
    }
}

TEST_F(MyTD_PostTest, ThePostWritesEveryKeyOfItsShapeAlsoWhenEmpty) {
    const json written = MyTD_Post{}.getDictionary(DATA_FOR_DATABASE);
    const auto keys = [](const json& object) {
        Ids names;
        for (const auto& entry : object.items()) names.push_back(entry.key());
        return names;
    };
    EXPECT_EQ(keys(written), (Ids{"counters", "details", "main"}));
    EXPECT_EQ(keys(written["details"]), (Ids{"availability_status", "conversationId", "creatorId", "postId",
                                             "post_type", "sectionId", "timestamp_creation", "timestamp_update"}));
    EXPECT_EQ(keys(written["main"]), (Ids{"event_date", "medias", "message", "timestamp_update", "title"}));
    // An empty attachment list is written as an empty object, neither left out nor null.
    EXPECT_EQ(written["main"]["medias"], json::object());
    EXPECT_EQ(keys(written["counters"]), (Ids{"counter_likes", "counter_messages_sent", "counter_streaming_seconds",
                                              "counter_visualizations", "timestamp_update"}));
}

TEST_F(MyTD_PostTest, APostMergesOnlyThePartsADictionaryNames) {
    MyTD_Post post = timedPost();
    const MyTD_Post before = post;
    // Only counters is named, so details and main stay as they were, and the unknown key other is
    // passed over. Within counters the like count falls from 1 to 0 because the dictionary does
    // not mention it.
    post.setFromDictionary({{"counters", {{"counter_visualizations", 3}}}, {"other", 1}});
    EXPECT_EQ(post.details, before.details);
    EXPECT_EQ(post.main, before.main);
    EXPECT_EQ(post.counters.counter_visualizations, 3);
    EXPECT_EQ(post.counters.counter_likes, 0) << "the part itself is reset before it takes the dictionary";

    post.setFromJson("{not json");
    EXPECT_EQ(post.counters.counter_visualizations, 3) << "an unparsable text leaves a post unchanged";
    // A part given the same broken text behaves differently from the post: it is emptied, so a
    // caller that wants to keep its values must not hand it unparsed input.
    MyTD_Post_Main main = before.main;
    main.setFromJson("{not json");
    EXPECT_EQ(main, MyTD_Post_Main{}) << "and a part reset";

    // A value that is not an object counts as if the key were absent, so main is neither reset nor
    // changed.
    post.setFromDictionary({{"main", "not a mapping"}});
    EXPECT_EQ(post.main, before.main);
}

TEST_F(MyTD_PostTest, AttachmentsKeepTheirInsertionOrderThroughTheLocalStoresJson) {
    MyTD_Post post = timedPost();
    post.main.medias.elements.clear();
    // Sorted as keys these ids come out as m1, m10, m2, so their insertion order survives only if
    // it is stored as well. All three have sequence 1, which therefore cannot restore the order
    // either.
    for (const char* id : {"m2", "m10", "m1"}) post.main.medias.insertUpdateMedia(attachment(id, 1));

    MyTD_Post_Main back;
    // The database mode writes each attachment's place in the list next to its fields, and reading
    // sorts by it. The equality check below also shows that the place leaves no trace in the
    // record.
    back.setFromJson(post.main.getJson(DATA_FOR_DATABASE));
    EXPECT_EQ(idsOf(back.medias), (Ids{"m2", "m10", "m1"}));
    EXPECT_EQ(back, post.main);

    MyTD_Post whole;
    // The same round trip one level up: the places must also survive when main is nested in the
    // whole post.
    whole.setFromJson(post.getJson(DATA_FOR_DATABASE));
    EXPECT_EQ(whole, post);

    const json cloud = post.main.getDictionary(DATA_FOR_SERVER_UPDATE)["medias"];
    EXPECT_FALSE(cloud["m2"].contains(MyTD_Post_Main_Medias::kListPositionKey)) << "no place goes to the cloud";
    MyTD_Post_Main_Medias fromCloud;
    // Without places the attachments come in the order of the json keys, where m10 stands before
    // m2.
    fromCloud.setFromDictionary(cloud);
    EXPECT_EQ(idsOf(fromCloud), (Ids{"m1", "m10", "m2"})) << "the cloud's key order stands";

    json partly = post.main.getDictionary(DATA_FOR_DATABASE)["medias"];
    // Takes the place from one of three. If the other two still counted, m2 would come before m1.
    partly["m10"].erase(MyTD_Post_Main_Medias::kListPositionKey);
    // The same list is filled a second time; its former three attachments are replaced, not added
    // to.
    fromCloud.setFromDictionary(partly);
    EXPECT_EQ(idsOf(fromCloud), (Ids{"m1", "m10", "m2"})) << "places count only when every attachment has one";
}

TEST_F(MyTD_PostTest, AttachmentsWithoutIdCollapseToOneKeyAndAKnownIdIsUpdatedInPlace) {
    MyTD_Post_Main_Medias medias;
    // The outer keys x and y are not taken as ids, so both attachments keep an empty mediaId. The
    // entry z is not an object and is skipped, which leaves two.
    medias.setFromDictionary({{"x", {{"caption", "first"}}}, {"y", {{"caption", "second"}}}, {"z", "not a mapping"}});
    ASSERT_EQ(medias.elements.size(), 2u);
    EXPECT_EQ(medias.elements[0].mediaId, "");
    EXPECT_EQ(medias.elements[1].mediaId, "");
    // Writing uses mediaId as key, so both attachments land under the empty key and only one
    // survives.
    const json written = medias.getDictionary(DATA_FOR_DATABASE);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[""]["caption"], "second") << "the later attachment wins the key";

    medias.elements.clear();
    // An empty list has the maximum 0, so the three attachments get the sequences 1, 2 and 3.
    for (const char* id : {"a", "b", "c"}) medias.insertUpdateMedia(attachment(id, medias.getMaxSequence() + 1));
    EXPECT_EQ(medias.getMaxSequence(), 3);
    // An update by id replaces the whole record. The emptied caption and the zero width and time
    // must overwrite the stored values, unlike setSingleCounter, where a time of 0 is ignored.
    MyTD_Post_Main_Media replacement = attachment("b", 9);
    replacement.file_type = "PDF";
    replacement.caption = "";
    replacement.thumbnail_width = 0;
    replacement.timestamp_update = 0;
    // Returns the element inside the list, so the caller sees the stored record and not its own
    // argument.
    MyTD_Post_Main_Media& stored = medias.insertUpdateMedia(replacement);
    EXPECT_EQ(idsOf(medias), (Ids{"a", "b", "c"}));
    EXPECT_EQ(stored, replacement) << "all ten fields, sequence and the emptied ones included";
    EXPECT_EQ(*medias.getByMediaId("b"), replacement);
    EXPECT_EQ(medias.getMaxSequence(), 9);
    // Ids are matched by exact case, and an unknown one gives a null pointer that callers have to
    // check.
    EXPECT_EQ(medias.getByMediaId("B"), nullptr);
    EXPECT_EQ(MyTD_Post_Main_Medias{}.getMaxSequence(), 0);
}

TEST_F(MyTD_PostTest, AnAttachmentTakesAMediaEntrysDescriptionButKeepsItsIdAndPlace) {
    MyTD_Post_Main_Media media = attachment("a1", 2);
    MyTD_Media entry;
    // A different id from the attachment's, so that copying it by mistake would be noticed.
    entry.mediaId = "post_main_p1_other";
    // The two records name these fields differently: media_type goes to file_type, data_url to
    // file_url and data_size to file_size.
    entry.media_type = "VIDEO";
    entry.data_url = "https://files/new";
    entry.data_size = "3 MB";
    entry.thumbnail_width = 64;
    entry.timestamp_update = 900;
    media.copyFromMedia(entry);
    EXPECT_EQ(media.mediaId, "a1");
    EXPECT_EQ(media.sequence, 2);
    EXPECT_EQ(media.file_type, "VIDEO");
    EXPECT_EQ(media.file_url, "https://files/new");
    EXPECT_EQ(media.file_size, "3 MB");
    EXPECT_EQ(media.caption, "") << "an absent caption empties it";
    // The entry never set a thumbnail address or height, so its defaults replace the attachment's
    // former address and its height of 80. It is a full takeover, not a merge of the filled
    // fields.
    EXPECT_EQ(media.thumbnail_url, "");
    EXPECT_EQ(media.thumbnail_width, 64);
    EXPECT_EQ(media.thumbnail_height, 0);
    EXPECT_EQ(media.timestamp_update, 900);
}

TEST_F(MyTD_PostTest, TypesAndTheirTextsAndDates) {
    EXPECT_EQ(MyTD_Post::getAllPostType(), (Ids{"TYPE_NORMAL", "TYPE_EVENT"}));
    const std::string event = MyTD_Post::getPostTypeDescription("TYPE_EVENT");
    const std::string normal = MyTD_Post::getPostTypeDescription("TYPE_NORMAL");
    EXPECT_EQ(event, "Evento");
    EXPECT_EQ(normal, "Post");
    // An empty, lower-case or unknown type gets the text of a normal post, so there is always
    // something to show.
    for (const char* other : {"", "type_event", "TYPE_OTHER"}) {
        EXPECT_EQ(MyTD_Post::getPostTypeDescription(other), normal) << other;
    }

    MyTD_Post post = timedPost();
    post.details.timestamp_creation = 1999;
    post.main.event_date = 86400999;
    // Dates are cut down to whole seconds but stay in milliseconds: 1999 gives 1000, and 86400999
    // gives 86400000.
    EXPECT_EQ(post.details.timestamp_creation_AsDate(), 1000);
    // The update time is still 200 from timedPost, less than one second, so it is cut to 0.
    EXPECT_EQ(post.details.timestamp_update_AsDate(), 0);
    EXPECT_EQ(post.main.eventDate_AsDate(), 86400000);
}

}  // namespace
}  // namespace tandivo
