/*
 * Checks how a chat message is read from a database node, written back, turned into JSON and tied
 * to its picture file. Reading tests place a JSON value at kPath, read it on A's device as a
 * snapshot, validate that and only then build the record. Writing tests go the other way, from a
 * record through A's client to the value the server stores. The remaining tests work on records
 * directly: text trimming, metadata, and the media folder, whose path is made from fields a peer
 * supplies.
 */
#include <gtest/gtest.h>

#include "chat_engine/ChatMessage.h"
#include "platform/foundation/log.h"
#include "platform/media/image.h"
#include "tests/support/chat_fixture.h"
#include "tests/support/json.h"

namespace tandivo::chat::test {
namespace {

using nlohmann::json;

// A's copy of the conversation with B. The last part is the message id; the value holds no id of
// its own, so a record read from here must take "m1" from the path.
constexpr const char* kPath = "apps/chat/users/A/messages/B/m1";

// A message from B to A as the backend completes it.
json fromB() {
    // The spaces and the line break around the text are deliberate input: a record reads it as
    // "hello", while the node keeps it as placed.
    return {{"type", "text"},          {"text", "  hello\n"},      {"sender", "B"},
            {"sender_fullname", "Bea"}, {"recipient", "A"},         {"recipient_fullname", "Ann"},
            {"channel_type", "direct"}, {"language", "it"},         {"timestamp", kMessageTime},
            {"status", 100}};
}

// fromB with the keys of patch set, and those whose patch value is null taken out.
json patched(const json& patch) {
    // Because null means removal, a patch cannot set a key to null. {"status": null} drops the
    // status, {"status": 200} replaces the 100.
    json value = fromB();
    for (const auto& [key, item] : patch.items()) {
        if (item.is_null()) value.erase(key);
        else value[key] = item;
    }
    return value;
}

class ChatMessageTest : public ChatFixture {
protected:
    void SetUp() override { configureSignedIn(a, "A"); }

    // Places value at kPath and reads it on A: whether it is valid and, when it is, the record.
    std::pair<bool, std::optional<ChatMessage>> placeAndRead(const json& value) {
        place(kPath, value);
        auto snapshot = readOn(a, kPath);
        // An ASSERT macro returns without a value and so cannot be used in a function that answers
        // one. The failure is recorded here, and the early return below keeps the empty snapshot
        // from being dereferenced.
        EXPECT_TRUE(snapshot);
        std::pair<bool, std::optional<ChatMessage>> read{false, std::nullopt};
        if (!snapshot) return read;
        onMain([&] {
            // The record is built only from a snapshot that passed the check, so callers must look
            // at the first member before they use the second.
            read.first = ChatMessage::isValidMessageSnapshot(*snapshot);
            if (read.first) read.second = ChatMessage::messageFromCloudSnapshotFactory(*snapshot);
        });
        return read;
    }
};

TEST_F(ChatMessageTest, AMessagePlacedWorldSideReadsByTheRecordsRules) {
    struct Case {
        const char* name;
        json patch;
        int32_t status;
        const char* mtype;
        std::optional<std::string> subtype;
        const char* text;
        const char* channel;
    };
    // Both subtypes tried inside the attributes, "info/support/closed" and "info", turn the type
    // into "info". The record's own subtype comes from the top-level key alone, hence nothing in
    // the one row and "dropbox" in the other.
    const json infoAttributes = {{"subtype", "info/support/closed"}};
    const json image = {{"type", "image"}, {"text", "   "}, {"metadata", {{"src", "https://x/i.png"}, {"width", 640}, {"height", 480}}}};
    // A status that is absent, not a number or below 100 reads as 100, and 101 or 300 is kept. The
    // top is clamped: 1 << 40 gives 2147483647, the largest 32-bit value, where simply cutting it
    // to 32 bits would give 0.
    const Case cases[] = {
        {"status absent", {{"status", nullptr}}, 100, "text", std::nullopt, "hello", "direct"},
        {"status 0", {{"status", 0}}, 100, "text", std::nullopt, "hello", "direct"},
        {"status 50", {{"status", 50}}, 100, "text", std::nullopt, "hello", "direct"},
        {"status 100", {{"status", 100}}, 100, "text", std::nullopt, "hello", "direct"},
        {"status 101", {{"status", 101}}, 101, "text", std::nullopt, "hello", "direct"},
        {"status 300", {{"status", 300}}, 300, "text", std::nullopt, "hello", "direct"},
        {"status -100", {{"status", -100}}, 100, "text", std::nullopt, "hello", "direct"},
        {"status as text", {{"status", "300"}}, 100, "text", std::nullopt, "hello", "direct"},
        {"status beyond 32 bits", {{"status", 1LL << 40}}, 2147483647, "text", std::nullopt, "hello", "direct"},
        {"info subtype in the attributes", {{"attributes", infoAttributes}}, 100, "info", std::nullopt, "hello", "direct"},
        {"info attributes keep the top-level subtype", {{"attributes", {{"subtype", "info"}}}, {"subtype", "dropbox"}},
         100, "info", "dropbox", "hello", "direct"},
        {"a subtype only at the top level changes no type", {{"subtype", "info/x"}}, 100, "text", "info/x", "hello", "direct"},
        {"an image whose text is only spaces", image, 100, "image", std::nullopt, "Image: https://x/i.png", "direct"},
        {"no channel type", {{"channel_type", nullptr}}, 100, "text", std::nullopt, "hello", "direct"},
        {"a channel type that is no text", {{"channel_type", 7}}, 100, "text", std::nullopt, "hello", "direct"},
        {"a group message", {{"channel_type", "group"}, {"recipient", "g1"}}, 100, "text", std::nullopt, "hello", "group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [valid, message] = placeAndRead(patched(c.patch));
        ASSERT_TRUE(valid);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->status, c.status);
        EXPECT_EQ(message->mtype, c.mtype);
        EXPECT_EQ(message->subtype, c.subtype);
        EXPECT_EQ(message->text, c.text);
        EXPECT_EQ(message->channel_type, c.channel);
        EXPECT_EQ(message->messageId, "m1");
        EXPECT_EQ(message->sender, "B");
        EXPECT_EQ(message->senderFullname, "Bea");
        EXPECT_EQ(message->lang, "it");
        EXPECT_EQ(message->date, kMessageTime);
        EXPECT_EQ(message->snapshot()["timestamp"], kMessageTime);  // the whole milliseconds come back
        // The conversion to std::string makes this compare the text; two plain char pointers would
        // be compared by address.
        EXPECT_EQ(message->media, std::string(c.mtype) == "image");
        EXPECT_FALSE(message->archived);
        ASSERT_TRUE(message->ref);
        // The path comes back with a leading slash that kPath does not have.
        EXPECT_EQ(message->ref->path().text(), "/apps/chat/users/A/messages/B/m1");
    }
}

TEST_F(ChatMessageTest, EachMandatoryKeyMissingOrOfTheWrongTypeDiscardsTheMessageWithItsLine) {
    struct Case {
        json patch;
        const char* line;
    };
    // A value of the wrong type counts as missing: the number 5 as type, an object as text, true
    // as sender, and a timestamp whose digits arrive as a string.
    const Case cases[] = {
        {{{"type", nullptr}}, "MSG:TYPE is mandatory. Discarding message."},
        {{{"type", 5}}, "MSG:TYPE is mandatory. Discarding message."},
        {{{"text", nullptr}}, "MSG:TEXT is mandatory. Discarding message."},
        {{{"text", {{"a", 1}}}}, "MSG:TEXT is mandatory. Discarding message."},
        {{{"sender", nullptr}}, "MSG:SENDER is mandatory. Discarding message."},
        {{{"sender", true}}, "MSG:SENDER is mandatory. Discarding message."},
        {{{"timestamp", nullptr}}, "MSG:TIMESTAMP is mandatory. Discarding message."},
        {{{"timestamp", "1765584000123"}}, "MSG:TIMESTAMP is mandatory. Discarding message."},
        // The first missing key in the order type, text, sender, timestamp is the one named.
        {{{"sender", nullptr}, {"text", nullptr}}, "MSG:TEXT is mandatory. Discarding message."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patch.dump());
        // Started before the read and new for each row, so the expected line must come from this
        // row's message.
        platform::LogCapture log;
        auto [valid, message] = placeAndRead(patched(c.patch));
        EXPECT_FALSE(valid);
        EXPECT_TRUE(log.contains(c.line));
    }
    // A node that is no object at all is discarded the same way.
    platform::LogCapture log;
    EXPECT_FALSE(placeAndRead("just text").first);
    EXPECT_TRUE(log.contains("MSG:TYPE is mandatory. Discarding message."));
}

TEST_F(ChatMessageTest, OptionalValuesOfTheWrongTypeReadAsAbsent) {
    // A wrong type costs only the field here, not the whole message as it does for the four
    // mandatory keys. The string "x" is no object for the attributes, and the number 1 is no text
    // for the sender's name.
    auto [valid, message] = placeAndRead(patched({{"attributes", "x"},
                                                  {"metadata", 5},
                                                  {"sender_fullname", 1},
                                                  {"language", json::array()},
                                                  {"conversationId", false}}));
    ASSERT_TRUE(valid && message);
    EXPECT_EQ(message->attributes, std::nullopt);
    EXPECT_EQ(message->metadata, std::nullopt);
    EXPECT_EQ(message->senderFullname, std::nullopt);
    EXPECT_EQ(message->lang, std::nullopt);
    EXPECT_EQ(message->conversationId(), "A");  // no conversation id: the recipient stands for it
}

TEST_F(ChatMessageTest, TheCloudFormCarriesTheServerTimeAndOnlyTheFieldsThatAreSet) {
    ChatMessage message;
    message.messageId = "m2";
    message.text = "hi";
    message.channel_type = "direct";
    message.mtype = "text";
    message.senderFullname = "Ann";
    // This relies on a new record already having metadata; on an empty optional the arrow would be
    // undefined behaviour. A width of 0 counts as not set and is left out below, while the height
    // of 10 is written.
    message.metadata->width = 0;
    message.metadata->height = 10;
    // The messageId is set but does not appear in the value, as it is part of the path written to
    // below.
    EXPECT_EQ(message.asCloudMessage(), (json{{"timestamp", {{".sv", "timestamp"}}},
                                              {"text", "hi"},
                                              {"channel_type", "direct"},
                                              {"sender_fullname", "Ann"},
                                              {"type", "text"},
                                              {"metadata", {{"height", 10}}}}));
    // Set through A's client, the placeholder becomes the server's time.
    world.advance(1234);
    onMain([&] { platform::cloud::Database::of(a).reference("apps/chat/users/A/messages/B/m2").setValue(message.asCloudMessage()); });
    world.drain();
    const json stored = world.world().shared<platform::cloud::DatabaseServer>().value("apps/chat/users/A/messages/B/m2");
    EXPECT_EQ(stored["timestamp"], world.world().nowMs());
    // A node stored in this form would not pass isValidMessageSnapshot until a sender is added to
    // it.
    EXPECT_FALSE(stored.contains("sender"));
    EXPECT_FALSE(stored.contains("status"));
}

TEST_F(ChatMessageTest, UpdatingTheStatusWritesOnlyTheStatusIntoTheNodeItWasReadFrom) {
    auto [valid, message] = placeAndRead(fromB());
    ASSERT_TRUE(valid && message);
    onMain([&] { message->updateStatusOnCloud(ChatMessage::kStatusReceived); });
    world.drain();
    // Compares the whole node, so the text must still have its outer spaces and line break.
    // Writing the complete record back would store the trimmed "hello" and fail here.
    EXPECT_EQ(world.world().shared<platform::cloud::DatabaseServer>().value(kPath), patched({{"status", 200}}));
}

TEST_F(ChatMessageTest, TheSnapshotLeavesOutAbsentFieldsAndReplacesInvalidUtf8) {
    ChatMessage message;
    message.sender = "A";
    // The bytes FF and FE never occur in valid UTF-8.
    message.senderFullname = std::string("Bad \xff\xfe name");
    message.date = kMessageTime;
    message.status = 0;
    // A new record has metadata, so it must be reset for the field to count as absent.
    message.metadata.reset();
    // The snapshot keeps the invalid bytes as they are; replacing them is left to
    // snapshotAsJSONString(). A status of 0 is included here, whereas asCloudMessage() writes no
    // status for a record on which none was set.
    EXPECT_EQ(message.snapshot(), (json{{"sender", "A"}, {"sender_fullname", message.senderFullname.value()},
                                        {"timestamp", kMessageTime}, {"status", 0}}));
    const std::string text = message.snapshotAsJSONString();
    // Each of the two bad bytes becomes one U+FFFD, which is EF BF BD in UTF-8. By default
    // nlohmann's dump() throws on such input instead of replacing it.
    EXPECT_NE(text.find("Bad \xef\xbf\xbd\xef\xbf\xbd name"), std::string::npos) << text;
    // With exceptions turned off, a parse failure gives a discarded value, which is no object, so
    // the check fails cleanly instead of throwing.
    EXPECT_TRUE(json::parse(text, nullptr, false).is_object());
}

TEST_F(ChatMessageTest, TheTextIsTrimmedAndAnEmptyImageTextNamesTheImage) {
    struct Case {
        const char* mtype;
        std::optional<std::string> text;
        std::optional<std::string> src;
        const char* expected;
    };
    // The third row has a no-break space, an em space and an ideographic space, each several bytes
    // long in UTF-8, so trimming byte by byte for ASCII blanks would miss them. Inner spaces stay,
    // as in "a b". Without an address the image text is "Image: ", whose trailing space is kept.
    const Case cases[] = {
        {"text", std::nullopt, std::nullopt, ""},
        {"text", " \t a b \r\n", std::nullopt, "a b"},
        {"text", "\u00a0\u2003x\u3000", std::nullopt, "x"},
        {"text", "   ", std::nullopt, ""},
        {"image", "\n", "https://x/p.png", "Image: https://x/p.png"},
        {"image", std::nullopt, std::nullopt, "Image: "},
        {"image", " caption ", "https://x/p.png", "caption"},
    };
    for (const Case& c : cases) {
        ChatMessage message;
        message.mtype = c.mtype;
        message.setImageURL(c.src);
        // Must follow setImageURL, since the replacement for an empty image text is made from the
        // address already in the message.
        ChatMessage::setCorrectText(message, c.text);
        EXPECT_EQ(message.text, c.expected) << c.text.value_or("(none)");
    }
}

TEST_F(ChatMessageTest, MetadataKeepsIntegerSizesAndLeavesZeroesOut) {
    auto read = ChatMessageMetadata::fromDictionaryFactory({{"width", 640}, {"height", 480}});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, 640);
    EXPECT_EQ(read->height, 480);
    EXPECT_EQ(read->asDictionary(), (json{{"width", 640}, {"height", 480}}));
    const ChatMessageMetadata noWidth{.width = 0, .height = 480, .src = "s"};
    EXPECT_EQ(noWidth.asDictionary(), (json{{"src", "s"}, {"height", 480}}));
    // Wrong types leave their fields unset but still give a metadata record, here one that writes
    // an empty object. The string "640" is not parsed as a number.
    EXPECT_EQ(ChatMessageMetadata::fromDictionaryFactory({{"width", "640"}, {"src", 3}})->asDictionary(), json::object());
    // The fraction is cut off, not rounded: 640.9 would round to 641.
    EXPECT_EQ(ChatMessageMetadata::fromDictionaryFactory({{"width", 640.9}})->width, 640);
    // Anything that is not an object gives no record at all, unlike an object whose values are
    // unusable.
    EXPECT_EQ(ChatMessageMetadata::fromDictionaryFactory(json::array()), std::nullopt);
    EXPECT_EQ(ChatMessageMetadata::fromDictionaryFactory("src"), std::nullopt);
}

TEST_F(ChatMessageTest, TheMediaFolderTakesOnlyPlainNamesFromPeers) {
    ChatMessage message;
    message.messageId = "m1";
    message.recipient = "B";
    onMain([&] {
        // The recipient names the folder, even though these calls run on the device signed in as
        // A.
        const auto folder = a.documentsFolder() / "chatConversationsMedia" / "B" / "media";
        ASSERT_TRUE(message.mediaFolderPath().ok());
        EXPECT_EQ(*message.mediaFolderPath().value, folder);
        EXPECT_EQ(*message.imagePathFromMediaFolder().value, folder / "m1.png");
        EXPECT_FALSE(message.imageExistsInMediaFolder());
        EXPECT_FALSE(message.imageFromMediaFolder().ok());
        // The answer is an optional error, so false means that the folder is there. The picture
        // can then be written into it directly.
        ASSERT_FALSE(message.createMediaFolderPathIfNotExists());
        auto png = platform::media::Image(4, 2, platform::media::Rgba{1, 2, 3, 255}).encodePng();
        ASSERT_TRUE(png.ok());
        ASSERT_FALSE(platform::writeFileAtomically(folder / "m1.png", *png.value));
        EXPECT_TRUE(message.imageExistsInMediaFolder());
        auto image = message.imageFromMediaFolder();
        ASSERT_TRUE(image.ok());
        EXPECT_EQ(image.value->width(), 4);
    });
    // None of these is a single plain folder name. With "../A" the media folder would become
    // A/media directly under the documents folder, outside chatConversationsMedia.
    for (const char* recipient : {"", ".", "..", "../A", "x/../../y"}) {
        ChatMessage bad = message;
        bad.recipient = recipient;
        onMain([&] {
            auto folder = bad.mediaFolderPath();
            ASSERT_FALSE(folder.ok()) << recipient;
            EXPECT_NE(folder.error->description.find("not a plain name"), std::string::npos);
            EXPECT_TRUE(bad.createMediaFolderPathIfNotExists().has_value());
            // This query has no way to report an error, so a refused name looks the same as a
            // picture that is not there.
            EXPECT_FALSE(bad.imageExistsInMediaFolder());
        });
    }
    ChatMessage badId = message;
    // Joined to B's media folder, this id would climb two levels and name
    // chatConversationsMedia/secret.png.
    badId.messageId = "../../secret";
    onMain([&] { EXPECT_FALSE(badId.imagePathFromMediaFolder().ok()); });
    // Nothing was made outside the media folder of B.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(a.documentsFolder() / "chatConversationsMedia"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(ChatMessageTest, ARecordWithoutConversationIdAnswersItsRecipient) {
    ChatMessage message;
    EXPECT_EQ(message.conversationId(), std::nullopt);
    message.recipient = "g1";
    EXPECT_EQ(message.conversationId(), "g1");
    // An id set explicitly wins over the recipient, which is still "g1" here.
    message.setConversationId("B");
    EXPECT_EQ(message.conversationId(), "B");
    // Without a message id only the suffix remains, so all such records with the same recipient
    // would share one file name.
    EXPECT_EQ(message.imageFilename(), ".png");
    message.messageId = "m9";
    EXPECT_EQ(message.imageFilename(), "m9.png");
}

}  // namespace
}  // namespace tandivo::chat::test
