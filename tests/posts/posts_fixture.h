#pragma once
// The posts folder's fixture: one signed-in Device of the data layer (DataLayerTest) with the two tables,
// an application restart on the same data folder, the member's roles, and media cache entries for the
// attachment and section picture fetches.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MyTD_Constants_DBManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Media.h"
#include "platform/foundation/bytes.h"
#include "platform/foundation/log.h"
#include "posts/MyTD_Posts_DBManager.h"
#include "posts/MyTD_Sections_DBManager.h"
#include "tests/core/data_layer_fixture.h"
#include "users/MyTD_Login_Manager.h"

namespace tandivo::test {

class PostsTest : public DataLayerTest {
protected:
    MyTD_Posts_DBManager& posts() { return *MyTandivo::dbManager().postsDBManager(); }
    MyTD_Sections_DBManager& sections() { return *MyTandivo::dbManager().sectionsDBManager(); }

    // The application ends and starts again on the same data folder; the member is still signed in.
    void restart() {
        scope_.reset();
        device_.reset();
        world_.dropDevice("phone");
        device_ = world_.devicePtr("phone");
        scope_.emplace(*device_);
        MyTandivo::configure();
        // The saved session signs the member in again as soon as the application asks who is signed in.
        EXPECT_EQ(MyTandivo::loginManager().getUserLoggedEmail(), "ana@example.com");
        world_.drain();
    }

    // The signed-in member ("ana@example.com") becomes an administrator or a sponsor, or neither.
    void setRoles(bool admin, bool sponsor) {
        const auto roleList = [](bool has) { return has ? "boss@example.com,ana@example.com" : "boss@example.com"; };
        auto& constants = *MyTandivo::dbManager().constantsDBManager();
        constants.insertUpdateConstant("ADMIN_EMAILS", {{"details", {{"constantId", "ADMIN_EMAILS"}, {"value", roleList(admin)}}}});
        constants.insertUpdateConstant("SPONSOR_EMAILS",
                                       {{"details", {{"constantId", "SPONSOR_EMAILS"}, {"value", roleList(sponsor)}}}});
    }

    // The media cache entry mediaId: both sides at address, holding bytes as valid when given, else
    // waiting for a download.
    void cache(const std::string& mediaId, const std::string& address, const std::optional<platform::Bytes>& bytes) {
        MyTD_Media entry;
        entry.mediaId = mediaId;
        entry.ownerId = userId_;
        entry.media_type = "IMAGE";
        entry.data_url = entry.thumbnail_url = address;
        if (bytes) {
            entry.data = entry.thumbnail_data = *bytes;
            entry.setDataValid();
            entry.setThumbnailValid();
        } else {
            entry.setDataNotValid();
            entry.setThumbnailNotValid();
        }
        mediaTable().insertUpdateMedia(entry);
    }

    // Stores a section of that type, specialization and display order, with two counters set.
    void storeSection(const std::string& sectionId, const std::string& type, const std::string& specialization,
                      int64_t sequence, const std::string& availability = "") {
        sections().insertUpdateSection(
            sectionId, {{"details",
                         {{"sectionId", sectionId}, {"section_type", type}, {"section_specialization", specialization},
                          {"title", "title of " + sectionId}, {"sequence", sequence},
                          {"availability_status", availability}}},
                        {"counters", {{"counter_post_created", 2}, {"counter_post_likes", 3}}}});
    }

    static std::vector<std::string> sectionIds(const std::vector<MyTD_Section>& listed) {
        std::vector<std::string> ids;
        for (const MyTD_Section& section : listed) ids.push_back(section.details.sectionId);
        return ids;
    }

    platform::LogCapture log_;
};

}  // namespace tandivo::test
