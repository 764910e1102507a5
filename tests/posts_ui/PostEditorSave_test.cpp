// The post editor's save as members see it: a post with attachments uploaded one at a time and published
// for every member, a refused upload that loses nothing, a refused publication that leaves nothing behind
// and makes nothing twice, and a change of a published post that the other phone follows.
#include <gtest/gtest.h>

#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "platform/cloud/storage/server.h"
#include "platform/ui/button.h"
#include "posts_ui/MyNewsViewController.h"
#include "shell/ScreenHeader.h"
#include "tests/posts_ui/post_editor_fixture.h"
#include "tests/support/json.h"
#include "tests/support/stored_files.h"

namespace tandivo::test {
namespace {

using platform::media::Rgba;

class PostEditorSaveTest : public PostEditorTest {
protected:
    PostEditorSaveTest() {
        auto observed = world_.world().shared<platform::cloud::StorageServer>().observeFiles(
            "", [this](const platform::cloud::StorageChange&) { ++storedFiles; });
        EXPECT_TRUE(observed.ok());
        if (observed.ok()) storageWatch = std::move(*observed.value);
    }

    // A new post of A with three pictures, not saved yet.
    void newPostWithThreePictures(const std::string& title) {
        openNewEditor();
        fillNewPost(title);
        addPicture("First", 300, 200, Rgba{0xC0, 0x30, 0x30, 0xFF});
        addPicture("Second", 200, 300, Rgba{0x30, 0xC0, 0x30, 0xFF});
        addPicture("Third", 300, 300, Rgba{0x30, 0x30, 0xC0, 0xFF});
    }
    // The save tapped; answers the id of the post in the editor.
    std::string save() {
        const std::string postId = editor->postToUpload().details.postId;
        EXPECT_TRUE(robot().tap("saveButton"));
        return postId;
    }
    // A's post "Before" with three pictures published, and B's post page following it; A in use again.
    std::string publishedPostBFollows() {
        newPostWithThreePictures("Before");
        const std::string postId = save();
        robot().drain();
        expectAlert("strlocAlertSuccessTitle", "Il post è stato pubblicato.");
        use("B");
        posts().getPost(postId, nullptr);  // the post page follows its post
        world_.drain();
        use("A");
        return postId;
    }
    // The save tapped, the World not run yet, so that the steps can be followed one by one.
    std::string startSave() {
        EXPECT_EQ(robot().tapProblem("saveButton"), "");
        robot().onMain([&] {
            editor->header()->rightButton("saveButton", "")->sendActions(platform::ui::ControlEvent::TouchUpInside);
        });
        return editor->postToUpload().details.postId;
    }
    // Storage refuses every write from now on / serves the application's rules again.
    void refuseUploads() {
        ASSERT_FALSE(world_.world().shared<platform::cloud::StorageServer>().setRules(
            nlohmann::json{{"rules", {{".read", true}, {".write", false}}}}));
    }
    void allowUploads() { ASSERT_FALSE(MyTD_CloudRules::loadRules(world_.world())); }

    // B's stored post's attachment captions by sequence.
    std::vector<std::string> captionsOnB(const std::string& postId) {
        use("B");
        std::vector<std::string> captions;
        const auto post = postTable().getPostById(postId);
        if (!post) return {"<not stored on B>"};
        auto medias = post->main.medias.elements;
        std::sort(medias.begin(), medias.end(), [](const auto& a, const auto& b) { return a.sequence < b.sequence; });
        for (const auto& media : medias) captions.push_back(std::to_string(media.sequence) + " " + media.caption);
        return captions;
    }

    int storedFiles = 0;
    platform::Subscription storageWatch;
};

TEST_F(PostEditorSaveTest, AMemberPublishesAPostWithThreeAttachmentsThatAnotherMemberSees) {
    newPostWithThreePictures("Ward news");
    EXPECT_EQ(mediaInfo(2), "Da caricare (" + editor->medias()[2].data_size.value_or("") + ")");
    snapshot("post-editor-three-attachments.png");

    const std::string postId = startSave();
    for (int position : {1, 2, 3}) {
        ASSERT_TRUE(overlayReaches("Caricamento dell'allegato " + std::to_string(position) + "…")) << position;
        if (position == 2) snapshot("post-editor-uploading.png");
    }
    ASSERT_TRUE(overlayReaches(localizedString("strlocPostCreator_Saving_Creating_Post")));
    robot().drain();
    expectAlert("strlocAlertSuccessTitle", "Il post è stato pubblicato.");
    EXPECT_EQ(top(), stack().root) << "the editor pops";
    EXPECT_EQ(storedFiles, 6) << "each file and thumbnail once";

    EXPECT_EQ(captionsOnB(postId), (std::vector<std::string>{"1 First", "2 Second", "3 Third"}));
    EXPECT_EQ(postTable().getPostById(postId)->details.creatorId, ana);
    EXPECT_EQ(discussionsOf(postId), 1u);
    openPhone("B");
    std::shared_ptr<MyNewsViewController> feed;
    robot().onMain([&] {
        feed = platform::ui::ViewController::create<MyNewsViewController>();
        stack().navigation->push(feed, false);
    });
    robot().drain();
    robot().onMain([&] { EXPECT_EQ(ids(feed->toShow()), std::vector<std::string>{postId}); });
}

TEST_F(PostEditorSaveTest, ARefusedUploadKeepsEverythingAndTheNextSaveUploadsOnlyTheRest) {
    newPostWithThreePictures("Refused once");
    const std::string postId = startSave();
    ASSERT_TRUE(overlayReaches("Caricamento dell'allegato 2…"));
    refuseUploads();
    robot().drain();
    expectAlert("strlocAlertErrorTitle", "Impossibile caricare l'allegato 2. Riprova.");
    EXPECT_EQ(top(), editor);
    EXPECT_EQ(overlayText(), "");
    EXPECT_EQ(editor->medias().size(), 3u);
    EXPECT_EQ(rowText(Field::Title), "Refused once");
    EXPECT_EQ(mediaInfo(0), "Caricato (" + editor->medias()[0].data_size.value_or("") + ")");
    EXPECT_EQ(mediaInfo(1), "Da caricare (" + editor->medias()[1].data_size.value_or("") + ")");
    EXPECT_TRUE(cloud("posts/" + postId).is_null()) << "nothing published";
    EXPECT_EQ(storedFiles, 2);

    allowUploads();
    storedFiles = 0;
    save();
    robot().drain();
    expectAlert("strlocAlertSuccessTitle", "Il post è stato pubblicato.");
    EXPECT_EQ(storedFiles, 4) << "the second and third attachments only";
    EXPECT_EQ(captionsOnB(postId), (std::vector<std::string>{"1 First", "2 Second", "3 Third"}));
}

TEST_F(PostEditorSaveTest, AFailedPublicationKeepsTheFieldsAndTheRetryMakesOneDiscussion) {
    openNewEditor();
    fillNewPost("Retried");
    const std::string postId = editor->postToUpload().details.postId;

    setOnline(false);
    save();
    robot().drain();
    expectError("strlocErrorConnection");
    EXPECT_EQ(top(), editor);
    EXPECT_EQ(rowText(Field::Message), "about Retried");

    // Online, but something already stands at the post's place: the post is refused, and its discussion
    // with it.
    setOnline(true);
    setCloud("posts/" + postId + "/counters/counter_likes", 1);
    save();
    robot().drain();
    expectError("strlocErrorConnection");
    EXPECT_EQ(discussionsOf(postId), 0u);

    setCloud("posts/" + postId, nullptr);
    save();
    robot().drain();
    expectAlert("strlocAlertSuccessTitle", "Il post è stato pubblicato.");
    EXPECT_EQ(discussionsOf(postId), 1u);
    EXPECT_FALSE(cloud("posts/" + postId + "/details/conversationId").get<std::string>().empty());
    EXPECT_EQ(cloud("posts/" + postId + "/main/title"), "Retried");
}

// Ana is no administrator, but her phone's copy of the administrators' list says she is, so the editor
// offers her the administrators' section: the rules refuse her post there, and the pictures uploaded for
// it go with it.
TEST_F(PostEditorSaveTest, ARefusedPublicationLeavesNoFileAndTheNextSaveUploadsEveryAttachmentAgain) {
    const auto administrators = [&](const std::string& emails) {
        use("A");
        listAdministratorsOnPhone(emails);
    };
    newPostWithThreePictures("Refused with pictures");
    administrators("boss@example.com,ana@example.com");
    pickSection(kAdminSection);
    const std::string postId = editor->postToUpload().details.postId;
    test::StoredFiles files(world_.world(), "test_marsek/posts/" + postId);
    save();
    robot().drain();
    expectError("strlocErrorConnection");
    EXPECT_EQ(top(), editor);
    EXPECT_EQ(files.changes(), 12) << "each file and thumbnail stored, then deleted";
    EXPECT_TRUE(files.paths().empty());
    EXPECT_TRUE(cloud("posts/" + postId).is_null());
    EXPECT_EQ(discussionsOf(postId), 0u);
    EXPECT_EQ(mediaInfo(0), "Da caricare (" + editor->medias()[0].data_size.value_or("") + ")");

    // Her phone's copy comes right; she saves in the members' section.
    administrators("boss@example.com");
    pickSection(kMembersSection);
    save();
    robot().drain();
    expectAlert("strlocAlertSuccessTitle", "Il post è stato pubblicato.");
    EXPECT_EQ(files.paths().size(), 6u);
    EXPECT_EQ(captionsOnB(postId), (std::vector<std::string>{"1 First", "2 Second", "3 Third"}));
}

// Ana's change of her post adds a picture and moves the post to the administrators' section, which her
// phone wrongly offers her: the rules refuse the change, the new picture's files go with it while the post
// keeps its own, and the next save, back in the members' section, uploads the new picture again.
TEST_F(PostEditorSaveTest, ARefusedChangeLeavesNoNewFileAndTheNextSaveUploadsTheNewPictureAgain) {
    const std::string postId = publishedPostBFollows();
    test::StoredFiles files(world_.world(), "test_marsek/posts/" + postId);

    openChangeEditor(*postTable().getPostById(postId));
    addPicture("Fourth", 200, 200, Rgba{0x30, 0x30, 0x30, 0xFF});
    listAdministratorsOnPhone("boss@example.com,ana@example.com");
    pickSection(kAdminSection);
    save();
    robot().drain();
    expectError("strlocErrorConnection");
    EXPECT_EQ(top(), editor);
    EXPECT_EQ(files.changes(), 4) << "the new picture and its thumbnail stored, then deleted; the post's own kept";
    EXPECT_TRUE(files.paths().empty());
    EXPECT_EQ(cloud("posts/" + postId + "/details/sectionId"), kMembersSection);
    EXPECT_EQ(mediaInfo(0), "Caricato (" + editor->medias()[0].data_size.value_or("") + ")");
    EXPECT_EQ(mediaInfo(3), "Da caricare (" + editor->medias()[3].data_size.value_or("") + ")");

    listAdministratorsOnPhone("boss@example.com");
    pickSection(kMembersSection);
    save();
    robot().drain();
    expectAlert("strlocAlertSuccessTitle", "Le modifiche sono state salvate.");
    EXPECT_EQ(files.paths().size(), 2u) << "the new picture uploaded again";
    EXPECT_EQ(captionsOnB(postId), (std::vector<std::string>{"1 First", "2 Second", "3 Third", "4 Fourth"}));
}

TEST_F(PostEditorSaveTest, AChangeReachesTheOtherPhoneAndKeepsAnAttachmentTheCacheDoesNotHold) {
    const std::string postId = publishedPostBFollows();
    auto handed = postTable().getPostById(postId);
    ASSERT_TRUE(handed);
    // An attachment written elsewhere, which A's media cache has never seen.
    MyTD_Post_Main_Media programme;
    programme.mediaId = "zz-elsewhere";
    programme.sequence = 4;
    programme.file_type = "PDF";
    programme.caption = "Programme";
    programme.file_url = "https://files.example/programme.pdf";
    programme.file_size = "12 KB";
    programme.thumbnail_url = "https://files.example/programme_thumb.png";
    handed->main.medias.insertUpdateMedia(programme);
    ASSERT_FALSE(programme.getMedia(postId));

    storedFiles = 0;
    openChangeEditor(*handed);
    robot().onMain([&] { EXPECT_EQ(editor->header()->titleLabel()->text(), "Modifica post"); });
    ASSERT_EQ(editor->medias().size(), 4u) << "the uncached attachment is listed too";
    EXPECT_EQ(mediaInfo(3), "Caricato (12 KB)");
    write(Field::Title, "After");
    ASSERT_TRUE(robot().tap(mediaCell(1)->trashButton()));
    save();
    robot().drain();
    expectAlert("strlocAlertSuccessTitle", "Le modifiche sono state salvate.");
    EXPECT_EQ(top(), stack().root);
    EXPECT_EQ(storedFiles, 0) << "nothing uploaded again";

    EXPECT_EQ(captionsOnB(postId), (std::vector<std::string>{"1 First", "2 Third", "3 Programme"}));
    const auto onB = postTable().getPostById(postId);
    EXPECT_EQ(onB->main.title, "After");
    EXPECT_EQ(onB->details.creatorId, ana);
    EXPECT_EQ(onB->main.medias.getByMediaId("zz-elsewhere")->file_url, "https://files.example/programme.pdf");
    EXPECT_EQ(discussionsOf(postId), 1u);
}

TEST_F(PostEditorSaveTest, AnotherMembersPostIsRefusedAndLeftAsItWas) {
    newPostWithThreePictures("Ana's");
    const std::string postId = save();
    robot().drain();
    expectAlert("strlocAlertSuccessTitle", "Il post è stato pubblicato.");
    use("B");
    posts().getPost(postId, nullptr);
    world_.drain();
    const auto onB = postTable().getPostById(postId);
    ASSERT_TRUE(onB);

    openChangeEditor(*onB, "B");
    write(Field::Title, "Bob's now");
    save();
    robot().drain();
    expectError("strlocErrorConnection");
    EXPECT_EQ(top(), editor);
    EXPECT_EQ(cloud("posts/" + postId + "/main/title"), "Ana's");
    EXPECT_EQ(cloud("posts/" + postId + "/details/creatorId"), ana);
}

}  // namespace
}  // namespace tandivo::test
