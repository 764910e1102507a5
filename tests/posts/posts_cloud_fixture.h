#pragma once
// Phones of members who read and write posts: the World's sections (a normal, an administrators' and a
// sponsors' one) and role lists in the cloud, each phone started through the real log-in start, posts
// written through the posts cloud manager or past the rules on the World side, and finders for the posts
// listeners, events and log lines.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Messages_Manager.h"
#include "core/MyTD_Constants_DBManager.h"
#include "platform/media/image.h"
#include "posts/MyTD_Posts_DBManager.h"
#include "posts/MyTD_Posts_Manager.h"
#include "posts/MyTD_Posts_NetworkManager.h"
#include "tests/posts/recorded_listeners.h"
#include "tests/users/users_cloud_fixture.h"

namespace tandivo::test {

using PostAnswer = Answered<MyTD_Post>;
using MediaAnswer = Answered<MyTD_Post_Main_Media>;

class PostsCloudTest : public UsersCloudTest {
protected:
    static constexpr const char* kNormalSection = "news";
    static constexpr const char* kAdminSection = "board";
    static constexpr const char* kSponsorSection = "sponsored";

    PostsCloudTest() {
        section(kNormalSection, "SECTION_TYPE_NORMAL", "CARDIO");
        section("other", "SECTION_TYPE_NORMAL", "GENERIC_ID");
        section(kAdminSection, "SECTION_TYPE_ADMIN", "ALL");
        section(kSponsorSection, "SECTION_TYPE_SPONSOR", "ALL");
        role("ADMIN_EMAILS", "boss@example.com");
        role("SPONSOR_EMAILS", "sam@example.com,sue@example.com");
    }

    MyTD_Posts_NetworkManager& postsCloud() { return *MyTandivo::networkManager().postsNetworkManager(); }
    MyTD_Posts_Manager& posts() { return *MyTandivo::dataManager().postsManager(); }
    MyTD_Posts_DBManager& postTable() { return *MyTandivo::dbManager().postsDBManager(); }

    void section(const std::string& sectionId, const std::string& type, const std::string& specialization) {
        setCloud("sections/" + sectionId, {{"details", {{"sectionId", sectionId}, {"section_type", type},
                                                        {"section_specialization", specialization},
                                                        {"title", sectionId}, {"sequence", 1}}}});
    }
    void role(const std::string& constantId, const std::string& emails) {
        setCloud("constants/" + constantId, {{"details", {{"constantId", constantId}, {"value", emails}}}});
    }

    // A phone with its member signed up and its address proved, through the log-in start (sections,
    // constants, the feed).
    std::string startMember(const std::string& phoneName, const std::string& email) {
        const std::string uid = startPhone(phoneName, email);
        proveAddress(email);
        runLoginStart();
        return uid;
    }

    // A new post of the current phone's member, not written.
    MyTD_Post draft(const std::string& sectionId, const std::string& title) {
        MyTD_Post post = posts().createNewEmptyPostWithType("TYPE_NORMAL");
        post.details.sectionId = sectionId;
        post.details.creatorId = MyTandivo::dataManager().getUserLoggedId().value_or("");
        post.main.title = title;
        post.main.message = "about " + title;
        return post;
    }
    static void attach(MyTD_Post& post, const std::string& mediaId, int64_t sequence) {
        MyTD_Post_Main_Media media;
        media.mediaId = mediaId;
        media.sequence = sequence;
        media.file_type = "PDF";
        media.file_url = "https://files.example/" + mediaId;
        media.thumbnail_url = "https://files.example/" + mediaId + "_thumb";
        post.main.medias.insertUpdateMedia(media);
    }

    // A 2,048-byte PDF with a picture thumbnail uploaded for the post through the posts manager as the
    // attachment of that id and place, and added to the post; answers the attachment.
    MyTD_Post_Main_Media attachAgenda(MyTD_Post& post, const std::string& mediaId = "m1", int64_t sequence = 1) {
        MediaAnswer uploaded;
        posts().uploadData(platform::Bytes(2048, 7),
                           platform::media::Image(8, 6, platform::media::Rgba{10, 20, 30, 255}).encodePng().value.value(),
                           "PDF", "the agenda", mediaId, post.details.postId, sequence, uploaded.completion());
        world_.drain();
        EXPECT_FALSE(uploaded.error) << uploaded.error->text();
        if (uploaded.value) post.main.medias.insertUpdateMedia(*uploaded.value);
        return uploaded.value.value_or(MyTD_Post_Main_Media{});
    }

    // The current phone's copy of the administrators' list, left as it is in the cloud: a phone whose copy
    // names its member offers the administrators' section, which the rules refuse to anyone else.
    void listAdministratorsOnPhone(const std::string& emails) {
        MyTandivo::dbManager().constantsDBManager()->insertUpdateConstant(
            "ADMIN_EMAILS", {{"details", {{"constantId", "ADMIN_EMAILS"}, {"value", emails}}}});
    }

    // Writes the post through the posts cloud manager of the current phone and answers the write.
    PostAnswer publish(MyTD_Post& post) {
        PostAnswer written;
        postsCloud().createPost(post, written.completion());
        world_.drain();
        EXPECT_EQ(written.calls, 1);
        return written;
    }

    // The text sent from the current phone into a post's discussion through the messages manager; answers
    // the message's id ("" on failure).
    std::string sendInDiscussion(const std::string& discussion, const std::string& text) {
        Answered<MyTD_Message> sent;
        MyTandivo::dataManager().messagesManager()->sendMessageText(text, discussion, sent.completion());
        world_.drain();
        EXPECT_FALSE(sent.error) << sent.error->text();
        return sent.value ? sent.value->details.messageId : "";
    }

    // A post written on the World side, past the rules, created at createdAt.
    void worldPost(const std::string& postId, const std::string& creatorId, int64_t createdAt,
                   const std::string& title = "t", int likes = 0) {
        setCloud("posts/" + postId, {{"details", {{"postId", postId}, {"sectionId", kNormalSection},
                                                  {"creatorId", creatorId}, {"post_type", "TYPE_NORMAL"},
                                                  {"timestamp_creation", createdAt}}},
                                     {"main", {{"title", title}}},
                                     {"counters", {{"counter_likes", likes}}}});
        world_.drain();
    }

    std::optional<std::string> storedTitle(const std::string& postId) {
        const auto post = postTable().getPostById(postId);
        return post ? std::optional(post->main.title) : std::nullopt;
    }
    static std::vector<std::string> ids(const std::vector<MyTD_Post>& listed) {
        std::vector<std::string> found;
        for (const MyTD_Post& post : listed) found.push_back(post.details.postId);
        return found;
    }

    // The current phone's posts listeners as "<type> <path below posts>", sorted.
    std::vector<std::string> listeners() { return recordedListeners(postsCloud(), postsCloud().getPosts().url(), "posts"); }
    static std::vector<std::string> listenersOf(const std::vector<std::string>& postIds, bool feed = true) {
        std::vector<std::string> names;
        if (feed) names.push_back("MyTD_HANDLER_TYPE_ADDED posts");
        for (const auto& id : postIds) {
            for (const char* part : {"/counters", "/details", "/main"}) {
                names.push_back("MyTD_HANDLER_TYPE_UPDATE posts/" + id + part);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The post events recorded since the last call on phone as "<event> <post id>"; each must have come on
    // that phone's cloud delivery queue.
    std::vector<std::string> takePostEvents(const std::string& phoneName) {
        std::vector<std::string> taken;
        std::vector<Event> kept;
        for (const auto& event : std::exchange(events_, {})) {
            if (event.phone != phoneName) {
                kept.push_back(event);
                continue;
            }
            if (event.name.rfind("MyTD_EVENT_POST_", 0) != 0 || event.name == MyTD_EVENT_POST_UPDATED_MAIN_MEDIA) continue;
            EXPECT_EQ(event.queue, background(phoneName)) << event.name;
            taken.push_back(event.name + " " + event.userInfo.value(MyTD_EVENT_USERINFO_POST_ID, ""));
        }
        events_ = std::move(kept);
        return taken;
    }

    // How many log lines end with text since the log was last cleared.
    size_t logLines(const std::string& text) const {
        const auto lines = log_.lines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0;
        });
    }
};

}  // namespace tandivo::test
