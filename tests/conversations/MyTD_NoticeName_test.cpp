// A notice (a "SYSTEM" message) is a sentence in its sender's name shown without its sender, so the cloud
// takes one only from the member who holds that name or started with it: a member renamed to another's name
// for a moment, through a raw client of its own, holds nothing and writes no notice, while the application's
// own renames and notices go, a member known from before names were held included. Ana administers "g"; bob
// and carl joined it.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cloud/database/server.h"
#include "platform/cloud/errors.h"
#include "tests/conversations/membership_fixture.h"
#include "tests/core/application_nodes.h"
#include "tests/support/cloud_peer.h"
#include "tests/support/json.h"
#include "users/MyTD_Users_NameBackfill.h"

namespace tandivo {
namespace {

using nlohmann::json;
using Nodes = test::ApplicationNodes;

class MyTD_NoticeNameTest : public test::MembershipTest {
protected:
    // Bob and carl invited by ana and joined from their phones, each with the application's notice.
    void SetUp() override {
        MembershipTest::SetUp();
        group_ = createGroup();
        ASSERT_FALSE(run([&](auto done) { conversations().inviteUsers({bob_, carl_}, group_, done); }).error);
        for (const char* phone : {"B", "C"}) {
            use(phone);
            ASSERT_FALSE(run([&](auto done) { conversations().joinConversation("g", 1, true, done); }).error);
        }
        joined_ = {bob_ + ":SYSTEM:Bob Bianchi partecipa alla conversazione",
                   carl_ + ":SYSTEM:Carl Verdi partecipa alla conversazione"};
        ASSERT_EQ(notices(), joinedThen({}));
    }
    // The notices of g after the two joinings and those given, in order of their texts (the keys of notices
    // written at one virtual time order them by chance).
    std::vector<std::string> joinedThen(const std::vector<std::string>& more) const {
        std::vector<std::string> all = joined_;
        all.insert(all.end(), more.begin(), more.end());
        std::sort(all.begin(), all.end());
        return all;
    }
    // The notices of g in the cloud, in order of their texts.
    std::vector<std::string> notices() {
        std::vector<std::string> all = cloudMessages("g");
        std::sort(all.begin(), all.end());
        return all;
    }

    static bool refused(const platform::OptionalError& error) {
        return error && error->domain == platform::cloud::kDatabaseErrorDomain &&
               error->code == static_cast<int>(platform::cloud::DatabaseError::PermissionDenied);
    }

    // The member's public name written through its raw client, as a profile write of the member's own.
    static platform::OptionalError rename(test::CloudPeer& peer, const std::string& first, const std::string& last) {
        return peer.write(Nodes::path("users/" + peer.uid() + "/public/details"),
                          {{"firstname", first}, {"lastname", last}, {"timestamp_update", {{".sv", "timestamp"}}}}, true);
    }
    // The member's public name and its claim in one write through its raw client, as the application writes them.
    static platform::OptionalError renameHolding(test::CloudPeer& peer, const std::string& first, const std::string& last) {
        return peer.write(Nodes::path(""),
                          {{"users/" + peer.uid() + "/public/details/firstname", first},
                           {"users/" + peer.uid() + "/public/details/lastname", last},
                           {"users/" + peer.uid() + "/public/details/timestamp_update", {{".sv", "timestamp"}}},
                           {"users_names/" + Nodes::nameKey(first + " " + last), peer.uid()}},
                          true);
    }
    // The member's claim of the full name through its raw client.
    static platform::OptionalError claim(test::CloudPeer& peer, const std::string& fullname) {
        return peer.write(Nodes::path("users_names/" + Nodes::nameKey(fullname)), peer.uid());
    }
    // The member's notice of leaving g under the given name, as the application words it, through its raw client.
    static platform::OptionalError leaveNotice(test::CloudPeer& peer, const std::string& id, const std::string& fullname) {
        json notice = Nodes::systemMessage(id, "g", peer.uid(), "strloc_mytd_Message_System_Left");
        notice["details"]["sender_fullname"] = fullname;
        notice["details"]["text"] = fullname + " ha lasciato la conversazione";
        return peer.write(Nodes::path("conversations/g/messages/" + id), notice, true);
    }

    // Who holds the full name, "" when nobody does.
    std::string holder(const std::string& fullname) {
        const json entry = cloud("users_names/" + Nodes::nameKey(fullname));
        return entry.is_string() ? entry.get<std::string>() : "";
    }

    // The current phone's member renamed through the profile save, answered without error.
    void renameOnPhone(const std::string& first, const std::string& last) {
        MyTD_User_Public_Details details = *logged().getUserLoggedPublicDetails();
        details.firstname = first;
        details.lastname = last;
        const test::Written saved = run([&](auto done) { logged().updateUserPublicDetails(details, done); });
        ASSERT_FALSE(saved.error) << saved.error->text();
    }
    // The current phone's member leaves g through the application.
    void leaveOnPhone() { ASSERT_FALSE(run([&](auto done) { conversations().leaveConversation("g", done); }).error); }

    // A new member's phone, signed up carrying the given name, whose log-in start first writes its public part.
    std::string startNamed(const std::string& phone, const std::string& email, const std::string& first,
                           const std::string& last) {
        const std::string uid = UsersCloudTest::startPhone(phone, email);
        MyTD_User_Public_Details details = *logged().getUserLoggedPublicDetails();
        details.firstname = first;
        details.lastname = last;
        logged().saveUserPublicDetails(details);
        runLoginStart();
        EXPECT_EQ(cloud("users/" + uid + "/public/details/firstname"), first);
        return uid;
    }
    // A new member's phone, registered through the log-in manager with the names as typed, then logged in and
    // started as the log-in screen does.
    std::string registerOnPhone(const std::string& phone, const std::string& email, const std::string& first,
                                const std::string& last) {
        use(phone);
        MyTandivo::configure();
        std::string uid;
        MyTandivo::loginManager().registerNewUser(first, last, email, "secret1", "Torino", "Molinette", "GENERIC_ID",
                                                  [&](const auto& userId, const auto& error) {
                                                      EXPECT_FALSE(error) << error->text();
                                                      uid = userId.value_or("");
                                                  });
        world_.drain();
        logInAgain(email);
        return uid;
    }
    // The member's name as its public part is first written, with the name's original entry, through its raw
    // client; hold adds the name's claim.
    static platform::OptionalError createHolding(test::CloudPeer& peer, const std::string& first,
                                                 const std::string& last, const std::string& original, bool hold) {
        json both = {{"users/" + peer.uid() + "/public/details/userId", peer.uid()},
                     {"users/" + peer.uid() + "/public/details/firstname", first},
                     {"users/" + peer.uid() + "/public/details/lastname", last},
                     {"users_original_names/" + peer.uid(), Nodes::nameKey(original)}};
        if (hold) both["users_names/" + Nodes::nameKey(first + " " + last)] = peer.uid();
        return peer.write(Nodes::path(""), both, true);
    }

    MyTD_Conversation group_;
    std::vector<std::string> joined_;
};

// Bob takes Ana's name, tries to hold it and to leave in it, and takes his own back: the profile takes the
// name, but neither the name's entry nor the notice goes, and nothing in the conversation speaks for ana.
TEST_F(MyTD_NoticeNameTest, ABorrowedNameHoldsNothingAndSpeaksInNoNotice) {
    test::CloudPeer bob(world_, bob_);
    ASSERT_FALSE(rename(bob, "Ana", "Rossi")) << "a profile's name is its member's to choose";
    EXPECT_TRUE(refused(claim(bob, "Ana Rossi")));
    EXPECT_TRUE(refused(leaveNotice(bob, "n1", "Ana Rossi")));
    ASSERT_FALSE(rename(bob, "Bob", "Bianchi"));
    EXPECT_EQ(notices(), joinedThen({}));
    EXPECT_EQ(holder("Ana Rossi"), ana_);

    // The same notice in his own name goes.
    EXPECT_FALSE(leaveNotice(bob, "n2", "Bob Bianchi"));
    EXPECT_EQ(notices(), joinedThen({bob_ + ":SYSTEM:Bob Bianchi ha lasciato la conversazione"}));
}

// Renamed through the application, bob holds his new name and leaves in it; the name he left behind is
// nobody's, and the next member to carry it may hold it.
TEST_F(MyTD_NoticeNameTest, TheApplicationsRenameHoldsTheNewNameAndItsNoticeGoes) {
    use("B");
    renameOnPhone("Roberto", "Bianchi");
    EXPECT_EQ(holder("Roberto Bianchi"), bob_);
    leaveOnPhone();
    EXPECT_EQ(notices(), joinedThen({bob_ + ":SYSTEM:Roberto Bianchi ha lasciato la conversazione"}));
    EXPECT_EQ(memberStatus("g", bob_), "LEFT");

    test::CloudPeer carl(world_, carl_);
    EXPECT_TRUE(refused(rename(carl, "Bob", "Bianchi"))) << "bob no longer carries it: it goes only with its claim";
    EXPECT_FALSE(renameHolding(carl, "Bob", "Bianchi"));
    EXPECT_EQ(holder("Bob Bianchi"), carl_);
}

// A member known from before names were held has no entry: its next log-in start claims its name, after
// which nobody else can hold it; without one, its rename through the application claims the new name.
TEST_F(MyTD_NoticeNameTest, AMemberFromBeforeNamesWereHeldClaimsItsNameAtLogInOrOnRenaming) {
    setCloud("users_names/" + Nodes::nameKey("Bob Bianchi"), nullptr);
    setCloud("users_names/" + Nodes::nameKey("Carl Verdi"), nullptr);
    use("B");
    runLoginStart();
    EXPECT_EQ(holder("Bob Bianchi"), bob_);
    test::CloudPeer carl(world_, carl_);
    ASSERT_FALSE(rename(carl, "Bob", "Bianchi"));
    EXPECT_TRUE(refused(claim(carl, "Bob Bianchi")));
    EXPECT_TRUE(refused(rename(carl, "Carl", "Verdi"))) << "a name nobody holds goes only with its claim";
    ASSERT_FALSE(renameHolding(carl, "Carl", "Verdi"));
    leaveOnPhone();

    use("C");
    renameOnPhone("Carlo", "Verdi");
    EXPECT_EQ(holder("Carlo Verdi"), carl_);
    leaveOnPhone();
    EXPECT_EQ(notices(), joinedThen({bob_ + ":SYSTEM:Bob Bianchi ha lasciato la conversazione",
                                              carl_ + ":SYSTEM:Carlo Verdi ha lasciato la conversazione"}));
}

// Two members may carry one name, but only its holder's notices speak in it: carl, renamed through the
// application to the name bob holds, keeps his profile and leaves, without a notice.
TEST_F(MyTD_NoticeNameTest, AMemberCarryingANameAnotherHoldsLeavesWithoutANotice) {
    use("C");
    renameOnPhone("Bob", "Bianchi");
    EXPECT_EQ(cloud("users/" + carl_ + "/public/details/firstname"), "Bob");
    EXPECT_EQ(holder("Bob Bianchi"), bob_);
    leaveOnPhone();
    EXPECT_EQ(memberStatus("g", carl_), "LEFT");
    EXPECT_EQ(notices(), joinedThen({}));
}

// Two members who truly carry one name speak in its notices alike: dan signs up carrying the name bob holds,
// and eve the name carl took before her first log-in; each joins g and leaves it with the notices of both.
TEST_F(MyTD_NoticeNameTest, MembersWhoCarryTheirNameFromTheStartSpeakInItsNotices) {
    test::CloudPeer carl(world_, carl_);
    ASSERT_FALSE(renameHolding(carl, "Eva", "Neri")) << "carl takes eve's name before she comes";
    const std::string dan = startNamed("D", "dan@example.com", "Bob", "Bianchi");
    const std::string eve = startNamed("E", "eve@example.com", "Eva", "Neri");
    EXPECT_EQ(holder("Bob Bianchi"), bob_);
    EXPECT_EQ(holder("Eva Neri"), carl_);

    use("A");
    ASSERT_FALSE(run([&](auto done) { conversations().inviteUsers({dan, eve}, group_, done); }).error);
    for (const char* phone : {"D", "E"}) {
        use(phone);
        ASSERT_FALSE(run([&](auto done) { conversations().joinConversation("g", 1, true, done); }).error);
        leaveOnPhone();
    }
    EXPECT_EQ(notices(), joinedThen({dan + ":SYSTEM:Bob Bianchi partecipa alla conversazione",
                                     dan + ":SYSTEM:Bob Bianchi ha lasciato la conversazione",
                                     eve + ":SYSTEM:Eva Neri partecipa alla conversazione",
                                     eve + ":SYSTEM:Eva Neri ha lasciato la conversazione"}));
}

// The name a member starts with is recorded once, with the first write of its public part and as that part
// names it; a member whose public part exists borrows a name and speaks in no notice of it, whatever it writes.
TEST_F(MyTD_NoticeNameTest, OnlyTheNameAMemberStartsWithIsItsOriginalName) {
    test::CloudPeer bob(world_, bob_);
    test::CloudPeer dan(world_, "dan");
    struct Case {
        const char* what;
        std::function<platform::OptionalError()> write;
    };
    const std::vector<Case> refusedCases = {
        {"a borrower's original entry alone",
         [&] { return bob.write(Nodes::path("users_original_names/" + bob_), Nodes::nameKey("Ana Rossi")); }},
        {"a borrower's rename with an original entry",
         [&] { return createHolding(bob, "Ana", "Rossi", "Ana Rossi", false); }},
        {"a borrower's details removed, then written anew",
         [&] {
             const platform::OptionalError removed = bob.write(Nodes::path("users/" + bob_ + "/public/details"), nullptr);
             return removed ? removed : createHolding(bob, "Ana", "Rossi", "Ana Rossi", false);
         }},
        {"a newcomer's original entry without its public part",
         [&] { return dan.write(Nodes::path("users_original_names/dan"), Nodes::nameKey("Ana Rossi")); }},
        {"a newcomer's original entry of a name it does not carry",
         [&] { return createHolding(dan, "Dan", "Neri", "Ana Rossi", true); }},
        {"a newcomer's original entry for another member",
         [&] {
             return dan.write(Nodes::path(""), {{"users/dan/public/details/firstname", "Ana"},
                                                {"users/dan/public/details/lastname", "Rossi"},
                                                {"users_original_names/" + bob_, Nodes::nameKey("Ana Rossi")}}, true);
         }},
    };
    for (const Case& c : refusedCases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(refused(c.write()));
    }
    // Bob, renamed to Ana's name, still leaves in it without a notice.
    ASSERT_FALSE(rename(bob, "Ana", "Rossi"));
    EXPECT_TRUE(refused(leaveNotice(bob, "n1", "Ana Rossi")));

    // Dan starts carrying Ana's name: his original name speaks, once; a second entry is refused.
    ASSERT_FALSE(createHolding(dan, "Ana", "Rossi", "Ana Rossi", false));
    EXPECT_EQ(holder("Ana Rossi"), ana_);
    EXPECT_TRUE(refused(dan.write(Nodes::path("users_original_names/dan"), Nodes::nameKey("Dan Neri"))));
    setMember("g", "dan", "ACTIVE");
    EXPECT_FALSE(leaveNotice(dan, "n2", "Ana Rossi"));
    EXPECT_EQ(notices(), joinedThen({"dan:SYSTEM:Ana Rossi ha lasciato la conversazione"}));
}

// The application's rename and the claim of the new name are one commit: no member can claim the name in
// between. A rename to a name nobody holds goes only with its claim.
TEST_F(MyTD_NoticeNameTest, ARenameAndTheClaimOfItsNameAreOneWrite) {
    std::vector<platform::cloud::DatabaseCommit> commits;
    auto watching = world_.world().shared<platform::cloud::DatabaseServer>().observeCommits(
        Nodes::path(""), [&commits](const platform::cloud::DatabaseCommit& commit) { commits.push_back(commit); });
    ASSERT_TRUE(watching.ok());
    use("B");
    renameOnPhone("Roberto", "Neri");
    const auto renamed = std::find_if(commits.begin(), commits.end(), [&](const platform::cloud::DatabaseCommit& commit) {
        return std::any_of(commit.changes.begin(), commit.changes.end(),
                           [&](const auto& change) { return change.path.ends_with("/users/" + bob_ + "/public/details/firstname"); });
    });
    ASSERT_NE(renamed, commits.end());
    EXPECT_TRUE(std::any_of(renamed->changes.begin(), renamed->changes.end(), [&](const auto& change) {
        return change.path.ends_with("/users_names/" + Nodes::nameKey("Roberto Neri")) && change.after == bob_;
    })) << "the claim is in the rename's commit";

    // Through a raw client, the rename alone, as a second write would follow it, is refused.
    test::CloudPeer carl(world_, carl_);
    EXPECT_TRUE(refused(rename(carl, "Carla", "Neri")));
    EXPECT_EQ(holder("Carla Neri"), "");
    EXPECT_EQ(cloud("users/" + carl_ + "/public/details/firstname"), "Carl");
}

// Spaces at a name's ends, or two together, read on screen as the name without them: bob can neither claim
// Ana's name so spelled, nor record it as his first name, nor speak in a notice under it, even holding it from
// before; spelled so, a notice's words are refused alike.
TEST_F(MyTD_NoticeNameTest, ANameSpelledWithMoreSpacesIsNeitherHeldNorSpokenIn) {
    test::CloudPeer bob(world_, bob_);
    test::CloudPeer dan(world_, "dan");
    struct Case {
        const char* what;
        std::string first;
        std::string last;
        bool profileTakesIt;  // a notice's words the profile refuses whole
    };
    const std::vector<Case> cases = {
        {"a space before", " Ana", "Rossi", true},
        {"a space after", "Ana", "Rossi ", true},
        {"two spaces between", "Ana ", "Rossi", true},
        {"two spaces in the first name", "Ana  Maria", "Rossi", true},
        {"a notice's words behind two spaces", "Ana", "Rossi  ha lasciato la conversazione", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fullname = c.first + " " + c.last;
        EXPECT_TRUE(refused(renameHolding(bob, c.first, c.last)));
        EXPECT_TRUE(refused(createHolding(dan, c.first, c.last, fullname, false)));
        EXPECT_EQ(holder(fullname), "");
        if (!c.profileTakesIt) continue;
        // Held from before such claims were refused: the notice is still refused.
        setCloud("users_names/" + Nodes::nameKey(fullname), bob_);
        ASSERT_FALSE(rename(bob, c.first, c.last));
        EXPECT_TRUE(refused(leaveNotice(bob, "n1", fullname)));
        setCloud("users_names/" + Nodes::nameKey(fullname), nullptr);
    }
    EXPECT_EQ(notices(), joinedThen({}));
}

// The application saves and claims a name as it reads: the ends' spaces dropped, each run inside made one.
TEST_F(MyTD_NoticeNameTest, TheApplicationSavesAndHoldsANameAsItReads) {
    use("B");
    renameOnPhone("  Roberto  Maria ", " Bianchi  ");
    EXPECT_EQ(cloud("users/" + bob_ + "/public/details/firstname"), "Roberto Maria");
    EXPECT_EQ(cloud("users/" + bob_ + "/public/details/lastname"), "Bianchi");
    EXPECT_EQ(holder("Roberto Maria Bianchi"), bob_);
    leaveOnPhone();
    EXPECT_EQ(notices(), joinedThen({bob_ + ":SYSTEM:Roberto Maria Bianchi ha lasciato la conversazione"}));

    const std::string dan = registerOnPhone("D", "dan@example.com", "  Dan  ", "Neri ");
    EXPECT_EQ(cloud("users/" + dan + "/public/details/firstname"), "Dan");
    EXPECT_EQ(cloud("users/" + dan + "/public/details/lastname"), "Neri");
    EXPECT_EQ(holder("Dan Neri"), dan);
    EXPECT_EQ(cloud("users_original_names/" + dan), Nodes::nameKey("Dan Neri"));
}

// A name a notice opens with cannot hold a line break, nor a notice's own words: the notice would show a
// sentence of its own. Checked on the whole name, which the notice quotes.
TEST_F(MyTD_NoticeNameTest, ANameHoldsNoLineBreakNorANoticesWords) {
    test::CloudPeer bob(world_, bob_);
    struct Case {
        const char* what;
        std::string first;
        std::string last;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"a plain name", "Anna Maria", "De Luca", true},
        {"a notice's verb alone", "Ada", "Partecipa", true},
        {"a notice and a line break", "A", "Member ha lasciato la conversazione\nB", false},
        {"a line break", "Ada\nNeri", "Rossi", false},
        {"a carriage return", "Ada", "Rossi\r", false},
        {"a tab", "Ada\t", "Rossi", false},
        {"a line separator", "Ada", "Rossi\xE2\x80\xA8", false},
        {"a notice across the two names", "Ada ha lasciato", "la conversazione", false},
        {"a joining", "Ada", "Rossi partecipa alla conversazione", false},
        {"a joining of the video", "Ada partecipa alla diretta video", "Rossi", false},
        {"a making", "Ada", "Rossi ha creato la conversazione", false},
        // Characters that draw nothing or turn the text round: the name would read as another on screen.
        {"a notice behind a no-break space", "A", "Member\xC2\xA0" "ha lasciato la conversazione", false},
        {"a notice behind a zero-width space", "A", "Member\xE2\x80\x8B" "ha lasciato la conversazione", false},
        {"a notice behind a zero-width joiner", "A", "Member\xE2\x80\x8D ha lasciato la conversazione", false},
        {"a notice turned round", "A", "Member \xE2\x80\xAE" "enoizasrevnoc al otaicsal ah", false},
        {"a zero-width space in another's name", "A", "Mem\xE2\x80\x8B" "ber", false},
        {"a byte-order mark in another's name", "A\xEF\xBB\xBF", "Member", false},
        {"a soft hyphen", "A", "Mem\xC2\xAD" "ber", false},
        {"a word joiner", "A", "Member\xE2\x81\xA0", false},
        {"an ideographic space", "A\xE3\x80\x80", "Member", false},
        {"a thin space", "A\xE2\x80\x89", "Member", false},
        {"an isolate turning the text", "\xE2\x81\xA7" "A", "Member", false},
        {"a variation selector", "A", "Member\xEF\xB8\x8F", false},
        {"a tag character", "A", "Member\xF3\xA0\x80\x81", false},
        // Letters drawn as Latin ones among Latin letters spell another's name.
        {"a Cyrillic letter drawn as a Latin one", "\xD0\x90", "Member", false},
        {"a Greek letter drawn as a Latin one", "A", "M\xCE\xB5mber", false},
        // Letters of their own: another name, held and spoken in by its own member.
        {"letters with their accents", "Niccol\xC3\xB2", "Bra\xCC\x82" "ncu\xC8\x99" "i", true},
        {"a name in Cyrillic letters alone", "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB0", true},
        {"a name in Greek letters alone", "\xCE\x91\xCE\xBD\xCE\xBD\xCE\xB1", "\xCE\xA1\xCE\xBF\xCF\x83\xCE\xB9", true},
        {"a name in another script", "\xE5\xB1\xB1\xE7\x94\xB0", "\xE5\xA4\xAA\xE9\x83\x8E", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::OptionalError written = renameHolding(bob, c.first, c.last);
        EXPECT_EQ(!written, c.accepted) << (written ? written->text() : "");
        if (!c.accepted) {
            EXPECT_TRUE(refused(written));
        }
    }
}

// Members registered before names were held hold none: the start-up gives each its own, the one whose account
// came first when two carry it; a name no member may take now stays nobody's, and one held from before is let go.
TEST_F(MyTD_NoticeNameTest, TheStartUpHoldsTheNamesOfMembersFromBeforeNamesWereHeld) {
    setCloud("users_names/" + Nodes::nameKey("Bob Bianchi"), nullptr);
    setCloud("users_names/" + Nodes::nameKey("Carl Verdi"), nullptr);
    world_.advance(60 * 1000);
    test::CloudPeer dan(world_, "dan");  // an account made a minute after bob's
    // However far back dan's profile says it was made: a member writes that time.
    setCloud("users/" + bob_ + "/public/details/timestamp_creation", 2000);
    setCloud("users/dan/public/details", {{"userId", "dan"}, {"firstname", "Bob"}, {"lastname", "Bianchi"}, {"timestamp_creation", 1}});
    setCloud("users/eve/public/details", {{"userId", "eve"}, {"firstname", "Eve"}, {"lastname", "ha lasciato la conversazione"}});
    setCloud("users/fay/public/details", {{"userId", "fay"}, {"firstname", "Carl"}, {"lastname", "Verdi\xE2\x80\x8B"}});
    // Gus held a name that reads as Ana's before such names were refused.
    const std::string lookalike = "Ana Rossi\xE2\x80\x8B";
    setCloud("users/gus/public/details", {{"userId", "gus"}, {"firstname", "Ana"}, {"lastname", "Rossi\xE2\x80\x8B"}});
    setCloud("users_names/" + Nodes::nameKey(lookalike), "gus");
    // Hal held Ana's name behind a space before such names were refused.
    setCloud("users/hal/public/details", {{"userId", "hal"}, {"firstname", "Ana"}, {"lastname", "Rossi "}});
    setCloud("users_names/" + Nodes::nameKey("Ana Rossi "), "hal");

    EXPECT_EQ(MyTD_Users_NameBackfill::holdUnheldNames(world_.world()), "2 members' names held, 2 let go that no member may take now");
    EXPECT_EQ(holder("Bob Bianchi"), bob_) << "bob carried it before dan";
    EXPECT_EQ(holder("Carl Verdi"), carl_);
    EXPECT_EQ(holder("Eve ha lasciato la conversazione"), "");
    EXPECT_EQ(holder("Carl Verdi\xE2\x80\x8B"), "") << "a name that reads as another's";
    EXPECT_EQ(holder(lookalike), "");
    EXPECT_EQ(holder("Ana Rossi "), "");
    EXPECT_TRUE(refused(claim(dan, "Bob Bianchi")));
    EXPECT_EQ(MyTD_Users_NameBackfill::holdUnheldNames(world_.world()), "every member's name is held");
}

}  // namespace
}  // namespace tandivo
