// The main application's roads: Ana on phone "A" and Bob on phone "B" share the one-to-one "c1", Ana's phone
// holding what the road is about as after a long life of the account: the conversation screen with that many
// messages shown, the chats tab listing that many conversations, that many one-to-ones or posts stored, a
// section holding that many posts.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversation_Details.h"
#include "conversations/MyTD_Conversations_Manager.h"
#include "conversations/MyTD_Invitation.h"
#include "conversations/MyTD_Invitations_DBManager.h"
#include "conversations/MyTD_Invitations_Manager.h"
#include "conversations/MyTD_Message.h"
#include "conversations/MyTD_Messages_NetworkManager.h"
#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/DB_Invitations.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "messaging_ui/MyChatsViewController.h"
#include "platform/foundation/notification_center.h"
#include "posts/MyTD_Posts_DBManager.h"
#include "posts/MyTD_Posts_Manager.h"
#include "posts/MyTD_Section.h"
#include "posts/MyTD_Sections_DBManager.h"
#include "posts/MyTD_Sections_Manager.h"
#include "posts_ui/MyNewsViewController.h"
#include "posts_ui/MyPostSectionViewController.h"
#include "posts_ui/MySponsorNewsViewController.h"
#include "shell/RootBadges.h"
#include "users/MyTD_Users_Private_DBManager.h"
#include "tests/messaging_ui/chat_screen_fixture.h"
#include "tests/support/roads/member_roads.h"
#include "tests/support/roads/store_indexes.h"
#include "tests/support/roads/stored_history.h"

namespace tandivo::test {
namespace {

// Walks a fault could add to the conversation screen's roads, each reading what grows with the history
// without a count of its own.
constexpr const char* kShownListCopied = "the screen's shown messages copied whole";
constexpr const char* kConversationReadWhole = "the conversation's messages read whole from the store";
// And to the roads over the member's conversations.
constexpr const char* kConversationsReadWhole = "every stored conversation read";
// And to the lists of posts.
constexpr const char* kPostsReadWhole = "every stored post read";
constexpr const char* kSectionReadWhole = "the section's posts read whole";
// And to the roads over the member's invitations.
constexpr const char* kInvitationsReadWhole = "every stored invitation read";

// Ana's phone counts her unread messages and badges as a signed-in application's root starts it.
class ApplicationScene : public OneToOneChatTest, public RoadScene {
public:
    ApplicationScene() {
        SetUp();
        robot("A").onMain([] { RootBadges::startCounters(); });
        settle();
    }
    void TestBody() override {}

    void walk() override {
        road();
        settle();
        for (const auto& seeded : seeded_) robot("A").onMain([&] { seededWalk(seeded); });
        settle();
    }

    // The road's walks over the history, and every index of Ana's store dropped.
    std::vector<std::string> seedableWalks() const override { return withIndexesDropped(historyWalks(), anasStore()); }

    void seedWalk(const std::string& name) override {
        if (!seededIndexDropped(anasStore(), name)) seeded_.push_back(name);
    }
    void forgetLog() override { log_.clear(); }

protected:
    // The measured part of the road, on Ana's phone.
    virtual void road() = 0;
    // Walks a fault could add to the road, each reading what grows with the history.
    virtual std::vector<std::string> historyWalks() const = 0;
    virtual void seededWalk(const std::string& name) = 0;

private:
    std::filesystem::path anasStore() const {
        std::filesystem::path file;
        const_cast<ApplicationScene*>(this)->robot("A").onMain(
            [&] { file = MyTandivo::coreDataManager().persistentStoreCoordinator().file(); });
        return file;
    }

    std::vector<std::string> seeded_;
};

// Ana's conversation screen on "c1" showing history messages of the more stored (every one Bob's, read).
class ConversationScreenScene : public ApplicationScene {
public:
    explicit ConversationScreenScene(int history) {
        use("A");
        const MyTD_Message ofChat = newMessage("c1", "1_V_1", "");
        std::vector<MyTD_Message> texts;
        for (int n = 0; n < history + 100; ++n) {
            texts.push_back(fromBob(ofChat, "m" + std::to_string(100'000 + n), 100'000 + n * 1000));
        }
        storeReadMessages(texts);
        screen_ = open("A", "c1");
        while (listed() < static_cast<size_t>(history)) {
            const size_t before = listed();
            olderPage();
            if (listed() == before) break;
        }
        EXPECT_GE(listed(), static_cast<size_t>(history));
    }

    std::vector<std::string> historyWalks() const override { return {kShownListCopied, kConversationReadWhole}; }

protected:
    size_t listed() {
        size_t count = 0;
        robot("A").onMain([&] { count = screen_->tableView()->numberOfRows(0); });
        return count;
    }

    void olderPage() {
        robot("A").onMain([&] { screen_->fetchPreviousMessages(false); });
        settle();
    }

    void seededWalk(const std::string& name) override {
        if (name == kShownListCopied) {
            screen_->getAllMessagesShown();
        } else if (name == kConversationReadWhole) {
            messageTable().getMessagesForConversation("c1", "TEXT");
        }
    }

    std::shared_ptr<MyConversationChatViewController> screen_;
};

// Ana pulls for the 25 messages older than those shown.
class PageBack : public ConversationScreenScene {
public:
    using ConversationScreenScene::ConversationScreenScene;
    void road() override { olderPage(); }
};

// Bob's new message arrives while Ana's screen shows the conversation's newest.
class ArrivalOnScreen : public ConversationScreenScene {
public:
    using ConversationScreenScene::ConversationScreenScene;
    void road() override {
        storeFromBob("arriving", 90'000'000);
        robot("A").onMain([] {
            platform::NotificationCenter::current().post(
                MyTD_EVENT_MESSAGE_ADDED,
                {{MyTD_EVENT_USERINFO_CONVERSATION_ID, "c1"}, {MyTD_EVENT_USERINFO_MESSAGE_ID, "arriving"}});
        });
    }
};

// Ana's phone stores history conversations beside "c1": groups for the chats tab, one-to-ones with other
// members for the look-up by member.
class ConversationsScene : public ApplicationScene {
public:
    std::vector<std::string> historyWalks() const override { return {kConversationsReadWhole}; }

protected:
    void seededWalk(const std::string& name) override {
        if (name == kConversationsReadWhole) conversationTable().getAllConversations();
    }
};

// Ana's chats tab shows the groups and "c1"; Bob writes in "c1", whose row moves to the top.
class ChatsTabArrival : public ConversationsScene {
public:
    explicit ChatsTabArrival(int history) {
        use("A");
        // Each group's image, as the list keeps a row of each it showed.
        std::vector<std::string> images;
        for (int n = 0; n < history; ++n) {
            images.push_back(MyTD_Media_Manager::getConversation_MediaId("g" + std::to_string(n)));
        }
        storeImages(images);
        for (int n = 0; n < history; ++n) {
            const std::string id = "g" + std::to_string(n);
            storeConversation(id, "PRIVATE_GROUP");
            MyTD_Conversation_Details details;
            details.conversationId = id;
            details.conversation_type = "PRIVATE_GROUP";
            details.name = "Group " + std::to_string(n);
            conversationTable().insertUpdateConversationDetails(details);
            conversationTable().insertUpdateConversationLastMessage(
                id, {{"messageId", id + "-m"}, {"message_type", "TEXT"}, {"senderId", bob_},
                     {"sender_fullname", "Bob Bianchi"}, {"timestamp_creation", 1 + n}, {"text", "hi"}});
        }
        MyTandivo::dataManager().unreadMessageManager()->initialize();
        tab_ = stack("A").push([] { return platform::ui::ViewController::create<MyChatsViewController>(); });
        settle();
        // A first message makes "c1" the newest: the measured one moves the top row.
        bobWrites("first");
    }
    void road() override { bobWrites("news"); }

private:
    void bobWrites(const std::string& text) {
        use("B");
        MyTandivo::dataManager().messagesManager()->sendMessageText(text, "c1", [](const auto&, const auto&) {});
        world_.advance(1000);
        use("A");
        settle();
    }

    std::shared_ptr<MyChatsViewController> tab_;
};

// Ana's phone asks for her one-to-one with Bob, as the contact's profile does, with history one-to-ones with
// others stored.
class ConversationWithMember : public ConversationsScene {
public:
    explicit ConversationWithMember(int history) {
        use("A");
        for (int n = 0; n < history; ++n) {
            const std::string id = "p" + std::to_string(n);
            storeSharedConversation(id, "1_V_1", {{ana_, "ACTIVE"}, {"peer" + std::to_string(n), "ACTIVE"}});
        }
    }
    void road() override {
        robot("A").onMain([&] {
            const auto found = MyTandivo::dataManager().conversationsManager()->getConversationWithUser(bob_);
            EXPECT_TRUE(found && found->details.conversationId == "c1");
        });
    }
};

// Ana's phone stores history posts of Bob's and five of her own, and her row of each, five marked favourite.
class PostsScene : public ApplicationScene {
public:
    explicit PostsScene(int history) {
        use("A");
        std::vector<nlohmann::json> posts;
        for (int n = 0; n < history + 5; ++n) {
            posts.push_back({{"details",
                              {{"postId", "post" + std::to_string(n)},
                               {"creatorId", n < 5 ? ana_ : bob_},
                               {"timestamp_creation", 1000 + n}}}});
        }
        storeNewPosts(posts);
        // Her row of each post she opened, as a member keeps of the posts she read: the favourites are five of
        // them.
        nlohmann::json opened = nlohmann::json::object();
        for (int n = 0; n < history + 5; ++n) opened["post" + std::to_string(n)] = {{"timestamp_update", 1000 + n}};
        MyTandivo::dbManager().usersPrivateDBManager()->insertUpdateUserPrivatePosts(ana_, opened);
        for (int n = 0; n < 5; ++n) {
            MyTandivo::dbManager().usersPrivateDBManager()->insertUpdateUserPrivatePost(
                ana_, "post" + std::to_string(5 + n), {{"status", "FAVORITE"}});
        }
    }

    std::vector<std::string> historyWalks() const override { return {kPostsReadWhole}; }

protected:
    void seededWalk(const std::string& name) override {
        if (name == kPostsReadWhole) MyTandivo::dbManager().postsDBManager()->getAllPosts();
    }

    // The list has the five it should.
    void listed(const std::vector<MyTD_Post>& posts) { EXPECT_EQ(posts.size(), 5u); }
};

// Ana signs in again and her feed starts: its listener asks the cloud for the posts from the newest one of
// another member's she holds.
class PostsFeedStarts : public PostsScene {
public:
    using PostsScene::PostsScene;
    void road() override {
        robot("A").onMain([] { MyTandivo::dataManager().postsManager()->initializePosts(); });
    }
};

class ListFavourites : public PostsScene {
public:
    using PostsScene::PostsScene;
    void road() override {
        robot("A").onMain([&] { listed(MyTandivo::dataManager().postsManager()->getAllPostsFavorite()); });
    }
};

class ListOwnPosts : public PostsScene {
public:
    using PostsScene::PostsScene;
    void road() override {
        robot("A").onMain([&] { listed(MyTandivo::dataManager().postsManager()->getAllMyPosts()); });
    }
};

// Ana's phone stores history posts of Bob's in the section "s1".
class SectionScene : public ApplicationScene {
public:
    explicit SectionScene(int history) : history_(history) {
        use("A");
        section_.details.sectionId = "s1";
        section_.details.title = "Harbour";
        std::vector<nlohmann::json> posts;
        for (int n = 0; n < history; ++n) {
            posts.push_back({{"details",
                              {{"postId", "post" + std::to_string(n)},
                               {"creatorId", bob_},
                               {"sectionId", "s1"},
                               {"timestamp_creation", 1000 + n}}}});
        }
        storeNewPosts(posts);
    }

    std::vector<std::string> historyWalks() const override { return {kPostsReadWhole, kSectionReadWhole}; }

protected:
    void seededWalk(const std::string& name) override {
        if (name == kPostsReadWhole) MyTandivo::dbManager().postsDBManager()->getAllPosts();
        if (name == kSectionReadWhole) MyTandivo::dataManager().postsManager()->getPostsOfSection("s1");
    }

    std::shared_ptr<MyPostSectionViewController> openSection() {
        return stack("A").push([&] { return MyPostSectionViewController::initWithSection(section_); });
    }

    // The screen lists the section from Bob's newest post.
    void listsNewestFirst(const MyPostSectionViewController& screen) {
        robot("A").onMain([&] {
            ASSERT_FALSE(screen.toShow().empty());
            EXPECT_EQ(screen.toShow().front().details.timestamp_creation, 1000 + history_ - 1);
        });
    }

    MyTD_Section section_;
    int history_;
};

// Ana opens the section's list of posts.
class OpenSection : public SectionScene {
public:
    using SectionScene::SectionScene;
    void road() override { listsNewestFirst(*openSection()); }
};

// Ana comes back to the section's list from a screen that covered it (a post's page, the editor).
class SectionAppearsAgain : public SectionScene {
public:
    explicit SectionAppearsAgain(int history) : SectionScene(history) {
        screen_ = openSection();
        stack("A").push([] { return platform::ui::ViewController::create<platform::ui::ViewController>(); });
    }
    void road() override {
        robot("A").onMain([&] { stack("A").navigation->pop(false); });
        settle();
        listsNewestFirst(*screen_);
    }

private:
    std::shared_ptr<MyPostSectionViewController> screen_;
};

// Ana's phone stores "s1" as a section of that type (for every specialization) with history posts of Bob's.
class TypedSectionScene : public SectionScene {
public:
    TypedSectionScene(int history, const char* sectionType) : SectionScene(history) {
        MyTD_Section_Details details = section_.details;
        details.section_type = sectionType;
        details.section_specialization = "ALL";
        MyTandivo::dbManager().sectionsDBManager()->insertUpdateSectionDetails(details);
    }

protected:
    // Ana opens a list of Screen: it lists the section from Bob's newest post.
    template <class Screen>
    void opensFromTheNewest(std::function<std::shared_ptr<Screen>()> make) {
        const auto list = stack("A").push(std::move(make));
        robot("A").onMain([&] {
            ASSERT_FALSE(list->toShow().empty());
            EXPECT_EQ(list->toShow().front().details.timestamp_creation, 1000 + history_ - 1);
        });
    }
};

// The administrators' section: a section of the news page.
class OpenNews : public TypedSectionScene {
public:
    explicit OpenNews(int history) : TypedSectionScene(history, SECTION_TYPE_ADMIN) {}
    void road() override {
        opensFromTheNewest<MyNewsViewController>(
            [] { return platform::ui::ViewController::create<MyNewsViewController>(); });
    }
};

class OpenAdministratorsNews : public TypedSectionScene {
public:
    explicit OpenAdministratorsNews(int history) : TypedSectionScene(history, SECTION_TYPE_ADMIN) {}
    void road() override {
        opensFromTheNewest<MyPostSectionViewController>(MyPostSectionViewController::initWithAdminPost);
    }
};

class OpenSponsorsNews : public TypedSectionScene {
public:
    explicit OpenSponsorsNews(int history) : TypedSectionScene(history, SECTION_TYPE_SPONSOR) {}
    void road() override {
        opensFromTheNewest<MySponsorNewsViewController>(
            [] { return platform::ui::ViewController::create<MySponsorNewsViewController>(); });
    }
};

// Ana's phone stores the section "s1" of a type with history posts of Bob's she opened long after they were
// written, besides "unseen" she has no row of, "fresh" shown to her an hour after it was written and "talk",
// opened, whose discussion "c1" holds 4 unread messages: a badge of 1 + 1 + 4 over its discussions, 2 without.
class BadgeScene : public ApplicationScene {
public:
    BadgeScene(int history, const char* sectionType) {
        use("A");
        MyTD_Section_Details details;
        details.sectionId = "s1";
        details.section_type = sectionType;
        details.section_specialization = "ALL";
        MyTandivo::dbManager().sectionsDBManager()->insertUpdateSectionDetails(details);
        std::vector<nlohmann::json> posts;
        for (int n = 0; n < history; ++n) posts.push_back(dictionary("post" + std::to_string(n), 1000 + n));
        storeNewPosts(posts);
        for (int n = 0; n < history; ++n) row("post" + std::to_string(n), {{"visualized", "YES"}});
        const int64_t hourAgo = MyTD_Utils::getCurrentTimestampNumber() - 3'600'000;
        store("unseen", 500);
        store("fresh", hourAgo);
        row("fresh", {{"preview_visualized", "YES"}});
        store("talk", 600, "c1");
        row("talk", {{"visualized", "YES"}});
        MyTandivo::dataManager().unreadMessageManager()->addConversationCounter(
            {.conversationId = "c1", .conversation_type = "1_V_1", .unreadMessages = 4});
    }

    std::vector<std::string> historyWalks() const override { return {kPostsReadWhole, kSectionReadWhole}; }

protected:
    void seededWalk(const std::string& name) override {
        if (name == kPostsReadWhole) MyTandivo::dbManager().postsDBManager()->getAllPosts();
        if (name == kSectionReadWhole) MyTandivo::dataManager().postsManager()->getPostsOfSection("s1");
    }

    // Bob's post of the section.
    nlohmann::json dictionary(const std::string& postId, int64_t created, const std::string& conversationId = "") const {
        return {{"details",
                 {{"postId", postId},
                  {"creatorId", bob_},
                  {"sectionId", "s1"},
                  {"conversationId", conversationId},
                  {"timestamp_creation", created}}}};
    }
    void store(const std::string& postId, int64_t created, const std::string& conversationId = "") {
        MyTandivo::dbManager().postsDBManager()->insertUpdatePost(postId, dictionary(postId, created, conversationId));
    }
    void row(const std::string& postId, const nlohmann::json& dictionary) {
        MyTandivo::dbManager().usersPrivateDBManager()->insertUpdateUserPrivatePost(ana_, postId, dictionary);
    }
    MyTD_UnreadMessagesCounter_Manager& counters() { return *MyTandivo::dataManager().unreadMessageManager(); }
};

// Bob's new post reaches the administrators' section and the root reads its badge: one more.
class PostArrivesOnAdminBadge : public BadgeScene {
public:
    explicit PostArrivesOnAdminBadge(int history) : BadgeScene(history, SECTION_TYPE_ADMIN) {}
    void road() override {
        robot("A").onMain([&] {
            store("arriving", MyTD_Utils::getCurrentTimestampNumber());
            EXPECT_EQ(counters().getAdminBadge(), 7);
        });
    }
};

// Ana opens the post she had not seen in a sponsors' section and the root reads its badge: one less.
class PostOpenedOnSponsorBadge : public BadgeScene {
public:
    explicit PostOpenedOnSponsorBadge(int history) : BadgeScene(history, SECTION_TYPE_SPONSOR) {}
    void road() override {
        robot("A").onMain([&] {
            row("unseen", {{"visualized", "YES"}});
            EXPECT_EQ(counters().getSponsorBadge(), 5);
        });
    }
};

// The post Ana had not seen is hidden in the administrators' section and the news badge is read: one less.
class PostHiddenOnNewsBadge : public BadgeScene {
public:
    explicit PostHiddenOnNewsBadge(int history) : BadgeScene(history, SECTION_TYPE_ADMIN) {}
    void road() override {
        robot("A").onMain([&] {
            MyTandivo::dbManager().postsDBManager()->insertUpdatePostDetails(
                "unseen", {{"postId", "unseen"}, {"sectionId", "s1"}, {"availability_status", "DISABLED"}});
            EXPECT_EQ(counters().getNewsBadge(), 1);
        });
    }
};

// Ana's phone stores history invitations she answered long ago and two still waiting.
class InvitationsScene : public ApplicationScene {
public:
    explicit InvitationsScene(int history) {
        use("A");
        std::vector<MyTD_Invitation_Details> invitations;
        for (int n = 0; n < history + 2; ++n) {
            MyTD_Invitation_Details details;
            details.invitationId = "invitation" + std::to_string(n);
            details.conversationId = "group" + std::to_string(n);
            details.invited_UserId = ana_;
            details.invited_by_UserId = bob_;
            details.status = n < history ? "ACCEPTED" : "PENDING";
            details.timestamp_creation = 1000 + n;
            invitations.push_back(details);
        }
        storeNewInvitations(invitations);
    }

    std::vector<std::string> historyWalks() const override { return {kInvitationsReadWhole}; }

protected:
    void seededWalk(const std::string& name) override {
        if (name == kInvitationsReadWhole) {
            MyTandivo::coreDataManager().fetchEntitiesOfType(DB_Invitations::kEntityName,
                                                             platform::store::Predicate::equal(DB_Invitations::userId, ana_));
        }
    }
};

// Bob's new invitation is stored on Ana's phone, as its arrival stores it, and the root reads her badges: one
// more waiting.
class InvitationOnBadges : public InvitationsScene {
public:
    using InvitationsScene::InvitationsScene;
    void road() override {
        robot("A").onMain([&] {
            MyTD_Invitation invitation;
            invitation.details.invitationId = "arriving";
            invitation.details.conversationId = "new group";
            invitation.details.invited_UserId = ana_;
            invitation.details.invited_by_UserId = bob_;
            invitation.details.status = "PENDING";
            invitation.details.timestamp_creation = MyTD_Utils::getCurrentTimestampNumber();
            MyTandivo::dbManager().invitationsDBManager()->insertUpdateInvitation(invitation);
            EXPECT_EQ(RootBadges::read().pendingInvitations, 3);
        });
    }
};

// Ana signs in again and her invitations' listener starts: it asks the cloud for the invitations from the
// newest one she holds.
class InvitationsListenerStarts : public InvitationsScene {
public:
    using InvitationsScene::InvitationsScene;
    void road() override {
        robot("A").onMain([] { MyTandivo::dataManager().invitationsManager()->initializeInvitation(); });
    }
};

}  // namespace

std::vector<MemberRoad> applicationRoads() {
    return {sceneRoad<PageBack>("application: A pages back in a conversation"),
            sceneRoad<ArrivalOnScreen>("application: a message arrives on A's conversation screen"),
            sceneRoad<ChatsTabArrival>("application: a message moves its row in A's chats tab"),
            sceneRoad<ConversationWithMember>("application: A's one-to-one with a member looked up"),
            sceneRoad<PostsFeedStarts>("application: A signs in again and her posts' feed starts"),
            sceneRoad<ListFavourites>("application: A lists her favourite posts"),
            sceneRoad<ListOwnPosts>("application: A lists her own posts"),
            sceneRoad<OpenSection>("application: A opens a section's posts"),
            sceneRoad<SectionAppearsAgain>("application: A comes back to a section's posts"),
            sceneRoad<OpenNews>("application: A opens the news page"),
            sceneRoad<OpenAdministratorsNews>("application: A opens the administrators' news"),
            sceneRoad<OpenSponsorsNews>("application: A opens the sponsors' news"),
            sceneRoad<PostArrivesOnAdminBadge>("application: a post arrives and A's administrators' badge is read"),
            sceneRoad<PostOpenedOnSponsorBadge>("application: A opens a post and her sponsors' badge is read"),
            sceneRoad<PostHiddenOnNewsBadge>("application: a post is hidden and A's news badge is read"),
            sceneRoad<InvitationOnBadges>("application: an invitation reaches A and her badges are read"),
            sceneRoad<InvitationsListenerStarts>(
                "application: A signs in again and her invitations' listener starts")};
}

}  // namespace tandivo::test
