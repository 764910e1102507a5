// Editing a post (the author's edit reaching another phone, attachments dropped from the cloud, offline,
// another member's edit refused on the phone and by the rules, a section the author may not write on) and
// uploading one attachment (sizes, addresses, offline, a thumbnail that is no picture).
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MyTD_Media.h"
#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "platform/media/image.h"
#include "tests/posts/posts_cloud_fixture.h"
#include "tests/support/json.h"
#include "tests/support/stored_files.h"

namespace tandivo::test {
namespace {

using Ids = std::vector<std::string>;

// Puts two phones on one cloud: Ana wrote the post, Bob follows it. use() chooses the phone that
// posts() and postTable() speak for, so the same edit can be tried as author or as another member,
// and its effect compared in the cloud and in each phone's table.
class MyTD_Posts_EditTest : public PostsCloudTest {
protected:
    void SetUp() override {
        // Ana is started last, which leaves her phone the current one for the draft, the
        // attachments and the publishing below.
        bob_ = startMember("B", "bob@example.com");
        ana_ = startMember("A", "ana@example.com");
        MyTD_Post post = draft(kNormalSection, "Old title");
        attach(post, "m1", 1);
        attach(post, "m2", 2);
        postId_ = post.details.postId;
        ASSERT_FALSE(publish(post).error);
        use("B");
        // Bob's phone now listens to this one post, which is how a later edit reaches it as update
        // events.
        posts().synchPost(postId_);
        world_.drain();
        use("A");
        // Drops the events of the set-up, so each test sees only those it causes.
        events_.clear();
    }

    // The post as stored on the current phone, edited: new title, m2 dropped.
    MyTD_Post edited() {
        // Reads the copy of whichever phone is current, so after use("B") it is Bob's. The post
        // must be stored there, as the result is dereferenced unchecked.
        MyTD_Post post = *postTable().getPostById(postId_);
        post.main.title = "New title";
        std::erase_if(post.main.medias.elements, [](const auto& media) { return media.mediaId == "m2"; });
        return post;
    }

    PostAnswer modify(const MyTD_Post& post) {
        PostAnswer answer;
        // Wrapping the call in during() lets inCall tell an answer given before modifyPost()
        // returned from one that arrives while the world is drained.
        answer.during([&] { posts().modifyPost(post, answer.completion()); });
        world_.drain();
        // EXPECT rather than ASSERT, because gtest's fatal checks cannot be used in a function
        // that returns a value.
        EXPECT_EQ(answer.calls, 1);
        return answer;
    }

    static Ids mediaIds(const MyTD_Post& post) {
        Ids found;
        for (const auto& media : post.main.medias.elements) found.push_back(media.mediaId);
        return found;
    }

    std::string ana_;
    std::string bob_;
    std::string postId_;
};

TEST_F(MyTD_Posts_EditTest, TheAuthorsEditReachesTheOtherPhoneAndDropsTheAttachmentInTheCloud) {
    // Lets a minute pass, so the edit does not share its time with the publishing.
    world_.advance(60'000);
    const PostAnswer answer = modify(edited());
    ASSERT_FALSE(answer.error) << answer.error->text();
    EXPECT_EQ(answer.value->main.title, "New title");
    EXPECT_EQ(storedTitle(postId_), "New title");
    EXPECT_EQ(mediaIds(*postTable().getPostById(postId_)), Ids{"m1"});

    const nlohmann::json medias = cloud("posts/" + postId_ + "/main/medias");
    EXPECT_TRUE(medias.contains("m1"));
    // The edit has to remove m2 explicitly: writing only the attachments that remain would leave
    // its node in the cloud.
    EXPECT_FALSE(medias.contains("m2")) << medias;
    EXPECT_EQ(cloud("posts/" + postId_ + "/details/creatorId"), ana_);

    use("B");
    EXPECT_EQ(storedTitle(postId_), "New title");
    EXPECT_EQ(mediaIds(*postTable().getPostById(postId_)), Ids{"m1"});
    // The edit arrives as one event for the details and then one for the main part, with no second
    // POST_ADDED for a post Bob already has.
    EXPECT_EQ(takePostEvents("B"), (Ids{"MyTD_EVENT_POST_UPDATED_DETAILS " + postId_,
                                        "MyTD_EVENT_POST_UPDATED_MAIN " + postId_}));
}

TEST_F(MyTD_Posts_EditTest, AnEditOfflineChangesNothing) {
    const auto storedBefore = postTable().getPostById(postId_);
    const nlohmann::json cloudBefore = cloud("posts/" + postId_);
    setOnline(false);
    PostAnswer answer;
    answer.during([&] { posts().modifyPost(edited(), answer.completion()); });
    // Nothing is drained before this check: the answer must already be there when modifyPost()
    // returns.
    EXPECT_EQ(answer.calls, 1);
    EXPECT_TRUE(answer.inCall);
    ASSERT_TRUE(answer.error);
    // An empty domain with code 0 is the phone's own generic error; a refusal by the cloud carries
    // a domain, as the test of another member's edit checks.
    EXPECT_EQ(answer.error->domain, "");
    EXPECT_EQ(answer.error->code, 0);
    EXPECT_EQ(postTable().getPostById(postId_), storedBefore);
    // Back online, the cloud and the table must still be unchanged, which shows that the edit was
    // not queued to be sent later.
    setOnline(true);
    EXPECT_EQ(cloud("posts/" + postId_), cloudBefore);
    EXPECT_EQ(postTable().getPostById(postId_), storedBefore);
}

TEST_F(MyTD_Posts_EditTest, AnotherMembersEditIsRefusedOnThePhoneAndByTheRules) {
    const nlohmann::json cloudBefore = cloud("posts/" + postId_);
    use("B");
    const auto storedBefore = postTable().getPostById(postId_);
    // Built from Bob's stored copy, so it still names Ana as its creator.
    MyTD_Post post = edited();

    const PostAnswer refused = modify(post);
    ASSERT_TRUE(refused.error);
    EXPECT_TRUE(refused.inCall);
    EXPECT_EQ(refused.error->domain, "");
    EXPECT_EQ(postTable().getPostById(postId_), storedBefore);

    // Past the phone's check, straight through the cloud manager, as Bob and as if Bob had written it.
    for (const std::string& creator : {ana_, bob_}) {
        SCOPED_TRACE(creator);
        // With Ana's id Bob edits a post that is openly hers; with his own he claims it. The rules
        // have to refuse both, so they cannot rely on the creator id that is sent.
        post.details.creatorId = creator;
        PostAnswer sent;
        postsCloud().modifyPost(post, sent.completion());
        world_.drain();
        ASSERT_EQ(sent.calls, 1);
        ASSERT_TRUE(sent.error);
        // A domain shows that the refusal came from the cloud and that the phone's check was
        // really passed by.
        EXPECT_NE(sent.error->domain, "");
    }
    EXPECT_EQ(cloud("posts/" + postId_), cloudBefore);
    EXPECT_EQ(postTable().getPostById(postId_), storedBefore);
}

TEST_F(MyTD_Posts_EditTest, AMovedPostMustLandInASectionTheAuthorMayWriteOn) {
    MyTD_Post post = edited();
    post.details.sectionId = kAdminSection;
    // The phone refuses before sending anything, hence the answer within the call.
    const PostAnswer refused = modify(post);
    ASSERT_TRUE(refused.error);
    EXPECT_TRUE(refused.inCall);
    EXPECT_EQ(postTable().getPostById(postId_)->details.sectionId, kNormalSection);
    EXPECT_EQ(cloud("posts/" + postId_ + "/details/sectionId"), kNormalSection);

    // Sent past the check, the rules refuse it too.
    PostAnswer sent;
    // Goes to the cloud manager directly, skipping the check that stopped the same post above.
    postsCloud().modifyPost(post, sent.completion());
    world_.drain();
    ASSERT_TRUE(sent.error);
    EXPECT_EQ(cloud("posts/" + postId_ + "/details/sectionId"), kNormalSection);

    // The same post with another target goes through, so it was the section that was refused and
    // not moving as such.
    post.details.sectionId = "other";
    const PostAnswer moved = modify(post);
    ASSERT_FALSE(moved.error) << moved.error->text();
    EXPECT_EQ(postTable().getPostById(postId_)->details.sectionId, "other");
    EXPECT_EQ(cloud("posts/" + postId_ + "/details/sectionId"), "other");
    // The list by section finds the post under its new section, not just the details read by id.
    EXPECT_EQ(ids(posts().getPostsOfSection("other")), Ids{postId_});
}

// Ana's change of her post moves it to the administrators' section and adds an attachment she uploads for
// it; it is refused at once by her phone, or by the rules when her phone wrongly lists her among the
// administrators. The new attachment's file and thumbnail are deleted; the post keeps its own in storage
// and stays as it was in the cloud.
TEST_F(MyTD_Posts_EditTest, ARefusedChangeLeavesNoFileItUploaded) {
    // The phone's own list of administrators decides how far the change gets: without Ana the
    // phone stops it, with her it is sent and the rules refuse it. The clean-up must be the same
    // on both paths.
    struct Case {
        const char* name;
        const char* administratorsOnPhone;
    };
    for (const Case& c : {Case{"refused on the phone", "boss@example.com"},
                          Case{"refused by the rules", "boss@example.com,ana@example.com"}}) {
        SCOPED_TRACE(c.name);
        listAdministratorsOnPhone(c.administratorsOnPhone);
        MyTD_Post post = draft(kNormalSection, c.name);
        const std::string postId = post.details.postId;
        // Watches the storage folder of this post from before the first upload, so that every file
        // stored or deleted there is counted.
        test::StoredFiles files(world_.world(), "test_marsek/posts/" + postId);
        ASSERT_FALSE(attachAgenda(post, "a1", 1).file_url.empty());
        ASSERT_FALSE(publish(post).error);
        ASSERT_TRUE(postTable().getPostById(postId)) << "the feed stored it";
        // The paths the post already owned, taken before the second upload; the clean-up must come
        // back to exactly this set.
        const std::set<std::string> published = files.paths();
        ASSERT_EQ(published.size(), 2u) << "the file and its thumbnail";
        const nlohmann::json cloudBefore = cloud("posts/" + postId);

        MyTD_Post changed = *postTable().getPostById(postId);
        changed.details.sectionId = kAdminSection;
        // The upload happens before the change is sent, so the files of a2 are in storage although
        // no post in the cloud lists them yet.
        ASSERT_FALSE(attachAgenda(changed, "a2", 2).file_url.empty());
        ASSERT_EQ(files.paths().size(), 4u);
        const PostAnswer refused = modify(changed);
        ASSERT_TRUE(refused.error);
        EXPECT_EQ(files.paths(), published) << "the new attachment's files deleted, the post's own kept";
        // Two uploads of a file and a thumbnail make 4 changes and deleting the new pair makes 2,
        // so 6 in all. A file of the post deleted and stored again would leave the same paths but
        // a higher count.
        EXPECT_EQ(files.changes(), 6) << "four stored, two deleted";
        EXPECT_EQ(cloud("posts/" + postId), cloudBefore);
    }
}

// Needs a single phone: every upload goes to attachment m1 of post p1, and its result is read both
// from the answer and from the phone's media cache.
class MyTD_Posts_UploadTest : public PostsCloudTest {
protected:
    void SetUp() override { startMember("A", "ana@example.com"); }

    // Makes a real picture, since the upload reads the thumbnail's width and height from its
    // bytes.
    static platform::Bytes png(int width, int height) {
        return platform::media::Image(width, height, platform::media::Rgba{10, 20, 30, 255}).encodePng().value.value();
    }

    // The thumbnail is taken by value and moved into the one call. The 3 is the sequence, which
    // comes back in the answer.
    MediaAnswer upload(platform::Bytes thumbnail) {
        MediaAnswer answer;
        answer.during([&] {
            posts().uploadData(file_, std::move(thumbnail), "PDF", "the programme", "m1", "p1", 3, answer.completion());
        });
        world_.drain();
        EXPECT_EQ(answer.calls, 1);
        return answer;
    }

    // The cache key is built from the post id and the attachment id together, so both must match
    // those given to uploadData().
    std::optional<MyTD_Media> cached() {
        return MyTandivo::dbManager().mediaDBManager()->getMediaById(MyTD_Media_Manager::getPost_MediaId("p1", "m1"));
    }

    const platform::Bytes file_ = platform::Bytes(2048, 7);
};

TEST_F(MyTD_Posts_UploadTest, AnUploadAnswersTheAttachmentWithItsSizesAndAddresses) {
    // Width and height differ, so swapping them would show in the answer.
    const MediaAnswer answer = upload(png(40, 30));
    ASSERT_FALSE(answer.error) << answer.error->text();
    const MyTD_Post_Main_Media& media = *answer.value;
    EXPECT_EQ(media.mediaId, "m1");
    EXPECT_EQ(media.sequence, 3);
    EXPECT_EQ(media.file_type, "PDF");
    EXPECT_EQ(media.caption, "the programme");
    // The size is kept as display text, so it is compared with the text made for 2048 bytes and
    // not with the number.
    EXPECT_EQ(media.file_size, MyTD_Media::sizeText(2048));
    EXPECT_EQ(media.thumbnail_width, 40);
    EXPECT_EQ(media.thumbnail_height, 30);
    const auto entry = cached();
    ASSERT_TRUE(entry);
    EXPECT_FALSE(media.file_url.empty());
    EXPECT_FALSE(media.thumbnail_url.empty());
    EXPECT_NE(media.file_url, media.thumbnail_url);
    // The cache entry carries the same addresses as the answer, which ties the bytes held on the
    // phone to the attachment the post will list.
    EXPECT_EQ(entry->data_url, media.file_url);
    EXPECT_EQ(entry->thumbnail_url, media.thumbnail_url);
    EXPECT_EQ(entry->data, file_);

    // The post that lists it keeps the uploaded bytes valid when it comes back from the cloud.
    MyTD_Post post = draft(kNormalSection, "with programme");
    // The draft has an id of its own; it takes p1 so that its attachment leads to the cache entry
    // of the upload.
    post.details.postId = "p1";
    post.main.medias.insertUpdateMedia(media);
    ASSERT_FALSE(publish(post).error);
    EXPECT_TRUE(cached()->isDataValid());
    EXPECT_TRUE(cached()->isThumbnailValid());
}

TEST_F(MyTD_Posts_UploadTest, OfflineTheBytesStayCachedAndTheGenericErrorAnswers) {
    setOnline(false);
    const MediaAnswer answer = upload(png(40, 30));
    EXPECT_TRUE(answer.inCall);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->domain, "");
    EXPECT_EQ(answer.error->code, 0);
    EXPECT_FALSE(answer.value);
    // The bytes are cached although the upload failed, and they count as valid, so the phone can
    // still show the file.
    const auto entry = cached();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->data, file_);
    EXPECT_TRUE(entry->isDataValid());
}

TEST_F(MyTD_Posts_UploadTest, AThumbnailThatIsNoPictureUploadsNothing) {
    // 64 equal bytes cannot be read as a picture. The phone finds this out by itself, so the
    // answer comes within the call.
    const MediaAnswer answer = upload(platform::Bytes(64, 1));
    EXPECT_TRUE(answer.inCall);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->code, 0);
    // The thumbnail is checked before anything is cached, unlike the offline case, where the entry
    // stays.
    EXPECT_FALSE(cached()) << "nothing cached, nothing uploaded";
}

}  // namespace
}  // namespace tandivo::test
