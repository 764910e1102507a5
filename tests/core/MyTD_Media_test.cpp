/*
 * These tests cover the media record with its size text and validity flags, the identifiers and
 * storage paths built for media, the per-user media table, and the downloads that fill it. The
 * record and path tests need only a World and one phone, while the table and download tests build
 * on DataLayerTest. Downloads go through the run helper, which starts one, drains the World and
 * hands back what was answered and which events were posted. The results are then read from the
 * table, because the record handed to a download is const and cannot show what was stored.
 */
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MyTD_Media.h"
#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "platform/foundation/locale_settings.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/device.h"
#include "tests/core/data_layer_fixture.h"
#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

using platform::Bytes;
using platform::bytesOf;

// The record and its size text --------------------------------------------------------------------------

TEST(MyTD_MediaRecord, SizeTextsReadAsFileSizesInTheDevicesLanguage) {
    struct Case {
        uint64_t bytes;
        const char* english;
        const char* italian;
    };
    // The values sit on the rounding edges. 999'499 bytes round to 999 KB, but 999'500 would round
    // to 1000 KB and so move up to 1 MB. KB carry no decimals, so 1500 bytes read 2 KB. MB carry
    // one when it is not zero, and 999'960'000 bytes are 999.96 MB, which rounds to 1000.0 and
    // moves up to 1 GB.
    const Case cases[] = {
        {0, "0 bytes", "0 byte"},           {1, "1 byte", "1 byte"},       {999, "999 bytes", "999 byte"},
        {1000, "1 KB", "1 KB"},             {1500, "2 KB", "2 KB"},        {999'499, "999 KB", "999 KB"},
        {999'500, "1 MB", "1 MB"},          {1'500'000, "1.5 MB", "1,5 MB"}, {12'000'000'000, "12 GB", "12 GB"},
        {999'960'000, "1 GB", "1 GB"},
    };
    TestWorld world;
    platform::DeviceScope scope(world.device("phone"));
    // The flag picks the expected column. German shares the Italian one, so it must also show a
    // decimal comma and the unchanging word "byte".
    for (const auto& [language, english] : {std::pair{"en-GB", true}, std::pair{"it-IT", false}, std::pair{"de-DE", false}}) {
        // A falsy result means the language was accepted. The test stops otherwise, since the
        // texts below would be compared under the wrong language.
        ASSERT_FALSE(platform::LocaleSettings::current().setPreferredLanguages({language}));
        for (const Case& c : cases) EXPECT_EQ(MyTD_Media::sizeText(c.bytes), english ? c.english : c.italian) << language;
    }
}

TEST(MyTD_MediaRecord, NewBytesSetSizeAndValidity) {
    MyTD_Media media;
    EXPECT_FALSE(media.isDataValid());
    // The size text comes from the byte count, 1500 here, so the value of the bytes does not
    // matter.
    media.setNewData(Bytes(1500, 7));
    EXPECT_EQ(media.data_size, "2 KB");
    EXPECT_EQ(media.data_status, DATA_VALID);
    EXPECT_TRUE(media.isDataValid());
    // Only the status changes here and the bytes stay in the record. Validity therefore needs both
    // a valid status and bytes.
    media.setDataNotValid();
    EXPECT_FALSE(media.isDataValid()) << "bytes alone are not valid";

    // A real PNG is needed because the thumbnail's width and height are read from the encoded
    // picture itself. The 4 by 3 shape also shows up swapped sides.
    auto encoded = platform::media::Image(4, 3).encodePng();
    ASSERT_TRUE(encoded.ok());
    media.setNewThumbnail(*encoded.value);
    EXPECT_EQ(media.thumbnail_width, 4.0);
    EXPECT_EQ(media.thumbnail_height, 3.0);
    EXPECT_TRUE(media.isThumbnailValid());

    // This replaces a good thumbnail, so the sizes must fall back to 0 and not keep the earlier 4
    // and 3.
    media.setNewThumbnail(bytesOf("not a picture"));
    EXPECT_EQ(media.thumbnail_width, 0.0);
    EXPECT_EQ(media.thumbnail_height, 0.0);
    EXPECT_TRUE(media.isThumbnailValid()) << "the bytes are kept and valid even when they are no picture";

    // The other half of the rule: a valid status without bytes does not make a thumbnail valid
    // either.
    MyTD_Media statusOnly;
    statusOnly.setThumbnailValid();
    EXPECT_FALSE(statusOnly.isThumbnailValid()) << "no bytes";
}

// Identifiers and paths -----------------------------------------------------------------------------------

class MyTD_MediaPaths : public ::testing::Test {
protected:
    // The order of these members matters. The scope and the time text are both initialised from
    // world_, so it must be declared first, and it is then destroyed last.
    TestWorld world_;
    platform::DeviceScope scope_{world_.device("phone")};
    // Paths take the time of the moment they are built: the Device's clock, still in a deterministic World.
    const std::string now_ = std::to_string(world_.device("phone").nowMs());
};

TEST_F(MyTD_MediaPaths, EveryOwnerKindHasItsIdentifierAndPaths) {
    using M = MyTD_Media_Manager;
    EXPECT_EQ(M::getUser_MediaId("U1"), "user_details_U1");
    EXPECT_EQ(M::getSection_MediaId("S1"), "section_details_S1");
    EXPECT_EQ(M::getConversation_MediaId("C1"), "conversation_details_C1");
    // A post's identifier joins the post id and the attachment id, where the other kinds use a
    // single id.
    EXPECT_EQ(M::getPost_MediaId("P1", "A7"), "post_main_P1_A7");
    EXPECT_EQ(M::getMessage_MediaId("M1"), "conversation_media_M1");

    // The path functions return an optional that is empty when an id is refused. The message
    // functions take the message id first and the conversation id second, although the
    // conversation comes first in the path.
    const std::pair<std::optional<std::string>, std::string> paths[] = {
        {M::getUser_MediaPath_Image("U1"), "users/U1/details/image/user_details_U1_"},
        {M::getUser_MediaPath_Thumbnail("U1"), "users/U1/details/thumbnail/user_details_U1_"},
        {M::getConversation_MediaPath_Image("C1"), "conversations/C1/details/image/conversation_details_C1_"},
        {M::getConversation_MediaPath_Thumbnail("C1"), "conversations/C1/details/thumbnail/conversation_details_C1_"},
        {M::getPost_MediaPath_Data("P1", "A7"), "posts/P1/main/media/post_main_P1_A7_"},
        {M::getPost_MediaPath_Thumbnail("P1", "A7"), "posts/P1/main/thumbnail/post_main_P1_A7_"},
        {M::getMessage_MediaPath_Data("M1", "C1"), "conversations/C1/media/media/conversation_media_M1_"},
        {M::getMessage_MediaPath_Thumbnail("M1", "C1"), "conversations/C1/media/thumbnail/conversation_media_M1_"},
    };
    // The time in milliseconds and the extension end every path in the table. An empty optional
    // never equals a string, so a refused id would fail here too.
    for (const auto& [path, prefix] : paths) EXPECT_EQ(path, prefix + now_ + ".jpg");
}

TEST_F(MyTD_MediaPaths, ThePostMediaIdGivesBackTheAttachmentId) {
    using M = MyTD_Media_Manager;
    // The attachment id is what remains once "post_main_P1_" is taken out of the identifier, which
    // turns "post_main_P1_A7" into "A7".
    EXPECT_EQ(M::getPost_PostMediaId("P1", M::getPost_MediaId("P1", "A7")), "A7");
    EXPECT_EQ(M::getPost_PostMediaId("P1", "post_main_P1_post_main_P1_A7"), "A7") << "every occurrence goes";
    // The text looked for is built from the post id given. "post_main_P2_" does not occur in this
    // identifier, so nothing is cut.
    EXPECT_EQ(M::getPost_PostMediaId("P2", "post_main_P1_A7"), "post_main_P1_A7") << "another post's id stays whole";
}

TEST_F(MyTD_MediaPaths, UnsafeIdsGiveNoStoragePath) {
    using M = MyTD_Media_Manager;
    // Refused are the empty id, an id with a slash, which would add a level to the path, and an id
    // with two dots in a row anywhere, even in the middle as in "x..y".
    for (const std::string bad : {"", "a/b", "..", "x..y", "/", "../users/victim"}) {
        EXPECT_FALSE(M::getUser_MediaPath_Image(bad)) << "user id \"" << bad << "\"";
        EXPECT_FALSE(M::getUser_MediaPath_Thumbnail(bad)) << bad;
        EXPECT_FALSE(M::getConversation_MediaPath_Image(bad)) << bad;
        EXPECT_FALSE(M::getConversation_MediaPath_Thumbnail(bad)) << bad;
        // Where a path takes two ids, the other one is a good id, so the refusal can only come
        // from the bad one.
        EXPECT_FALSE(M::getPost_MediaPath_Data(bad, "A7")) << "post id " << bad;
        EXPECT_FALSE(M::getPost_MediaPath_Data("P1", bad)) << "attachment id " << bad;
        EXPECT_FALSE(M::getPost_MediaPath_Thumbnail("P1", bad)) << bad;
        EXPECT_FALSE(M::getMessage_MediaPath_Data(bad, "C1")) << "message id " << bad;
        EXPECT_FALSE(M::getMessage_MediaPath_Thumbnail("M1", bad)) << "conversation id " << bad;
        EXPECT_FALSE(M::isValidStorageId(bad)) << bad;
    }
    EXPECT_TRUE(M::isValidStorageId("-Nq8x_Z.jpg")) << "a single dot is an ordinary character";
}

// The media table -----------------------------------------------------------------------------------------

using MyTD_MediaTable = DataLayerTest;

// An insert with an id already stored acts as an update: fields that are set replace their columns
// and unset ones leave them alone. The thumbnail's width and height are the exception, since they
// are written each time.
TEST_F(MyTD_MediaTable, InsertUpdateKeepsUnsetColumnsAndReadsBackWhatIsSet) {
    MyTD_Media first;
    first.mediaId = "user_details_U1";
    first.media_type = "IMAGE";
    first.caption = "me";
    first.data = bytesOf("file");
    first.data_url = "https://files/a";
    // The sizes are stored as whole numbers, so 2.9 becomes 2 and 0.4 becomes 0. A stored 0 is
    // read back as an absent value, not as a size of zero.
    first.thumbnail_width = 2.9;
    first.thumbnail_height = 0.4;
    first.timestamp_update = 1234;
    mediaTable().insertUpdateMedia(first);

    auto stored = media().getMedia("user_details_U1");
    ASSERT_TRUE(stored);
    // The record was inserted without an owner, so the owner found here was filled in by the
    // table.
    EXPECT_EQ(stored->ownerId, userId_) << "stored for the logged user";
    EXPECT_EQ(stored->caption, "me");
    EXPECT_EQ(stored->data, bytesOf("file"));
    EXPECT_EQ(stored->thumbnail_width, 2.0) << "truncated to whole pixels";
    EXPECT_FALSE(stored->thumbnail_height) << "0 reads back as no number";
    EXPECT_EQ(stored->timestamp_update, 1234);
    EXPECT_FALSE(stored->thumbnail_data);
    EXPECT_FALSE(stored->data_status);

    // Only the address and the status are set, so the caption and the bytes of the first insert
    // must survive. The absent width is still written as 0 and wipes the earlier 2.
    MyTD_Media update;
    update.mediaId = "user_details_U1";
    update.data_url = "https://files/b";
    update.data_status = DATA_NOT_VALID;
    mediaTable().insertUpdateMedia(update);

    stored = media().getMedia("user_details_U1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->data_url, "https://files/b");
    EXPECT_EQ(stored->data_status, DATA_NOT_VALID);
    EXPECT_EQ(stored->caption, "me") << "unset fields leave their columns";
    EXPECT_EQ(stored->data, bytesOf("file"));
    EXPECT_FALSE(stored->thumbnail_width) << "the size is always written: an absent one is 0";
}

// The logged user is part of what identifies an entry, so two users can hold the same media id
// without seeing or overwriting each other's row.
TEST_F(MyTD_MediaTable, EntriesBelongToTheLoggedUser) {
    MyTD_Media mine;
    mine.mediaId = "conversation_details_C1";
    mine.caption = "ana's";
    mediaTable().insertUpdateMedia(mine);

    device().credentials().set({"bruno", "token"});
    EXPECT_FALSE(media().getMedia("conversation_details_C1")) << "another member sees no entry of ana's";
    // The same record object is used again with another caption. The caption read back later tells
    // whose row was found.
    mine.caption = "bruno's";
    mediaTable().insertUpdateMedia(mine);

    device().credentials().set({});
    EXPECT_FALSE(media().getMedia("conversation_details_C1")) << "nobody logged in: no entry";
    // With nobody logged in this insert must reach no user's row. The record still carries the
    // second caption, so a write into the first user's row would show in the check below.
    mediaTable().insertUpdateMedia(mine);

    device().credentials().set({userId_, "token"});
    EXPECT_EQ(media().getMedia("conversation_details_C1")->caption, "ana's");
    device().credentials().set({"bruno", "token"});
    EXPECT_EQ(media().getMedia("conversation_details_C1")->caption, "bruno's");
}

// Downloads -----------------------------------------------------------------------------------------------

class MyTD_MediaDownload : public DataLayerTest {
protected:
    // This is the form getMessage_MediaId gives for message "M1", and the downloads below list,
    // store and announce their file under it.
    static constexpr const char* kMediaId = "conversation_media_M1";
    using Download = void (MyTD_Media_Manager::*)(const MyTD_Media&, MyTD_Media_Manager::Completion,
                                                  MyTD_Media_Manager::Progress);

    // A cache entry whose file and thumbnail are in the storage but not yet on the Device.
    MyTD_Media storedEntry(const std::string& dataUrl, const std::string& thumbnailUrl) {
        MyTD_Media entry;
        entry.mediaId = kMediaId;
        entry.media_type = "IMAGE";
        entry.data_url = dataUrl;
        entry.thumbnail_url = thumbnailUrl;
        // Both sides start as not valid and without bytes, so a status found valid later can only
        // come from a download.
        entry.setDataNotValid();
        entry.setThumbnailNotValid();
        mediaTable().insertUpdateMedia(entry);
        // The row is read back instead of returning the local record, so the caller gets the owner
        // the table filled in and can compare it with later reads.
        return *media().getMedia(kMediaId);
    }

    // Puts the bytes into the storage under folder_ and returns the address a download can fetch
    // them from.
    std::string fileAt(const std::string& name, const Bytes& bytes) {
        return storeFile(folder_ + name, bytes);
    }

    // What one download answered, and the events it posted.
    struct Outcome {
        // Answers are counted, not just noted, so that a completion called twice or not at all is
        // seen.
        int calls = 0;
        std::optional<platform::Error> error;
        bool answeredOnMain = false;
        std::vector<std::string> eventMediaIds;
        // Starts true and turns false at the first event off the main queue. It stays true when no
        // event came, so it says something only together with eventMediaIds.
        bool eventsOnMain = true;
        bool answeredAtOnce = false;
    };

    // Runs the download of entry to its end; meanwhile runs after the call, before the World runs.
    Outcome run(Download download, const MyTD_Media& entry, MyTD_Media_Manager::Progress progress = nullptr,
                const std::function<void()>& meanwhile = nullptr) {
        Outcome outcome;
        // The observer is added before the download starts, so an event posted during the call
        // itself would be counted too.
        auto events = platform::NotificationCenter::current().addObserver(
            MyTD_EVENT_MEDIA_DATA_DOWNLOADED, [&](const platform::Notification& notification) {
                // An event without a media id is recorded as an empty string, so it still counts
                // as an event but matches no expected id.
                outcome.eventMediaIds.push_back(notification.userInfo->value(MyTD_EVENT_USERINFO_MEDIA_ID, ""));
                outcome.eventsOnMain = outcome.eventsOnMain && device().isMainQueueCurrent();
            });
        (media().*download)(
            entry,
            [&](const std::optional<platform::Error>& error) {
                ++outcome.calls;
                outcome.error = error;
                outcome.answeredOnMain = device().isMainQueueCurrent();
            },
            std::move(progress));
        // This must be read before the World runs. After the drain it could no longer tell an
        // immediate answer from a later one.
        outcome.answeredAtOnce = outcome.calls > 0;
        if (meanwhile) meanwhile();
        // The callbacks write into local variables by reference, so the download has to reach its
        // end before this function returns.
        world_.drain();
        return outcome;
    }

    // One answer, the generic error, and no event.
    static void expectRefused(const Outcome& outcome, const std::string& context) {
        // The generic error is one with an empty domain and code 0. The assertion on the error
        // guards the reads below it, but on failure it leaves only this helper and the calling
        // test goes on.
        EXPECT_EQ(outcome.calls, 1) << context;
        ASSERT_TRUE(outcome.error) << context;
        EXPECT_EQ(outcome.error->domain, "") << context;
        EXPECT_EQ(outcome.error->code, 0) << context;
        EXPECT_TRUE(outcome.eventMediaIds.empty()) << context;
    }

    // The part after "test_marsek/" is the folder getMessage_MediaPath_Data builds for
    // conversation "C1".
    const std::string folder_ = "test_marsek/conversations/C1/media/media/";
};

TEST_F(MyTD_MediaDownload, ADownloadFillsTheCacheAndPostsItsEventOnTheMainQueue) {
    const Bytes file(3000, 42);
    // The empty thumbnail address does no harm here, because the data-only download looks at the
    // file's address alone.
    const MyTD_Media entry = storedEntry(fileAt("m1.jpg", file), "");
    std::vector<int> progress;

    // The id must be listed as in download between the call and the drain, and must be gone from
    // the list once the download has ended.
    const Outcome outcome = run(&MyTD_Media_Manager::checkAndDownloadMediaOnlyData, entry,
                                [&](int fraction) { progress.push_back(fraction); },
                                [&] { EXPECT_TRUE(media().isAlreadyInDownload(kMediaId)); });

    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.answeredOnMain);
    EXPECT_EQ(outcome.eventMediaIds, std::vector<std::string>{kMediaId});
    EXPECT_TRUE(outcome.eventsOnMain);
    // How many reports arrive is left open. There must be at least one, and the last must be 1,
    // the whole file.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1);
    EXPECT_FALSE(media().isAlreadyInDownload(kMediaId));
    const auto cached = media().getMedia(kMediaId);
    EXPECT_EQ(cached->data, file);
    EXPECT_TRUE(cached->isDataValid());
    EXPECT_EQ(cached->thumbnail_data_status, DATA_NOT_VALID) << "only the file was asked for";
}

TEST_F(MyTD_MediaDownload, BothSidesDownloadTogether) {
    const Bytes file = bytesOf("file"), thumbnail = png(2, 2);
    const MyTD_Media entry = storedEntry(fileAt("m1.jpg", file), fileAt("m1_thumb.jpg", thumbnail));

    // Two files are fetched, but the caller gets one answer and observers get one event.
    const Outcome outcome = run(&MyTD_Media_Manager::checkAndDownloadMedia, entry);

    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.eventMediaIds.size(), 1u);
    const auto cached = media().getMedia(kMediaId);
    EXPECT_TRUE(cached->isDataValid());
    EXPECT_TRUE(cached->isThumbnailValid());
    EXPECT_EQ(cached->thumbnail_data, thumbnail);
}

TEST_F(MyTD_MediaDownload, EmptyOrNullAddressesAnswerTheGenericErrorAtOnceWithoutARequest) {
    struct Case {
        const char* name;
        std::optional<std::string> dataUrl, thumbnailUrl;
        Download download;
    };
    // The word null counts as no address in each of the spellings used, just like an empty or
    // absent one. The other side has a usable-looking address, so for the combined download one
    // missing side is enough to refuse the whole call.
    const Case cases[] = {
        {"file NULL", "NULL", "https://x", &MyTD_Media_Manager::checkAndDownloadMediaOnlyData},
        {"file absent", std::nullopt, "https://x", &MyTD_Media_Manager::checkAndDownloadMediaOnlyData},
        {"thumbnail null", "https://x", "null", &MyTD_Media_Manager::checkAndDownloadMediaOnlyThumbnail},
        {"thumbnail empty", "https://x", "", &MyTD_Media_Manager::checkAndDownloadMediaOnlyThumbnail},
        {"both, thumbnail Null", "https://x", "Null", &MyTD_Media_Manager::checkAndDownloadMedia},
        {"both, file empty", "", "https://x", &MyTD_Media_Manager::checkAndDownloadMedia},
    };
    for (const Case& c : cases) {
        platform::LogCapture log;
        // This entry is never put into the table, so the refusal rests on the addresses in the
        // record that was passed.
        MyTD_Media entry;
        entry.mediaId = kMediaId;
        entry.data_url = c.dataUrl;
        entry.thumbnail_url = c.thumbnailUrl;
        // The id must not be listed even right after the call. A refused download that stayed
        // listed would look as if it were still running.
        const Outcome outcome =
            run(c.download, entry, nullptr, [&] { EXPECT_FALSE(media().isAlreadyInDownload(kMediaId)) << c.name; });
        expectRefused(outcome, c.name);
        EXPECT_TRUE(outcome.answeredAtOnce) << c.name;
        // The downloader's log line stands in for a request, so its absence shows that the refusal
        // came before any transfer.
        EXPECT_FALSE(log.contains("MyTD_DataDownloader:downloadDataFromUrl")) << c.name << ": nothing requested";
    }
}

TEST_F(MyTD_MediaDownload, AStaleDownloadNeverMarksOldBytesValidForANewAddress) {
    const std::string oldUrl = fileAt("old.jpg", bytesOf("old picture"));
    const std::string newUrl = fileAt("new.jpg", bytesOf("new picture"));
    const MyTD_Media entry = storedEntry(oldUrl, "");

    // The change runs after the download was started with the old address and before the World
    // delivers its bytes. When they arrive, the row already names another address, and the result
    // must be dropped.
    const Outcome outcome = run(&MyTD_Media_Manager::checkAndDownloadMediaOnlyData, entry, nullptr, [&] {
        // The owner's record changes its picture while the old one is still on its way.
        MyTD_Media changed;
        changed.mediaId = kMediaId;
        changed.data_url = newUrl;
        changed.setDataNotValid();
        mediaTable().insertUpdateMedia(changed);
    });

    expectRefused(outcome, "stale");
    const auto cached = media().getMedia(kMediaId);
    EXPECT_EQ(cached->data_url, newUrl);
    // The entry never had bytes, so finding any here would mean the old file was written under the
    // new address.
    EXPECT_FALSE(cached->data) << "the old bytes were dropped";
    EXPECT_FALSE(cached->isDataValid());

    // Asked again, the new address downloads as usual.
    EXPECT_FALSE(run(&MyTD_Media_Manager::checkAndDownloadMediaOnlyData, *cached).error);
    // The second run starts from the row just read, which carries the new address, so address and
    // bytes match again.
    EXPECT_EQ(media().getMedia(kMediaId)->data, bytesOf("new picture"));
}

TEST_F(MyTD_MediaDownload, AFailedDownloadLeavesTheEntryAsItWas) {
    // The file is stored first only to obtain a well-formed address, and then removed, so the
    // download gets as far as the storage and fails there.
    const std::string url = fileAt("gone.jpg", bytesOf("soon gone"));
    // The outer optional tells whether the removal answered at all, the inner one whether it
    // answered with an error. The check below wants an answer without an error.
    std::optional<platform::OptionalError> removed;
    device_->shared<platform::cloud::StorageClient>().remove(folder_ + "gone.jpg",
                                                            [&](const platform::OptionalError& error) { removed = error; });
    world_.drain();
    ASSERT_TRUE(removed && !*removed);
    MyTD_Media entry = storedEntry(url, "");
    // Bytes from earlier are added while the status stays not valid, so the comparison below also
    // catches a failure that clears or replaces them.
    entry.data = bytesOf("earlier bytes");
    mediaTable().insertUpdateMedia(entry);

    expectRefused(run(&MyTD_Media_Manager::checkAndDownloadMediaOnlyData, entry), "missing file");
    // The whole record is compared, so a failed download may change no field, the status included.
    EXPECT_EQ(media().getMedia(kMediaId), entry);
    EXPECT_FALSE(media().isAlreadyInDownload(kMediaId));
}

// Starting a second download for an id already listed neither blocks it nor joins it to the first,
// and each caller gets the bytes.
TEST_F(MyTD_MediaDownload, TwoDownloadsOfOneIdBothRunAndTheFirstToEndUnlistsIt) {
    const std::string url = fileAt("m1.jpg", bytesOf("picture"));
    std::vector<bool> listedAtAnswer;
    int calls = 0;
    for (int i = 0; i < 2; ++i) {
        media().downloadAndSaveData(
            kMediaId, url,
            [&](const std::optional<Bytes>& bytes, const std::optional<platform::Error>& error) {
                ++calls;
                EXPECT_EQ(bytes, bytesOf("picture"));
                EXPECT_FALSE(error);
                // The list is read inside each answer, because the order is the point: the id is
                // taken off after the first completion has run, not before.
                listedAtAnswer.push_back(media().isAlreadyInDownload(kMediaId));
            },
            nullptr);
    }
    EXPECT_TRUE(media().isAlreadyInDownload(kMediaId));
    world_.drain();
    EXPECT_EQ(calls, 2);
    // The second answer already finds the id gone while its own download is only just ending. The
    // list thus holds an id once and does not count the downloads running for it.
    EXPECT_EQ(listedAtAnswer, (std::vector<bool>{true, false})) << "listed once, unlisted after the first answer";
    EXPECT_FALSE(media().isAlreadyInDownload(kMediaId));
}

}  // namespace
}  // namespace tandivo::test
