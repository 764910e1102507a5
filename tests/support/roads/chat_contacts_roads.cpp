// The chat engine's contact roads: member A's store keeps as many contacts as the history, as after a long
// life of a large community, and one of them, Zelda Zanetti, is the one A looks for.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_engine/ChatContactsDB.h"
#include "chat_engine/ChatUser.h"
#include "tests/support/chat_engine_fixture.h"
#include "tests/support/roads/member_roads.h"
#include "tests/support/roads/store_indexes.h"

namespace tandivo::test {
namespace {

using chat::ChatContactsDB;
using chat::ChatUser;

// A walk a fault could add: every kept contact read, without a count of its own.
constexpr const char* kContactsReadWhole = "every kept contact read";

class ContactsScene : public chat::test::ChatSessionFixture, public RoadScene {
public:
    explicit ContactsScene(int history) {
        SetUp();
        onMain([&] {
            auto& contacts = ChatContactsDB::getSharedInstance();
            contacts.logQuery = false;
            ASSERT_TRUE(contacts.createDBWithName("A"));
            for (int n = 0; n < history; ++n) {
                const std::string id = "member" + std::to_string(n);
                contacts.insertContact(ChatUser(id, "Member " + std::to_string(n) + " Rossi"));
            }
            contacts.insertContact(ChatUser("zelda", "Zelda Zanetti"));
        });
        world.drain();
    }
    void TestBody() override {}

    void walk() override {
        road();
        world.drain();
        for (const auto& seeded : seeded_) {
            if (seeded == kContactsReadWhole) onMain([] { ChatContactsDB::getSharedInstance().getAllContacts(); });
        }
        world.drain();
    }

    std::vector<std::string> seedableWalks() const override {
        return withIndexesDropped({kContactsReadWhole}, storeFile());
    }
    void seedWalk(const std::string& name) override {
        if (!seededIndexDropped(storeFile(), name)) seeded_.push_back(name);
    }

protected:
    virtual void road() = 0;

private:
    std::filesystem::path storeFile() const {
        std::filesystem::path file;
        const_cast<ContactsScene*>(this)->onMain(
            [&] { file = ChatContactsDB::getSharedInstance().databasePath().value_or(""); });
        return file;
    }

    std::vector<std::string> seeded_;
};

// A types part of a name in the contact picker: the store searches the names.
class SearchContacts : public ContactsScene {
public:
    using ContactsScene::ContactsScene;
    void road() override {
        std::optional<std::vector<ChatUser>> found;
        onMain([&] {
            ChatContactsDB::getSharedInstance().searchContactsByFullnameSynchronized(
                "zAn", [&](std::vector<ChatUser> contacts) { found = std::move(contacts); });
        });
        world.drain();
        ASSERT_TRUE(found);
        ASSERT_EQ(found->size(), 1u);
        EXPECT_EQ(found->front().userId, "zelda");
    }
};

// A contact's name changes, as the contacts' sync brings it: the store rewrites the contact's row and its names'
// suffixes.
class RenameContact : public ContactsScene {
public:
    using ContactsScene::ContactsScene;
    void road() override {
        bool done = false;
        onMain([&] {
            ChatContactsDB::getSharedInstance().insertOrUpdateContactSyncronized(ChatUser("zelda", "Zelda Zanardi"),
                                                                                 [&] { done = true; });
        });
        world.drain();
        ASSERT_TRUE(done);
        std::optional<ChatUser> renamed;
        onMain([&] { renamed = ChatContactsDB::getSharedInstance().getContactById("zelda"); });
        ASSERT_TRUE(renamed);
        EXPECT_EQ(renamed->fullname(), "Zelda Zanardi");
    }
};

}  // namespace

std::vector<MemberRoad> chatContactsRoads() {
    return {sceneRoad<SearchContacts>("engine: A searches her contacts"),
            sceneRoad<RenameContact>("engine: a contact of A's is renamed")};
}

}  // namespace tandivo::test
