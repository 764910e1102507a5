// The sections mirrored from the cloud: the log-in start's initial load and new-section listener, one details
// and one counters listener per section, World changes reaching the store with their events, log-out and a
// second log-in on one Device, the single read of one section, ids that are no keys, and the access rules.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MyTD_CloudRules.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_Utils.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/errors.h"
#include "posts/MyTD_Sections_Manager.h"
#include "posts/MyTD_Sections_NetworkManager.h"
#include "tests/posts/recorded_listeners.h"
#include "tests/support/json.h"
#include "tests/users/login_fixture.h"

namespace tandivo::test {
namespace {

using nlohmann::json;

// Each test drives the real sections cloud manager of one phone against an in-process World:
// sections are written on the server side, the queues are drained, and the phone's store, its
// recorded listeners and its events are compared with what the write should have caused. The
// helpers depend on that drain, because a store or event read before it could miss answers still
// queued. Most tests begin with a login and then runLoginStart, which does the initial load and
// attaches the listeners; a few call the load, a single section's synchronisation or the single
// read directly, to see that step alone.
class MyTD_Sections_NetworkManagerTest : public LoginTest {
protected:
    // One call of the initial load's completion. An absent ids means that no list was handed over,
    // which is kept apart from a list with no sections in it.
    struct Report {
        std::optional<std::vector<std::string>> ids;
        std::optional<platform::Error> error;
    };

    // gtest's fatal ASSERT macros cannot be used in a constructor, so rules that fail to load mark
    // the test as failed but its body still runs.
    MyTD_Sections_NetworkManagerTest() { EXPECT_FALSE(MyTD_CloudRules::loadRules(world_.world())); }

    platform::cloud::DatabaseServer& server() { return world_.world().shared<platform::cloud::DatabaseServer>(); }
    MyTD_Sections_NetworkManager& cloud() { return *MyTandivo::networkManager().sectionsNetworkManager(); }
    MyTD_Sections_Manager& sections() { return *MyTandivo::dataManager().sectionsManager(); }

    // A section written on the World side, past the rules.
    void worldSets(const std::string& path, const json& value) {
        // The path is relative to the sections node: "s1/details/title" is written at
        // test_marsek/sections/s1/details/title. A failed ASSERT leaves only this helper, so the
        // calling test carries on without the write.
        ASSERT_FALSE(server().setValue("test_marsek/sections/" + path, value)) << path;
        world_.drain();
    }
    // Details and counters go up in a single write, so a listener for new sections meets the
    // complete node. The sectionId in the details equals the node key, which a section must
    // satisfy to be stored; tests of a mismatch write their nodes by hand. Later checks rely on
    // counter_post_created being 1.
    void worldAddsSection(const std::string& sectionId, const std::string& title, int likes = 3) {
        worldSets(sectionId, {{"details", {{"sectionId", sectionId}, {"section_type", "SECTION_TYPE_NORMAL"},
                                           {"section_specialization", "GENERIC_ID"}, {"title", title}}},
                              {"counters", {{"counter_post_created", 1}, {"counter_post_likes", likes}}}});
    }

    void runLoginStart() {
        int calls = 0;
        // The completion must come exactly once, also when the cloud holds no sections, and it is
        // counted only after the drain because the start finishes on the queues.
        MyTandivo::dataManager().initializeProfileJustLoggedIn([&](const auto&) { ++calls; });
        world_.drain();
        ASSERT_EQ(calls, 1);
    }

    // No value means that the section is not stored, so a missing section cannot be mistaken for
    // one with an empty title.
    std::optional<std::string> storedTitle(const std::string& sectionId) {
        const auto section = sections().getSection(sectionId);
        return section ? std::optional(section->details.title) : std::nullopt;
    }

    // The recorded listeners as "<type> <path below the environment root>", sorted.
    std::vector<std::string> listeners() { return recordedListeners(cloud(), cloud().getSections().url(), "sections"); }
    // The expected counterpart of listeners(): one entry for new sections plus two per id, so
    // {"s1"} gives three names and {} gives one. Sorted like the recorded list, since the two are
    // compared element by element and a doubled listener must show as a surplus entry.
    static std::vector<std::string> listenersOf(const std::vector<std::string>& sectionIds) {
        std::vector<std::string> names = {"MyTD_HANDLER_TYPE_ADDED sections"};
        for (const auto& id : sectionIds) {
            names.push_back("MyTD_HANDLER_TYPE_UPDATE sections/" + id + "/counters");
            names.push_back("MyTD_HANDLER_TYPE_UPDATE sections/" + id + "/details");
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The section events recorded since the last call, as "<event> <section id>"; each must come off the
    // main queue.
    std::vector<std::string> takeSectionEvents() {
        // Reading empties events_, so a call made just to discard its result marks the point from
        // which the next call counts.
        std::vector<std::string> taken;
        for (const auto& event : std::exchange(events_, {})) {
            // Events of other kinds are dropped for good here, as events_ has already been
            // emptied.
            if (event.name != MyTD_EVENT_SECTIONS_UPDATED && event.name != MyTD_EVENT_SECTIONS_UPDATED_COUNTERS) continue;
            EXPECT_FALSE(event.onMain) << event.name;
            // An event without a section id yields a name followed by nothing, which then fails
            // the comparison instead of throwing.
            taken.push_back(event.name + " " + event.userInfo.value(MyTD_EVENT_USERINFO_SECTION_ID, ""));
        }
        return taken;
    }

    // How many whole sections were stored since the log was last cleared.
    size_t sectionSaves() const {
        const auto lines = log_.lines();
        // Matches the end of the line, whatever precedes the label. The size check has to come
        // first: for a shorter line the unsigned subtraction would wrap round and compare would
        // throw out_of_range.
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            const std::string label = "method:MyTD_Sections_Manager:saveSection";
            return line.size() >= label.size() && line.compare(line.size() - label.size(), label.size(), label) == 0;
        });
    }

    // Starts the initial load directly and collects every report, lists as sorted ids.
    std::vector<Report> initialLoad() {
        // The completion can be called several times in one load, first for the list and then for
        // single sections, so each call becomes its own Report.
        std::vector<Report> reports;
        cloud().initializeSectionsWithCompletion([&](const auto& list, const auto& error) {
            Report report{std::nullopt, error};
            if (list) {
                // Creates the empty vector before filling it, so that a list without sections
                // still counts as a list.
                report.ids.emplace();
                for (const MyTD_Section& section : *list) report.ids->push_back(section.details.sectionId);
                std::sort(report.ids->begin(), report.ids->end());
            }
            reports.push_back(report);
        });
        world_.drain();
        return reports;
    }

    using Ids = std::vector<std::string>;
};

// Covers the whole start with sections that exist before the login. s3 has no sectionId in its
// details and must be stored under its node key, with its counters.
TEST_F(MyTD_Sections_NetworkManagerTest, TheLoginStartMirrorsEverySectionWithOneListenerPairEach) {
    worldAddsSection("s1", "One");
    worldAddsSection("s2", "Two");
    // Details without their id: the node key names the section.
    worldSets("s3", {{"details", {{"title", "Three"}}}, {"counters", {{"counter_post_likes", 4}}}});
    loggedInMember("ana@example.com");
    runLoginStart();

    EXPECT_EQ(storedTitle("s1"), "One");
    EXPECT_EQ(storedTitle("s2"), "Two");
    EXPECT_EQ(storedTitle("s3"), "Three");
    EXPECT_EQ(sections().getSection("s3")->details.sectionId, "s3");
    EXPECT_EQ(sections().getSection("s3")->counters.counter_post_likes, 4);
    EXPECT_EQ(listeners(), listenersOf({"s1", "s2", "s3"}));
    // The load itself announces nothing; each details listener's first answer does.
    std::vector<std::string> announced = takeSectionEvents();
    // The listeners of different sections may answer in any order, so only the set of events and
    // their number are compared.
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(announced, (Ids{"MyTD_EVENT_SECTIONS_UPDATED s1", "MyTD_EVENT_SECTIONS_UPDATED s2",
                              "MyTD_EVENT_SECTIONS_UPDATED s3"}));

    // Two more synchronisations and a second complete start must leave the listeners as they were.
    // A listener attached twice would appear as a duplicate name in the sorted list.
    cloud().synchSection("s1");
    cloud().synchSection("s1");
    runLoginStart();
    EXPECT_EQ(listeners(), listenersOf({"s1", "s2", "s3"})) << "however often the listeners are started";
}

// Three sections give four reports: one with the whole list from the load, and one for each
// section from the new-section listener, which also reports the nodes that already exist.
TEST_F(MyTD_Sections_NetworkManagerTest, TheInitialLoadReportsTheListThenEachSectionAlone) {
    loggedInMember("ana@example.com");
    worldAddsSection("s1", "One");
    worldAddsSection("s2", "Two");
    worldAddsSection("s3", "Three");
    std::vector<Report> reports = initialLoad();
    ASSERT_EQ(reports.size(), 4u);
    std::vector<Ids> lists;
    for (const Report& report : reports) {
        EXPECT_FALSE(report.error);
        lists.push_back(report.ids.value_or(Ids{"<none>"}));
    }
    // Sorting puts {"s1"} before {"s1","s2","s3"}, since a shorter prefix comes first. The order
    // in which the reports arrived is therefore not checked.
    std::sort(lists.begin(), lists.end());
    EXPECT_EQ(lists, (std::vector<Ids>{{"s1"}, {"s1", "s2", "s3"}, {"s2"}, {"s3"}}));

    // No new load runs before the check on the store, so s4 can only have come through the
    // listener attached by the first load.
    worldAddsSection("s4", "Four");
    EXPECT_EQ(storedTitle("s4"), "Four");
    // The second load reports the list of four and nothing else: a listener attached again would
    // have reported each existing section once more, making five.
    reports = initialLoad();
    ASSERT_EQ(reports.size(), 1u) << "the new-section listener is attached once";
    EXPECT_EQ(reports[0].ids, (Ids{"s1", "s2", "s3", "s4"}));
}

// With no sections node the load must report an error rather than an empty list, and still leave
// the new-section listener in place for the first section to come.
TEST_F(MyTD_Sections_NetworkManagerTest, NoSectionsNodeGivesTheGenericErrorAndTheFirstSectionAddedStartsItsListeners) {
    loggedInMember("ana@example.com");
    const std::vector<Report> reports = initialLoad();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].ids);
    ASSERT_TRUE(reports[0].error);
    EXPECT_EQ(reports[0].error->code, 0);
    EXPECT_EQ(reports[0].error->domain, "");

    // The same through the log-in start: the sections manager's listener starts the first section.
    MyTandivo::networkManager().removeAllHandlers();
    // The handlers were removed just before, because the listener of the direct load would
    // otherwise stay in place with that load's completion and the sections manager would not get
    // its own.
    runLoginStart();
    EXPECT_EQ(listeners(), listenersOf({}));
    worldAddsSection("s1", "One");
    EXPECT_EQ(storedTitle("s1"), "One");
    EXPECT_EQ(listeners(), listenersOf({"s1"}));
}

TEST_F(MyTD_Sections_NetworkManagerTest, WorldChangesReachTheStoreWithOneEventEach) {
    worldAddsSection("s1", "Old");
    loggedInMember("ana@example.com");
    runLoginStart();
    // Drops the announcements of the start, so that each comparison below sees just the events of
    // its own change.
    takeSectionEvents();

    worldSets("s1/details/title", "New");
    EXPECT_EQ(storedTitle("s1"), "New");
    EXPECT_EQ(takeSectionEvents(), Ids{"MyTD_EVENT_SECTIONS_UPDATED s1"});

    // The likes go from 3 to 7 and then to 0. Zero must be stored like any other number and not be
    // taken for a missing value.
    for (const int likes : {7, 0}) {
        SCOPED_TRACE(likes);
        worldSets("s1/counters/counter_post_likes", likes);
        EXPECT_EQ(sections().getSection("s1")->counters.counter_post_likes, likes);
        EXPECT_EQ(sections().getSection("s1")->counters.counter_post_created, 1) << "the other counters stay";
        EXPECT_EQ(takeSectionEvents(), Ids{"MyTD_EVENT_SECTIONS_UPDATED_COUNTERS s1"});
    }

    // Details removed in the cloud: the stored section stays as it was.
    const auto before = sections().getSection("s1");
    // Writing null removes the node. The listener then gets an answer without details, which must
    // neither clear the stored section nor announce anything.
    worldSets("s1/details", nullptr);
    EXPECT_EQ(sections().getSection("s1"), before);
    EXPECT_EQ(takeSectionEvents(), Ids{});
}

// The ghost node has counters but no details, and no login start runs, so synchSection alone
// attaches the listeners. The cloud holds 9 created posts, but the counters listener reports only
// changes: after the likes change to 5, the new row has likes 5 and created 0, not 9.
TEST_F(MyTD_Sections_NetworkManagerTest, ACounterOfASectionNotStoredStartsFromResetCounters) {
    loggedInMember("ana@example.com");
    worldSets("ghost/counters", {{"counter_post_likes", 1}, {"counter_post_created", 9}});
    cloud().synchSection("ghost");
    world_.drain();
    EXPECT_FALSE(sections().getSection("ghost")) << "the counters listener reads no starting values";

    worldSets("ghost/counters/counter_post_likes", 5);
    const auto stored = sections().getSection("ghost");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->details.sectionId, "ghost");
    EXPECT_EQ(stored->counters.counter_post_likes, 5);
    EXPECT_EQ(stored->counters.counter_post_created, 0);
    EXPECT_EQ(takeSectionEvents(), Ids{"MyTD_EVENT_SECTIONS_UPDATED_COUNTERS ghost"});
}

TEST_F(MyTD_Sections_NetworkManagerTest, AfterLogoutNothingListensAndASecondLoginAnnouncesANewSectionOnce) {
    worldAddsSection("s1", "One");
    loggedInMember("ana@example.com");
    runLoginStart();

    login().logout(nullptr);
    world_.drain();
    // Checked before the World writes anything, so the silence that follows is due to removed
    // listeners and not to changes that happened to be ignored.
    EXPECT_TRUE(cloud().handlers().empty());
    takeSectionEvents();
    worldSets("s1/details/title", "Changed while away");
    worldSets("s1/counters/counter_post_likes", 8);
    EXPECT_EQ(takeSectionEvents(), Ids{});
    // The stored section outlives the log-out with its old title; the next login start brings it
    // up to date.
    EXPECT_EQ(storedTitle("s1"), "One");

    ASSERT_FALSE(loginMember("ana@example.com"));
    runLoginStart();
    EXPECT_EQ(storedTitle("s1"), "Changed while away");
    takeSectionEvents();
    // Clears the saves made by the second start, so that sectionSaves counts those for s2 alone. A
    // listener surviving from the first login would save s2 twice.
    log_.clear();
    worldAddsSection("s2", "Two");
    EXPECT_EQ(storedTitle("s2"), "Two");
    EXPECT_EQ(sectionSaves(), 1u) << "one new-section listener, whatever the number of log-ins";
    EXPECT_EQ(takeSectionEvents(), Ids{"MyTD_EVENT_SECTIONS_UPDATED s2"});
    EXPECT_EQ(listeners(), listenersOf({"s1", "s2"}));
}

// The node key s1 is valid but its details name "a.b", and a database key cannot contain a dot.
// The section must be stored under neither id, and must not stop s2 from loading.
TEST_F(MyTD_Sections_NetworkManagerTest, AnIdThatIsNoKeyIsStoredNowhereAndListenedToNowhere) {
    worldSets("s1", {{"details", {{"sectionId", "a.b"}, {"title", "Bad"}}}});
    worldAddsSection("s2", "Good");
    loggedInMember("ana@example.com");
    runLoginStart();
    EXPECT_FALSE(sections().getSection("a.b"));
    EXPECT_FALSE(sections().getSection("s1"));
    EXPECT_EQ(storedTitle("s2"), "Good");
    EXPECT_EQ(listeners(), listenersOf({"s2"}));
    EXPECT_TRUE(log_.contains("a.b"));

    // The path builders must refuse such ids themselves: as path text, a slash would lead one
    // level deeper and an empty id would leave no section named at all.
    for (const char* id : {"a.b", "x/y", ""}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(cloud().getSectionPath(id).ok());
        EXPECT_FALSE(cloud().getSectionCountersPath(id).ok());
    }
}

// Nodes whose details claim the id of another section: stored, they would overwrite its row.
TEST_F(MyTD_Sections_NetworkManagerTest, ANodeNamingAnotherSectionIsStoredNowhere) {
    // The details claim s2 whatever node they are written to, so the node key is the only thing
    // that tells a forgery from the genuine section.
    const auto forged = [](const std::string& title) {
        return json{{"details", {{"sectionId", "s2"}, {"section_type", "SECTION_TYPE_NORMAL"}, {"title", title}}}};
    };
    worldAddsSection("s2", "Genuine");
    // This node is in place before the start and so meets the initial load; the latecomer below
    // meets the new-section listener, and checkSection the single read. Each way into the store
    // needs its own check of key against id.
    worldSets("intruder", forged("Forged at start"));
    loggedInMember("ana@example.com");
    runLoginStart();
    EXPECT_EQ(storedTitle("s2"), "Genuine");
    EXPECT_FALSE(sections().getSection("intruder"));
    EXPECT_EQ(listeners(), listenersOf({"s2"}));
    EXPECT_TRUE(log_.contains("section intruder left out: its details name s2"));

    worldSets("latecomer", forged("Forged later"));
    EXPECT_EQ(storedTitle("s2"), "Genuine") << "nor through the new-section listener";
    EXPECT_FALSE(sections().getSection("latecomer"));

    int calls = 0;
    std::optional<platform::Error> failed;
    cloud().checkSection("intruder", [&](const auto&, const auto& error) {
        ++calls;
        failed = error;
    });
    world_.drain();
    EXPECT_EQ(calls, 1);
    // The caller gets the same generic error as for a section that does not exist, not the forged
    // section.
    EXPECT_EQ(failed, MyTD_Utils::createGenericErrorWithCode(0));
    EXPECT_EQ(storedTitle("s2"), "Genuine") << "nor through the single read";
}

TEST_F(MyTD_Sections_NetworkManagerTest, TheSingleReadOfOneSectionAnswersOnce) {
    worldAddsSection("s1", "One");
    loggedInMember("ana@example.com");
    // An absent title means that no section is expected, an absent errorDomain that no error is.
    // The errorCode counts only in rows that expect an error.
    struct Case {
        const char* sectionId;
        bool signedIn;
        std::optional<std::string> title;
        std::optional<std::string> errorDomain;
        int errorCode;
    };
    const Case cases[] = {
        {"s1", true, "One", std::nullopt, 0},
        {"missing", true, std::nullopt, "", 0},
        {"a.b", true, std::nullopt, platform::cloud::kDatabaseErrorDomain,
         static_cast<int>(platform::cloud::DatabaseError::InvalidArgument)},
        {"s1", false, std::nullopt, platform::cloud::kDatabaseErrorDomain,
         static_cast<int>(platform::cloud::DatabaseError::PermissionDenied)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sectionId) + (c.signedIn ? " signed in" : " signed out"));
        const auto credentials = current_->credentials().get();
        // Empties the credentials without a log-out, so the read reaches the rules as nobody's
        // while the listeners and the store stay untouched.
        if (!c.signedIn) current_->credentials().set({});
        int calls = 0;
        std::optional<MyTD_Section> answered;
        std::optional<platform::Error> failed;
        cloud().checkSection(c.sectionId, [&](const auto& section, const auto& error) {
            ++calls;
            answered = section;
            failed = error;
        });
        world_.drain();
        // Put back only after the drain, because the read may be judged while the queues run, and
        // before the next row, which may need a signed-in member.
        current_->credentials().set(credentials);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(answered ? std::optional(answered->details.title) : std::nullopt, c.title);
        EXPECT_EQ(failed ? std::optional(failed->domain) : std::nullopt, c.errorDomain);
        // Guards the dereference; an error that should have come and did not has already failed in
        // the domain check above.
        if (failed) {
            EXPECT_EQ(failed->code, c.errorCode);
        }
    }
    // No login start ran in this test, so s1 can have reached the store only through the single
    // read.
    EXPECT_EQ(storedTitle("s1"), "One");
    EXPECT_FALSE(sections().getSection("missing"));
}

TEST_F(MyTD_Sections_NetworkManagerTest, NoMemberWritesASectionAdministratorsIncluded) {
    worldAddsSection("s1", "One");
    ASSERT_FALSE(server().setValue("test_marsek/constants/ADMIN_EMAILS",
                                   {{"details", {{"constantId", "ADMIN_EMAILS"}, {"value", "ana@example.com"}}}}));
    ASSERT_FALSE(server().setValue("test_marsek/sections/s1/counters/counter_livestreaming_seconds", 5));
    loggedInMember("ana@example.com");
    runLoginStart();
    // Establishes that the phone does treat the member as an administrator; otherwise the refusals
    // below would prove nothing about administrators.
    ASSERT_TRUE(logged().isAdmin());

    std::optional<platform::Error> refused;
    // Writes straight to the database path, so the refusal comes from the rules and not from a
    // check in a manager.
    cloud().getSectionDetailsPath("s1").value->child("title").setValue("Mine", [&](const auto& error, const auto&) {
        refused = error;
    });
    // Passes no completion, so the refusal is seen only in the values: the cloud keeps its 5
    // seconds, and the phone's own copy must be back at 5 as well.
    cloud().addLivestreamingSeconds("s1", 12.7, nullptr);
    world_.drain();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, static_cast<int>(platform::cloud::DatabaseError::PermissionDenied));
    EXPECT_EQ(server().value("test_marsek/sections/s1/details/title"), "One");
    EXPECT_EQ(server().value("test_marsek/sections/s1/counters/counter_livestreaming_seconds"), 5);
    EXPECT_EQ(sections().getSection("s1")->counters.counter_livestreaming_seconds, 5)
        << "the refused increment is undone on the Device too";

    // A phone nobody signed in on may not even read them.
    platform::Device& stranger = world_.device("stranger");
    // Stays without a value if neither callback runs, so a read that is never answered fails the
    // check just like one that is allowed.
    std::optional<bool> readAllowed;
    platform::cloud::Database::of(stranger).reference("test_marsek/sections").observeSingle(
        platform::cloud::DatabaseEventType::Value, [&](const auto&, const auto&) { readAllowed = true; },
        [&](const platform::Error&) { readAllowed = false; });
    world_.drain();
    EXPECT_EQ(readAllowed, false);
}

}  // namespace
}  // namespace tandivo::test
