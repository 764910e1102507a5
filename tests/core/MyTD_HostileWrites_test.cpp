// Writes a hostile member makes past the application, through its own raw clients (CloudPeer), that the
// cloud alone must refuse while the application's own write of the same place goes: notices without their
// text, posts in no section, files whose content is not their declared type, identity tokens that outlive
// the password reset that took the account back, and push subscriptions that outlive leaving.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/MyTD_CloudRules.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/errors.h"
#include "platform/cloud/push/client.h"
#include "platform/cloud/push/server.h"
#include "platform/cloud/storage/server.h"
#include "platform/foundation/log.h"
#include "platform/net/url_request.h"
#include "tests/core/application_nodes.h"
#include "tests/core/rule_roles_scene.h"
#include "tests/support/cloud_peer.h"
#include "tests/support/error_code.h"
#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

using nlohmann::json;
using Nodes = ApplicationNodes;

// A notice is a sentence about its sender: without its text it says nothing, and no notice goes without it.
TEST(MyTD_HostileWritesTest, ANoticeWithoutItsTextIsRefused) {
    RuleRolesScene scene(MyTD_CloudRules::rulesFolder());
    ASSERT_FALSE(scene.loadError());
    const std::string at = Nodes::path("conversations/group/messages/n1");
    for (const bool withText : {true, false}) {
        SCOPED_TRACE(withText ? "the application's notice" : "the notice without its text");
        scene.setTree("active", false);
        json notice = Nodes::systemMessage("n1", "group", "active", "strloc_mytd_Message_System_Left");
        if (!withText) notice["details"].erase("text");
        EXPECT_EQ(!scene.peer("active").write(at, notice), withText);
    }
}

// A post is shown in its section: one whose section id names no section would be shown nowhere. The section
// is looked up by a path made of the id, which drops empty parts, so ids with slashes are refused outright.
TEST(MyTD_HostileWritesTest, APostNamesASectionThatExists) {
    RuleRolesScene scene(MyTD_CloudRules::rulesFolder());
    ASSERT_FALSE(scene.loadError());
    struct Case {
        const char* what;
        std::string sectionId;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"the normal section", "normal", true},
        {"a slash after it", "normal/", false},
        {"250 slashes after it", "normal" + std::string(250, '/'), false},
        {"a slash before it", "/normal", false},
        {"slashes around it", "//normal//", false},
        {"empty", "", false},
        {"a section nobody made", "elsewhere", false},
    };
    const std::string at = Nodes::path("posts/p1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene.setTree("outsider", false);
        EXPECT_EQ(!scene.peer("outsider").write(at, Nodes::post("p1", "outsider", "normal"), true), true) << "made in normal";
        // Moved later by its author, as the editor does.
        EXPECT_EQ(!scene.peer("outsider").write(at + "/details", {{"sectionId", c.sectionId}}, true), c.accepted) << "moved";
        ASSERT_FALSE(scene.server().setValue(at, nullptr));
        EXPECT_EQ(!scene.peer("outsider").write(at, Nodes::post("p1", "outsider", c.sectionId), true), c.accepted) << "made";
    }
}

}  // namespace
}  // namespace tandivo::test
