#include "platform/cloud/database/detail/listen_dependencies.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/detail/rule_read_recorder.h"
#include "tests/platform/cloud/database/tree_values.h"

namespace platform::cloud {
namespace {

using Key = ListenDependencies::Key;

using tandivo::test::path;

TEST(ListenDependenciesTest, AWriteReachesTheListensThatReadAtAboveOrBelowIt) {
    ListenDependencies dependencies;
    dependencies.set({1, 1}, {path("groups/g1/members/bob")});   // read bob's entry
    dependencies.set({1, 2}, {path("groups/g1/members")});       // read the whole member list
    dependencies.set({2, 1}, {path("groups/g2/members/bob"), path("banned/bob")});
    dependencies.set({2, 2}, {});                                // read nothing stored
    struct Case {
        const char* written;
        std::set<Key> affected;
    };
    const Case cases[] = {
        {"groups/g1/members/bob", {{1, 1}, {1, 2}}},
        {"groups/g1/members/bob/since", {{1, 1}, {1, 2}}},  // below what was read
        {"groups/g1/members/ann", {{1, 2}}},                // a sibling of bob's entry
        {"groups/g1", {{1, 1}, {1, 2}}},                    // above: replaces what was read
        {"groups/g1/messages/m1", {}},
        {"banned/bob", {{2, 1}}},
        {"banned/ann", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dependencies.affectedBy({path(c.written)}), c.affected) << c.written;
    }
    EXPECT_EQ(dependencies.affectedBy({DatabasePath()}), (std::set<Key>{{1, 1}, {1, 2}, {2, 1}})) << "the root";
    EXPECT_EQ(dependencies.affectedBy({path("banned/bob"), path("groups/g1/members/ann")}),
              (std::set<Key>{{1, 2}, {2, 1}}));

    // A listen checked again depends on what it read then, and a removed one on nothing.
    dependencies.set({1, 1}, {path("groups/g1/admins/bob")});
    dependencies.remove({1, 2});
    dependencies.remove({9, 9});
    EXPECT_EQ(dependencies.affectedBy({path("groups/g1/members")}), std::set<Key>{});
    EXPECT_EQ(dependencies.affectedBy({path("groups/g1")}), (std::set<Key>{{1, 1}}));
}

// Stored data that answers nothing: only what is read matters.
class NoData : public RuleData {
public:
    bool exists(const std::vector<std::string>&) const override { return false; }
    nlohmann::json value(const std::vector<std::string>&) const override { return nullptr; }
};

TEST(ListenDependenciesTest, TheRecorderWritesDownEachLocationOnceWhateverReadIt) {
    const NoData data;
    const RuleReadRecorder recorder(data);
    recorder.exists({"b", "c"});
    recorder.value({"a"});
    recorder.numChildren({"b", "c"});
    recorder.childKeys({});
    EXPECT_EQ(recorder.paths(), (std::vector<DatabasePath>{DatabasePath(), path("a"), path("b/c")}));
}

}  // namespace
}  // namespace platform::cloud
