// The sections domain's answers from the local store: the lists by type, specialization and role, the
// sections page layout, and the section picture's media entry kept in step by the saves.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MyTD_Media_Manager.h"
#include "posts/MyTD_Sections_Manager.h"
#include "tests/posts/posts_fixture.h"
#include "users/MyTD_User_Logged_Manager.h"

namespace tandivo {
namespace {

using Ids = std::vector<std::string>;

class MyTD_Sections_ManagerTest : public test::PostsTest {
protected:
    MyTD_Sections_Manager& manager() { return *data().sectionsManager(); }

    // The signed-in member's stored public record, with that specialization.
    void setSpecialization(const std::string& specialization) {
        MyTD_User_Public_Details details;
        details.userId = userId_;
        details.email = "ana@example.com";
        details.specialization = specialization;
        data().userLoggedManager()->saveUserPublicDetails(details);
    }

    void setConstant(const std::string& constantId, const std::string& value) {
        MyTandivo::dbManager().constantsDBManager()->insertUpdateConstant(
            constantId, {{"details", {{"constantId", constantId}, {"value", value}}}});
    }

    // The one specialization of the shipped table is GENERIC_ID.
    void storeEveryKind() {
        storeSection("a2", SECTION_TYPE_ADMIN, "GENERIC_ID", 2);
        storeSection("a1", SECTION_TYPE_ADMIN, "ALL", 1);
        storeSection("n1", SECTION_TYPE_NORMAL, "GENERIC_ID", 1);
        storeSection("nAll", SECTION_TYPE_NORMAL, "ALL", 1);
        storeSection("nOther", SECTION_TYPE_NORMAL, "CARDIO", 1);
        storeSection("nHidden", SECTION_TYPE_NORMAL, "GENERIC_ID", 0, "DISABLED");
        storeSection("sAll", SECTION_TYPE_SPONSOR, "ALL", 1);
        storeSection("s1", SECTION_TYPE_SPONSOR, "GENERIC_ID", 9);
        storeSection("sOther", SECTION_TYPE_SPONSOR, "CARDIO", 1);
    }
};

TEST_F(MyTD_Sections_ManagerTest, ListsFollowTypeSpecializationAndRole) {
    storeEveryKind();

    // No stored record of the member: only what does not depend on the specialization remains.
    EXPECT_EQ(sectionIds(manager().getAllSectionsTypeNormal()), Ids{});
    EXPECT_EQ(sectionIds(manager().getAllSectionsTypeSponsor()), Ids{"sAll"});
    EXPECT_EQ(sectionIds(manager().getAllSectionsTypeAdmin()), (Ids{"a1", "a2"}));

    setSpecialization("GENERIC_ID");
    struct Case {
        bool admin;
        bool sponsor;
        Ids writeOn;
    };
    const Case cases[] = {
        {true, true, {"a1", "a2", "n1"}},
        {true, false, {"a1", "a2", "n1"}},
        {false, true, {"s1", "sAll"}},
        {false, false, {"n1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "admin " << c.admin << " sponsor " << c.sponsor);
        setRoles(c.admin, c.sponsor);
        EXPECT_EQ(sectionIds(manager().getAllSectionsToWriteOn()), c.writeOn);
    }
    EXPECT_EQ(sectionIds(manager().getAllSectionsTypeNormal()), Ids{"n1"});
    EXPECT_EQ(sectionIds(manager().getAllSectionsTypeSponsor()), (Ids{"s1", "sAll"}));
    // Normal sections of every specialization of the table, then the administrator ones; no sponsor
    // section and no normal section of "ALL".
    EXPECT_EQ(sectionIds(manager().getAllSectionsForNewsPage()), (Ids{"n1", "a1", "a2"}));
    EXPECT_EQ(sectionIds(manager().getAllSectionsTypeNormalWithSpecialization("CARDIO")), Ids{"nOther"});
}

TEST_F(MyTD_Sections_ManagerTest, APlainMemberWritesInTheOwnSpecializationThenTheOthersIgnoringLetterCase) {
    for (const char* specialization : {"C", "A", "b"}) {
        storeSection(std::string("n") + specialization, SECTION_TYPE_NORMAL, specialization, 1);
    }
    struct Case {
        const char* own;
        Ids writeOn;
    };
    const Case cases[] = {
        {"b", {"nb", "nA", "nC"}},
        // Byte order would put "C" before "b".
        {"A", {"nA", "nb", "nC"}},
        // A specialization the table does not hold: every specialization in order.
        {"Z", {"nA", "nb", "nC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own);
        EXPECT_EQ(sectionIds(manager().getAllSectionsToWriteOn(false, false, c.own, {"C", "A", "b"})), c.writeOn);
    }
}

TEST_F(MyTD_Sections_ManagerTest, TheLayoutIsTheStoredConstantEvenEmptyElseTheFirst) {
    EXPECT_EQ(manager().getSectionVisualizationMode(), "VISUALIZATION_MODE_1");
    setConstant(SECTION_VISUALIZATION_MODE, "");
    EXPECT_EQ(manager().getSectionVisualizationMode(), "");
    setConstant(SECTION_VISUALIZATION_MODE, "VISUALIZATION_MODE_2");
    EXPECT_EQ(manager().getSectionVisualizationMode(), "VISUALIZATION_MODE_2");
}

TEST_F(MyTD_Sections_ManagerTest, SavesKeepThePicturesMediaEntryInStepWithoutDownloading) {
    const std::string mediaId = MyTD_Media_Manager::getSection_MediaId("s1");
    MyTD_Section_Details details;
    details.sectionId = "s1";
    details.image_url = "https://pictures/s1.png";
    details.thumbnail_url = "https://pictures/s1_small.png";
    details.timestamp_update = 1234;

    // No entry yet: a new picture entry, both sides waiting for a download.
    manager().saveSectionDetails(details);
    auto entry = mediaTable().getMediaById(mediaId);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->media_type, "IMAGE");
    EXPECT_EQ(entry->data_url, details.image_url);
    EXPECT_EQ(entry->thumbnail_url, details.thumbnail_url);
    EXPECT_EQ(entry->timestamp_update, 1234);
    EXPECT_FALSE(entry->isDataValid());
    EXPECT_FALSE(entry->isThumbnailValid());
    world_.drain();
    EXPECT_FALSE(mediaTable().getMediaById(mediaId)->data) << "nothing is downloaded";

    // Cached pictures: the same addresses keep them; a new thumbnail address marks only the thumbnail.
    cache(mediaId, "https://pictures/s1.png", platform::Bytes{1, 2, 3});
    details.thumbnail_url = "https://pictures/s1.png";
    MyTD_Section section;
    section.details = details;
    manager().saveSection(section);
    entry = mediaTable().getMediaById(mediaId);
    EXPECT_TRUE(entry->isDataValid());
    EXPECT_TRUE(entry->isThumbnailValid());

    details.thumbnail_url = "https://pictures/s1_new_small.png";
    manager().saveSectionDetails(details);
    entry = mediaTable().getMediaById(mediaId);
    EXPECT_TRUE(entry->isDataValid());
    EXPECT_FALSE(entry->isThumbnailValid());
    EXPECT_EQ(entry->thumbnail_url, "https://pictures/s1_new_small.png");

    // Counters never touch the picture.
    manager().saveSectionCounters(MyTD_Section_Counters{}, "s1");
    EXPECT_EQ(mediaTable().getMediaById(mediaId), entry);
}

}  // namespace
}  // namespace tandivo
