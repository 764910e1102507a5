// The section record: "description" read into desc, the colours and sequence, the counters that take 0,
// the mode table of server-timestamp placeholders, and the title as members of each role read it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MyTD_RecordMode.h"
#include "posts/MyTD_Section.h"
#include "tests/posts/posts_fixture.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

using nlohmann::json;

// Fills section records from dictionaries, writes them back and checks which keys are read, which
// values are reset and what each writing mode puts in the time fields. Most tests reuse one record
// over several calls, so a value left over from an earlier step would show. The title tests give
// the role and the specialization table as arguments first; a second fixture then lets the record
// take them from the signed-in member and the application.
class MyTD_SectionTest : public ::testing::Test {
protected:
    platform::LogCapture quiet_;
};

TEST_F(MyTD_SectionTest, DetailsTakeTheDescriptionKeyTheColoursAsTheyComeAndSequenceZero) {
    // A record nobody filled still writes its colour keys, with empty text.
    const json empty = MyTD_Section_Details{}.getDictionary(DATA_FOR_DATABASE);
    for (const char* colour : {"color_title_text", "color_title_back", "color_desc_text", "color_desc_back"}) {
        EXPECT_EQ(empty[colour], "") << colour;
    }
    // Counts the keys of the details dictionary, so adding or dropping one there has to be matched
    // here.
    EXPECT_EQ(empty.size(), 15u);

    MyTD_Section_Details details;
    // Both "description" and "desc" are given with different texts, which shows that only the
    // first is read. "TRASPARENT" is kept letter for letter, with no check that it is a colour.
    details.setFromDictionary({{"sectionId", "s1"}, {"description", "about"}, {"desc", "ignored"},
                               {"color_title_back", "TRASPARENT"}, {"sequence", 4}, {"timestamp_update", 70}});
    EXPECT_EQ(details.desc, "about");
    EXPECT_EQ(details.color_title_back, "TRASPARENT");
    EXPECT_EQ(details.color_desc_text, "") << "a colour the dictionary lacks is the screen's own";
    const json written = details.getDictionary(DATA_FOR_DATABASE);
    EXPECT_EQ(written["description"], "about");
    EXPECT_FALSE(written.contains("desc"));

    // The same object held sequence 4 and time 70, so the zeros have something to replace; a zero
    // treated as a missing value would leave them. The text "null" counts as no id and is read as
    // empty.
    details.setFromDictionary({{"sectionId", "null"}, {"sequence", 0}, {"timestamp_update", 0},
                               {"availability_status", "DISABLED"}});
    EXPECT_EQ(details.sectionId, "");
    EXPECT_EQ(details.sequence, 0);
    EXPECT_EQ(details.timestamp_update, 0);
    EXPECT_FALSE(details.isStatusAvailable());
}

TEST_F(MyTD_SectionTest, ACounterTakesZeroAndASectionMergesOnlyThePartsNamed) {
    MyTD_Section section;
    section.setFromDictionary({{"details", {{"sectionId", "s1"}, {"title", "News"}}},
                               {"counters", {{"counter_post_likes", 5}, {"counter_post_created", 2}}}});
    // The result tells whether the key belongs to a section's counters. Here 0 replaces the 5
    // stored above, and the unknown key that follows is turned down without touching the others.
    EXPECT_TRUE(section.counters.setSingleCounter("counter_post_likes", 0));
    EXPECT_EQ(section.counters.counter_post_likes, 0);
    EXPECT_FALSE(section.counters.setSingleCounter("counter_likes", 9)) << "a post's key";
    EXPECT_EQ(section.counters.counter_post_created, 2);

    // The dictionary has no "details", so the title stays. Its "counters" part starts from zero
    // before it is read: 30 seconds are taken, and the 2 created posts go back to 0.
    section.setFromDictionary({{"counters", {{"counter_livestreaming_seconds", 30}}}});
    EXPECT_EQ(section.details.title, "News");
    EXPECT_EQ(section.counters.counter_livestreaming_seconds, 30);
    EXPECT_EQ(section.counters.counter_post_created, 0) << "the part itself is reset";
}

TEST_F(MyTD_SectionTest, EveryTimeFollowsTheModeTable) {
    MyTD_Section section;
    // Three different times, so that a field written from the wrong source is noticed.
    section.setFromDictionary({{"details", {{"sectionId", "s1"}, {"timestamp_creation", 100}, {"timestamp_update", 200}}},
                               {"counters", {{"timestamp_update", 300}}}});
    const json placeholder = serverTimestampPlaceholder();
    struct Row {
        std::string_view mode;
        json creation, detailsUpdate, countersUpdate;
    };
    // The creation mode puts the placeholder in all three times. The update mode keeps the
    // creation time of 100 and puts it in both update times. The other two modes write 100, 200
    // and 300 as stored.
    for (const Row& row : {Row{DATA_FOR_SERVER_CREATION, placeholder, placeholder, placeholder},
                           Row{DATA_FOR_SERVER_UPDATE, 100, placeholder, placeholder},
                           Row{DATA_FOR_DATABASE, 100, 200, 300},
                           Row{DATA_FOR_SERVER_USER_WRITING, 100, 200, 300}}) {
        // One section serves all rows, so writing must leave the record unchanged; a placeholder
        // kept from the first mode would spoil the later rows.
        const json written = section.getDictionary(row.mode);
        EXPECT_EQ(written["details"]["timestamp_creation"], row.creation) << row.mode;
        EXPECT_EQ(written["details"]["timestamp_update"], row.detailsUpdate) << row.mode;
        EXPECT_EQ(written["counters"]["timestamp_update"], row.countersUpdate) << row.mode;
    }
}

// The name goes before the title for a member with a role in every case, and for one without a
// role only when the table has more than one id and the section's specialization is not the
// general one. With CARDIO and NEURO in the table, a CARDIO section reads "Name > News", but with
// CARDIO alone it reads "News".
TEST_F(MyTD_SectionTest, TheTitleShowsTheSpecializationByRoleAndTableSize) {
    struct Case {
        const char* what;
        bool hasRole;
        const char* specialization;
        std::vector<std::string> ids;
        const char* title;
    };
    const std::vector<std::string> one{"CARDIO"};
    const std::vector<std::string> two{"CARDIO", "NEURO"};
    const Case cases[] = {
        {"no role, one id, a specialization", false, "CARDIO", one, "News"},
        {"no role, one id, general", false, "ALL", one, "News"},
        {"no role, two ids, a specialization", false, "CARDIO", two, "Name > News"},
        {"no role, two ids, general", false, "ALL", two, "News"},
        {"role, one id, a specialization", true, "CARDIO", one, "Name > News"},
        {"role, one id, general", true, "ALL", one, "Name > News"},
        {"role, two ids, general", true, "ALL", two, "Name > News"},
        {"no role, no ids", false, "CARDIO", {}, "News"},
    };
    for (const Case& c : cases) {
        MyTD_Section_Details details;
        details.title = "News";
        details.section_specialization = c.specialization;
        // "ALL" is passed as the id of the general specialization and "Name" as the text shown
        // before the title.
        EXPECT_EQ(details.getTitleWithSpecialization(c.hasRole, "ALL", c.ids, "Name"), c.title) << c.what;
    }
}

// Needs the posts fixture because the call without arguments takes the roles and the table from
// the running application.
class MyTD_SectionTitleTest : public test::PostsTest {};

TEST_F(MyTD_SectionTitleTest, TheLoggedMembersRoleDecidesOverTheApplicationsTable) {
    // The application's table holds one specialization, "GENERIC_ID" named "Tutte".
    struct Case {
        const char* what;
        bool admin;
        bool sponsor;
        const char* specialization;
        const char* title;
    };
    // With a single specialization in the table, a plain member sees the bare title in both rows.
    // For the roles, GENERIC_ID is shown by its name and "ALL" as itself, while an id the table
    // lacks gives an empty name and leaves " > News".
    const Case cases[] = {
        {"member, a specialization", false, false, "GENERIC_ID", "News"},
        {"member, general", false, false, "ALL", "News"},
        {"administrator, a specialization", true, false, "GENERIC_ID", "Tutte > News"},
        {"administrator, general", true, false, "ALL", "ALL > News"},
        {"sponsor, general", false, true, "ALL", "ALL > News"},
        {"sponsor, unknown specialization", false, true, "GONE", " > News"},
    };
    for (const Case& c : cases) {
        // The roles are set before the title is asked for, because the call reads them from the
        // signed-in member.
        setRoles(c.admin, c.sponsor);
        MyTD_Section_Details details;
        details.title = "News";
        details.section_specialization = c.specialization;
        EXPECT_EQ(details.getTitleWithSpecialization(), c.title) << c.what;
    }
}

}  // namespace
}  // namespace tandivo
