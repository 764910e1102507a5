/*
 * Uploads pictures to the storage as members would and checks what the backend makes of them. A
 * photo.jpg stored in a profile folder gets a thumb_photo.jpg beside it, and deleting the photo
 * takes both away. Uploading drains the world before it returns, so the backend's work is done by
 * the time a test reads the files back. Reading is done without a token, which also shows which
 * files are open to anyone and which are not.
 */
#include "tests/platform/chat_backend/chat_backend_fixture.h"

#include "platform/cloud/storage/address.h"
#include "platform/cloud/storage/server.h"
#include "platform/foundation/log.h"
#include "platform/media/image.h"

namespace platform::chat_backend::test {
namespace {

class ProfileThumbnailsTest : public ChatBackendTest {
protected:
    cloud::StorageServer& storage() { return world.world().shared<cloud::StorageServer>(); }

    // One flat colour, so only the dimensions matter to the tests: they show up again in the
    // thumbnail's size.
    static Bytes photo(int width, int height) {
        return media::Image(width, height, media::Rgba{200, 40, 40, 255}).encodeJpeg(0.9).value.value();
    }
    // Uploads as uid, as its storage client would; answers the refusal, if any.
    OptionalError upload(const std::string& uid, const std::string& path, const Bytes& bytes) {
        auto stored = storage().put(path, bytes, "image/jpg", token(uid), nullptr, [] { return false; });
        // The thumbnail is made in reaction to the stored file and not within put, so without this
        // the reads that follow could come too early.
        world.drain();
        return stored.error;
    }
    // The file behind the address the engine builds, with no token: the status and the bytes.
    std::pair<int, Bytes> readSignedOut(const std::string& path) {
        // The bucket comes from the world's settings with a fallback, so the address names the
        // place the files went to.
        const cloud::StorageAddress address{.bucket = world.world().setting("storage.bucket", "tandivo"), .path = path};
        auto reply = storage().serve({.url = address.text()});
        return {reply.status, reply.body};
    }
};

TEST_F(ProfileThumbnailsTest, AStoredPhotoGetsASmallThumbnailAndItsDeletionTakesBoth) {
    ASSERT_FALSE(upload("A", "profiles/A/photo.jpg", photo(800, 400)));
    const auto [photoStatus, photoBytes] = readSignedOut("profiles/A/photo.jpg");
    EXPECT_EQ(photoStatus, 200);
    const auto [thumbStatus, thumbBytes] = readSignedOut("profiles/A/thumb_photo.jpg");
    ASSERT_EQ(thumbStatus, 200);
    const auto thumbnail = media::Image::decode(thumbBytes);
    ASSERT_TRUE(thumbnail.ok());
    // The longer side is brought to kThumbnailSide and the shape is kept: 800 by 400 is two to
    // one, so the height must be half the side.
    EXPECT_EQ(thumbnail.value->width(), ChatProfileThumbnails::kThumbnailSide);
    EXPECT_EQ(thumbnail.value->height(), ChatProfileThumbnails::kThumbnailSide / 2);

    EXPECT_EQ(call("DELETE", "/api/chat/photo", token("A")), 200);
    world.drain();
    EXPECT_EQ(readSignedOut("profiles/A/photo.jpg").first, 404);
    EXPECT_EQ(readSignedOut("profiles/A/thumb_photo.jpg").first, 404);
    // The second call finds no photo and says so with 404, where the first answered 200.
    EXPECT_EQ(call("DELETE", "/api/chat/photo", token("A")), 404) << "nothing left to delete";
}

TEST_F(ProfileThumbnailsTest, ASmallPhotoKeepsItsSizeAndAnUndecodableOneGetsNoThumbnail) {
    ASSERT_FALSE(upload("A", "profiles/A/photo.jpg", photo(40, 30)));
    const auto small = media::Image::decode(readSignedOut("profiles/A/thumb_photo.jpg").second);
    ASSERT_TRUE(small.ok());
    // At 40 by 30 the photo is already below the thumbnail's side. It still gets a thumbnail file,
    // but is not blown up to fill it.
    EXPECT_EQ(small.value->width(), 40);

    LogCapture log;
    // A picture's first bytes, as the storage checks, and nothing a decoder can read after them.
    ASSERT_FALSE(upload("B", "profiles/B/photo.jpg", bytesOf("\xFF\xD8\xFF not a picture")));
    EXPECT_EQ(readSignedOut("profiles/B/thumb_photo.jpg").first, 404);
    EXPECT_TRUE(log.contains("profiles/B/photo.jpg gets no thumbnail"));
    // A picture that decodes well, so only its name can be the reason for the missing thumbnail:
    // other.jpg is not the profile photo.
    ASSERT_FALSE(upload("B", "profiles/B/other.jpg", photo(400, 400)));
    EXPECT_EQ(readSignedOut("profiles/B/thumb_other.jpg").first, 404);
}

TEST_F(ProfileThumbnailsTest, AProfileFolderIsWrittenByItsUserOrTheGroupsOwner) {
    ASSERT_FALSE(write("A", "groups/team-of-twenty-chars", {{"owner", "A"}, {"name", "Team"}, {"members", {{"A", 1}, {"B", 1}}}}));
    struct Case {
        const char* who;
        const char* path;
        bool allowed;
    };
    // The folder's name decides: a user's own uid, or a group whose owner is the uploader. B is a
    // member of the team and is still refused, and g2 is neither B nor a group made here. The last
    // case lies outside profiles, where the rule does not apply.
    const Case cases[] = {
        {"A", "profiles/A/photo.jpg", true},
        {"B", "profiles/A/photo.jpg", false},
        {"A", "profiles/team-of-twenty-chars/photo.jpg", true},
        {"B", "profiles/team-of-twenty-chars/photo.jpg", false},
        {"B", "profiles/g2/photo.jpg", false},
        {"B", "images/picture.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.who) + " uploads " + c.path);
        EXPECT_EQ(!upload(c.who, c.path, photo(10, 10)).has_value(), c.allowed);
    }
    EXPECT_EQ(readSignedOut("profiles/team-of-twenty-chars/thumb_photo.jpg").first, 200);
    // The upload was accepted above, so the file exists: 403 refuses the reader, where a missing
    // file would give 404.
    EXPECT_EQ(readSignedOut("images/picture.png").first, 403) << "message images are for signed-in members";
}

}  // namespace
}  // namespace platform::chat_backend::test
