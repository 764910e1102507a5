// The public users table: rows per member and logged user, part writes, the local keyword search and the
// lists.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/DB_Users_Public.h"
#include "tests/users/users_tables_fixture.h"

namespace tandivo::test {
namespace {

using nlohmann::json;

// Keeps the order of the answer, so a comparison checks the sorting as well as the members. The
// name comes from the rebuilt record and has its original capitals, unlike the lower-cased search
// column.
std::vector<std::string> lastnames(const std::vector<MyTD_User_Public>& users) {
    std::vector<std::string> names;
    for (const auto& user : users) names.push_back(user.details.lastname);
    return names;
}

class PublicUsersTable : public UsersTablesTest {
protected:
    // Takes the dictionary by value, so the id can be added without changing the caller's copy.
    // The id also replaces any userId already in it; a test of missing ids has to call the table
    // directly.
    void storeMember(const std::string& userId, json details) {
        details["userId"] = userId;
        publicTable().insertUpdateUserPublicDetails(userId, details);
    }
};

TEST_F(PublicUsersTable, RowsBelongToTheLoggedUserTheyWereStoredFor) {
    logIn("bob");
    storeMember("u1", {{"lastname", "Rossi"}});
    EXPECT_TRUE(publicTable().getUserPublicById("u1"));
    logIn("ana");
    EXPECT_FALSE(publicTable().getUserPublicById("u1")) << "stored for another logged user";
    // The same member id under a second logged user adds a row instead of replacing bob's: Bianchi
    // for ana, Rossi for bob, two rows in all.
    storeMember("u1", {{"lastname", "Bianchi"}});
    EXPECT_EQ(publicTable().getUserPublicById("u1")->details.lastname, "Bianchi");
    logIn("bob");
    EXPECT_EQ(publicTable().getUserPublicById("u1")->details.lastname, "Rossi");
    EXPECT_EQ(allRows(DB_Users_Public::kEntityName).size(), 2u);
}

TEST_F(PublicUsersTable, NobodyLoggedInReadsNothingAndWritesNothing) {
    // Stored while ana is still logged in, so the empty answers below come from the missing logged
    // user and not from an empty table.
    storeMember("u1", {{"lastname", "Rossi"}});
    logIn(std::nullopt);
    EXPECT_FALSE(publicTable().getDBUserById("u1"));
    EXPECT_FALSE(publicTable().getUserPublicById("u1"));
    EXPECT_TRUE(publicTable().getUserSearchWithKeyword("ross").empty());
    EXPECT_TRUE(publicTable().getAllUsersOnDBExceptMyUser().empty());
    EXPECT_TRUE(publicTable().getAllUsersWithStatus("").empty());

    // Uses a new id on purpose: a row written for u2 would raise the count below from 1 to 2.
    const auto status = publicTable().insertUpdateUserPublicStatus("u2", {{"last_online_timestamp", 5}});
    EXPECT_EQ(status.last_online_timestamp, 5) << "the merged part is still answered";
    EXPECT_EQ(allRows(DB_Users_Public::kEntityName).size(), 1u) << "no row without an owner";
}

TEST_F(PublicUsersTable, APartWrittenForAMemberWithoutRowMakesTheRow) {
    const auto status = publicTable().insertUpdateUserPublicStatus("u1", {{"last_online_timestamp", 1234}});
    EXPECT_EQ(status.last_online_timestamp, 1234);
    const auto counters = publicTable().insertUpdateUserPublicCounters("u2", {{"counter_post_likes", 3}});
    EXPECT_EQ(counters.counter_post_likes, 3);

    const auto first = publicTable().getUserPublicById("u1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status.last_online_timestamp, 1234);
    // A status write leaves the details at their defaults, so even the member's id is not filled
    // in there.
    EXPECT_EQ(first->details, MyTD_User_Public_Details{});
    EXPECT_EQ(first->counters, MyTD_User_Public_Counters{});
    const auto second = publicTable().getUserPublicById("u2");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->counters.counter_post_likes, 3);
    EXPECT_EQ(second->status, MyTD_User_Public_Status{});
    // This test never calls logIn, so the owner is the user the fixture starts with.
    EXPECT_EQ(publicTable().getDBUserById("u2")->text(DB_Users_Public::ownerId), "ana");
}

TEST_F(PublicUsersTable, PartWritesKeepTheOtherParts) {
    publicTable().insertUpdateUserPublic("u1", {{"details", {{"userId", "u1"}, {"lastname", "Rossi"}}},
                                                {"status", {{"last_online_timestamp", 10}}},
                                                {"counters", {{"counter_post_created", 2}}}});
    // Names only the details, so the status 10 and the counter 2 of the first write must survive
    // it.
    publicTable().insertUpdateUserPublic("u1", {{"details", {{"userId", "u1"}, {"lastname", "Verdi"}}}});
    publicTable().insertUpdateUserPublicStatus("u1", {{"last_online_timestamp", 20}});
    auto stored = publicTable().getUserPublicById("u1");
    ASSERT_TRUE(stored);
    // Each value comes from a different write: Verdi from the second, 20 from the third, 2 from
    // the first.
    EXPECT_EQ(stored->details.lastname, "Verdi");
    EXPECT_EQ(stored->status.last_online_timestamp, 20);
    EXPECT_EQ(stored->counters.counter_post_created, 2);

    // A part write resets the part first: what the dictionary leaves out goes back to its default.
    const auto details = publicTable().insertUpdateUserPublicDetails("u1", {{"userId", "u1"}, {"city", "Roma"}});
    // Verdi was stored just before, so an empty name shows that the part was reset and not merged.
    EXPECT_EQ(details.lastname, "");
    EXPECT_EQ(details.city, "Roma");

    // The record forms store the given record as it is.
    MyTD_User_Public_Counters counters;
    // Only the likes are set. The stored counter_post_created of 2 must therefore give way to the
    // default of this record, which the comparison of the whole part checks.
    counters.counter_post_likes = 7;
    // The record form takes the record first and the member's id second, the reverse of the
    // dictionary form.
    publicTable().insertUpdateUserPublicCounters(counters, "u1");
    EXPECT_EQ(publicTable().getUserPublicById("u1")->counters, counters);
    EXPECT_EQ(allRows(DB_Users_Public::kEntityName).size(), 1u) << "one row per member and logged user";
}

TEST_F(PublicUsersTable, DetailsWithoutUserIdTakeTheMembersId) {
    // Covers a missing userId and the text "NULL", which counts as missing too. Both the returned
    // record and the stored one must carry the id given as the argument.
    for (const json& details : {json{{"lastname", "Rossi"}}, json{{"userId", "NULL"}, {"lastname", "Rossi"}}}) {
        EXPECT_EQ(publicTable().insertUpdateUserPublicDetails("u1", details).userId, "u1") << details;
        EXPECT_EQ(publicTable().getUserPublicById("u1")->details.userId, "u1") << details;
    }
    // The writer of the whole record fills in the id even when the dictionary has no details,
    // whereas the status writer leaves the details at their defaults.
    EXPECT_EQ(publicTable().insertUpdateUserPublic("u2", {{"status", {{"last_online_timestamp", 1}}}}).details.userId,
              "u2");
}

TEST_F(PublicUsersTable, SearchColumnsAreLowerCasedButKeepTheirBlanks) {
    storeMember("u1", {{"firstname", "  ÉLODIE "}, {"lastname", "De ROSSI"}, {"city", "Milano"},
                       {"affiliation", "UNI"}, {"specialization", "GENERIC_ID"}});
    const auto row = publicTable().getDBUserById("u1");
    ASSERT_TRUE(row);
    // The accented capital is lowered too, so the folding goes beyond ASCII, and the two leading
    // blanks and the trailing one stay.
    EXPECT_EQ(row->text(DB_Users_Public::firstname), "  élodie ");
    EXPECT_EQ(row->text(DB_Users_Public::lastname), "de rossi");
    EXPECT_EQ(row->text(DB_Users_Public::city), "milano");
    EXPECT_EQ(row->text(DB_Users_Public::affiliation), "uni");
    EXPECT_EQ(row->text(DB_Users_Public::specialization), "generic_id");
    EXPECT_FALSE(row->text(DB_Users_Public::status)) << "no writer fills the status column";
}

TEST_F(PublicUsersTable, KeywordSearchOverSeveralOwnersIgnoresCaseAndKeepsAccents) {
    logIn("bob");
    // Has the same name as ana's u1, so a search that ignored the owner would list Rossi twice.
    storeMember("b1", {{"firstname", "Élodie"}, {"lastname", "Rossi"}});
    logIn("ana");
    storeMember("ana", {{"firstname", "Ana"}, {"lastname", "Rossetti"}});
    storeMember("u1", {{"firstname", "Élodie"}, {"lastname", "Rossi"}, {"city", "Rossano"}});
    storeMember("u2", {{"firstname", "Luca"}, {"lastname", "Bianchi"}, {"city", "Roma"},
                       {"specialization", "GENERIC_ID"}, {"availability_status", "DISABLED"}});
    // Only the affiliation holds "Rossi", so Verdi would turn up under "ROSS" if that column were
    // searched.
    storeMember("u3", {{"firstname", "Marta"}, {"lastname", "Verdi"}, {"affiliation", "Rossi Institute"}});

    struct Case {
        const char* keyword;
        std::vector<std::string> lastnames;
    };
    // Expected names stand in the answer's order, last name from Z to A: Rossi comes before
    // Rossetti because "i" is greater than "e" at the fifth letter. An empty keyword lists every
    // member stored for the logged user.
    const Case cases[] = {
        {"ROSS", {"Rossi", "Rossetti"}},  // last and city both match u1: listed once; the logged user too
        {"élo", {"Rossi"}},
        {"ÉLO", {"Rossi"}},
        {"elodie", {}},                   // an accent makes another letter
        {"generic", {"Bianchi"}},         // the specialization id, and unavailable members are kept
        {"tutte", {}},                    // not the specialization's display name
        {"institute", {}},                // affiliation is not searched
        {"rom", {"Bianchi"}},
        {"", {"Verdi", "Rossi", "Rossetti", "Bianchi"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lastnames(publicTable().getUserSearchWithKeyword(c.keyword)), c.lastnames)
            << "keyword \"" << c.keyword << '"';
    }
}

TEST_F(PublicUsersTable, ListsAreSortedByLastNameFromZToA) {
    // Stored in neither rising nor falling order, so the expected order cannot come from the order
    // of insertion.
    storeMember("a", {{"lastname", "A"}});
    storeMember("c", {{"lastname", "C"}});
    storeMember("b", {{"lastname", "B"}});
    storeMember("lower", {{"lastname", "a"}});
    // The codes are a 97, C 67, B 66 and A 65. Sorting by the lower-cased column would put "a"
    // next to "A" at the end, so the order has to come from the name as it was written.
    EXPECT_EQ(lastnames(publicTable().getUserSearchWithKeyword("")), (std::vector<std::string>{"a", "C", "B", "A"}))
        << "character codes: lower case after upper case";
    EXPECT_EQ(lastnames(publicTable().getAllUsersOnDBExceptMyUser()),
              (std::vector<std::string>{"a", "C", "B", "A"}));
}

TEST_F(PublicUsersTable, AllUsersLeaveOutTheLoggedUserAndDisabledMembers) {
    storeMember("ana", {{"lastname", "Me"}});
    storeMember("u1", {{"lastname", "Hidden"}, {"availability_status", "DISABLED"}});
    // Only the exact text "DISABLED" hides a member; the lower-case spelling does not.
    storeMember("u2", {{"lastname", "Shown"}, {"availability_status", "disabled"}});
    storeMember("u3", {{"lastname", "Also shown"}});
    logIn("bob");
    storeMember("u4", {{"lastname", "Of another owner"}});
    logIn("ana");
    EXPECT_EQ(lastnames(publicTable().getAllUsersOnDBExceptMyUser()),
              (std::vector<std::string>{"Shown", "Also shown"}));
}

TEST_F(PublicUsersTable, MembersByStatusReadTheStatusColumn) {
    storeMember("u1", {{"lastname", "One"}});
    storeMember("u2", {{"lastname", "Two"}, {"availability_status", "DISABLED"}});
    EXPECT_TRUE(publicTable().getAllUsersWithStatus("ONLINE").empty()) << "nothing fills the column";
    {
        // No writer fills this column, so the rows are changed directly, with the lock held over
        // both the changes and the save. The block releases it before the next query.
        std::lock_guard lock(db().dbSynchObject());
        for (const char* userId : {"u1", "u2"}) {
            ASSERT_FALSE(publicTable().getDBUserById(userId)->set(DB_Users_Public::status, "ONLINE"));
        }
        coreData().saveWithCompletion([] {});
    }
    // Both rows now have the status, but u2 is left out because its details say DISABLED.
    EXPECT_EQ(lastnames(publicTable().getAllUsersWithStatus("ONLINE")), std::vector<std::string>{"One"});
}

TEST_F(PublicUsersTable, ColumnsThatDoNotParseRebuildAsResetParts) {
    storeMember("u1", {{"lastname", "Rossi"}});
    {
        std::lock_guard lock(db().dbSynchObject());
        // Written past the table's own writers, which would store well-formed JSON.
        ASSERT_FALSE(publicTable().getDBUserById("u1")->set(DB_Users_Public::json_details, "{broken"));
        coreData().saveWithCompletion([] {});
    }
    const auto stored = publicTable().getUserPublicById("u1");
    ASSERT_TRUE(stored);
    // Compares the whole record: the reset details do not even take the member's id back from the
    // row.
    EXPECT_EQ(*stored, MyTD_User_Public{});
}

}  // namespace
}  // namespace tandivo::test
