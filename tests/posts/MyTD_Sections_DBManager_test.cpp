// The sections table: sections shared by every member, merged whole or by part, listed by type and exact
// specialization in sequence order with hidden ones left out, and writes that name no section.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/DB_Sections.h"
#include "core/MyTD_CoreDataManager.h"
#include "tests/posts/posts_fixture.h"

namespace tandivo {
namespace {

using nlohmann::json;
using Ids = std::vector<std::string>;

// Stores sections in the local table, then lists them, merges parts into them and reads them back
// by id. The tests go through the sections manager, except where one edits a row directly, under
// the store lock, to imitate an older row. Rows are found by section id alone, so what one member
// stored is what the next one reads.
class MyTD_Sections_DBManagerTest : public test::PostsTest {
protected:
    // A failed count becomes -1, which no expected number of rows can match.
    int64_t rowCount() {
        return MyTandivo::coreDataManager().countEntitiesOfType(DB_Sections::kEntityName, std::nullopt).value_or(-1);
    }
};

TEST_F(MyTD_Sections_DBManagerTest, ListsByTypeAndExactSpecializationInSequenceOrder) {
    // Stored out of order on purpose. n2 goes in before n1, and nb before na with the same
    // sequence of 3, yet the list gives n1, n2, na, nb. The hidden section has sequence 0, so it
    // would come first if it slipped in.
    storeSection("n2", "SECTION_TYPE_NORMAL", "CARDIO", 2);
    storeSection("n1", "SECTION_TYPE_NORMAL", "CARDIO", 1);
    storeSection("nb", "SECTION_TYPE_NORMAL", "ALL", 3);
    storeSection("na", "SECTION_TYPE_NORMAL", "NEURO", 3);
    storeSection("hidden", "SECTION_TYPE_NORMAL", "CARDIO", 0, "DISABLED");
    storeSection("s1", "SECTION_TYPE_SPONSOR", "ALL", 1);
    storeSection("a1", "SECTION_TYPE_ADMIN", "", 5);

    struct Case {
        const char* type;
        std::optional<std::string> specialization;
        Ids listed;
    };
    // The match is exact. "ALL" finds just the section stored with that value and does not stand
    // for every specialization, and a type or specialization in another letter case finds nothing.
    const Case cases[] = {
        {"SECTION_TYPE_NORMAL", std::nullopt, {"n1", "n2", "na", "nb"}},
        {"SECTION_TYPE_NORMAL", "CARDIO", {"n1", "n2"}},
        {"SECTION_TYPE_NORMAL", "ALL", {"nb"}},
        {"SECTION_TYPE_NORMAL", "cardio", {}},
        {"SECTION_TYPE_SPONSOR", "ALL", {"s1"}},
        {"SECTION_TYPE_ADMIN", std::nullopt, {"a1"}},
        {"section_type_admin", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // Without a specialization the shorter overload is called, which lists the type whatever
        // the specialization.
        const auto listed = c.specialization ? sections().getAllSectionsOfType(c.type, *c.specialization)
                                             : sections().getAllSectionsOfType(c.type);
        EXPECT_EQ(sectionIds(listed), c.listed) << c.type << " " << c.specialization.value_or("<any>");
    }
    const auto hidden = sections().getSectionById("hidden");
    ASSERT_TRUE(hidden) << "a hidden section is still found by id";
    EXPECT_FALSE(hidden->details.isStatusAvailable());
}

// The lists go by the type and specialization columns: a row stored before they were (nothing there) is
// listed by its details and has them from then on, and a section whose details change type changes list.
TEST_F(MyTD_Sections_DBManagerTest, RowsStoredBeforeTheListColumnsAndChangedTypesAreListedByTheirDetails) {
    storeSection("older", "SECTION_TYPE_NORMAL", "CARDIO", 1);
    storeSection("moved", "SECTION_TYPE_NORMAL", "CARDIO", 2);
    {
        // The row is changed directly, so the store lock is held until the change is saved. The
        // inner block releases it before the manager is used again.
        std::lock_guard lock(MyTandivo::coreDataManager().storeLock());
        auto row = sections().getDBSectionById("older");
        ASSERT_TRUE(row);
        for (const char* column : {DB_Sections::section_type, DB_Sections::section_specialization}) {
            // Empties only the two list columns. The details stay in the row, and they are what
            // the columns can be filled from again.
            ASSERT_FALSE(row->set(column, platform::store::Value()));
        }
        MyTandivo::coreDataManager().saveForced();
    }
    // Changes both values the lists go by, so "moved" must leave the normal CARDIO list and appear
    // in the sponsor one.
    sections().insertUpdateSectionDetails("moved", {{"section_type", "SECTION_TYPE_SPONSOR"}, {"section_specialization", "ALL"}});

    EXPECT_EQ(sectionIds(sections().getAllSectionsOfType("SECTION_TYPE_NORMAL", "CARDIO")), Ids{"older"});
    EXPECT_EQ(sectionIds(sections().getAllSectionsOfType("SECTION_TYPE_SPONSOR", "ALL")), Ids{"moved"});
    // Read after the lists, by which time the older row has its columns back from its details.
    EXPECT_EQ(sections().getDBSectionById("older")->text(DB_Sections::section_type), "SECTION_TYPE_NORMAL");
    EXPECT_EQ(sections().getDBSectionById("older")->text(DB_Sections::section_specialization), "CARDIO");
}

TEST_F(MyTD_Sections_DBManagerTest, PartsMergeIntoTheRowOfTheGivenIdAndEveryMemberSharesIt) {
    storeSection("s1", "SECTION_TYPE_NORMAL", "ALL", 1);
    // The given part replaces the stored counters, while the details of the same row stay as they
    // were.
    const MyTD_Section_Counters counters = sections().insertUpdateSectionCounters("s1", {{"counter_post_likes", 0}});
    EXPECT_EQ(counters.counter_post_likes, 0);
    EXPECT_EQ(counters.counter_post_created, 0) << "a key the dictionary lacks is back to 0";
    EXPECT_EQ(sections().getSectionById("s1")->details.title, "title of s1");

    const MyTD_Section_Details details = sections().insertUpdateSectionDetails("s1", {{"title", "renamed"}});
    EXPECT_EQ(details.sectionId, "s1") << "a details dictionary without its id keeps the row's";
    EXPECT_EQ(sections().getSectionById("s1")->details.title, "renamed");

    MyTD_Section_Counters more;
    more.counter_messages_sent = 8;
    // No row has the id s2 yet, so saving counters creates one, and its details take the id passed
    // here.
    sections().insertUpdateSectionCounters(more, "s2");
    EXPECT_EQ(sections().getSectionById("s2")->details.sectionId, "s2");
    EXPECT_EQ(sections().getSectionById("s2")->counters.counter_messages_sent, 8);

    MyTD_Section whole = *sections().getSectionById("s1");
    whole.details.desc = "about";
    // The whole section comes back equal to what was given, the new description included.
    EXPECT_EQ(sections().insertUpdateSection(whole), whole);

    // Neither text counts as an id. The first call also carries s9 in its details, which must not
    // be used in place of the missing id.
    for (const std::string id : {"", "null"}) {
        sections().insertUpdateSection(id, {{"details", {{"sectionId", "s9"}}}});
        sections().insertUpdateSectionCounters(id, {{"counter_post_likes", 1}});
    }
    sections().save(MyTD_Section{});
    // Just s1 and s2: the writes without an id, and the section with default values, added no row.
    EXPECT_EQ(rowCount(), 2);

    // Another member is signed in now, and the section stored earlier must read back the same.
    signUp("bruno@example.com");
    EXPECT_EQ(sections().getSectionById("s1"), whole) << "sections are the Device's, not a member's";
}

}  // namespace
}  // namespace tandivo
