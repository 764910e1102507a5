// The phone's kept files damaged on the disk between two launches: each is set aside for a look with one
// line in the log, never read as missing and replaced; the writes the member made offline that a torn
// request list or journal still holds whole go out, and the rest of the phone's state comes back from the
// cloud.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/database.h"
#include "platform/cloud/push/server.h"
#include "tests/shell/root_fixture.h"
#include "tests/support/file_text.h"

namespace tandivo::test {
namespace {

class DamagedKeptFileTest : public LaunchTest {
protected:
    void SetUp() override {
        launchLoggedIn("ana@example.com");
        robot().onMain([&] { uid_ = MyTandivo::loginManager().getUserLoggedId().value_or(""); });
        ASSERT_FALSE(uid_.empty());
    }

    std::filesystem::path library() { return phone().libraryFolder(); }
    std::string note(int n) { return "test_marsek/users/" + uid_ + "/private/notes/n" + std::to_string(n); }

    std::string uid_;
};

// Where twenty notes written with the network cut wait when the disk damages their file: the journal, as
// the session that wrote them left it, or the request list, once a start offline has folded the journal
// into it. The disk tears the last 7 bytes, or changes one byte in the middle, where the file still reads
// as JSON and only each record's check tells.
struct DamagedRequestsCase {
    const char* name;
    const char* file;  // in the phone's library folder
    bool startedOffline;
    bool torn;          // else one byte of the tenth note changed
    const char* named;  // in the one log line that names the copy kept aside
};
void PrintTo(const DamagedRequestsCase& c, std::ostream* out) { *out << c.name; }

class DamagedRequestsTest : public DamagedKeptFileTest, public ::testing::WithParamInterface<DamagedRequestsCase> {};

// The start keeps the file as it was found aside, keeps the 19 whole requests, before and after the damage,
// and they reach the cloud with the network back; the damaged one is the only write lost.
TEST_P(DamagedRequestsTest, KeepsEveryWholeRequestAndTheFileAsFound) {
    world_.world().setReachable(phone(), false);
    robot().onMain([&] {
        for (int n = 1; n <= 20; ++n) {
            platform::cloud::Database::of(phone()).reference(note(n)).setValue(nlohmann::json{{"text", "nota " + std::to_string(n)}});
        }
    });
    robot().drain();
    if (GetParam().startedOffline) {
        restartWithoutNetwork();
        robot().advance(1'000);
    }
    const auto file = library() / "database" / GetParam().file;
    std::string damaged;
    log_.clear();
    restart([&] {
        damaged = fileText(file);
        ASSERT_GT(damaged.size(), 7u);
        if (GetParam().torn) {
            damaged.resize(damaged.size() - 7);
        } else {
            const size_t tenth = damaged.find("nota 10");
            ASSERT_NE(tenth, std::string::npos) << damaged;
            damaged[tenth + 1] = 'u';
        }
        std::ofstream(file, std::ios::trunc | std::ios::binary) << damaged;
        world_.world().setReachable(world_.device("phone"), true);
    });
    robot().advance(5'000);

    const std::string aside = std::string(GetParam().file) + ".damaged-1";
    EXPECT_EQ(fileText(library() / "database" / aside), damaged) << "kept as it was found";
    EXPECT_EQ(logLinesWith(log_, aside), 1u);
    EXPECT_EQ(logLinesWith(log_, GetParam().named), 1u) << "the loss is named";
    const int lost = GetParam().torn ? 20 : 10;
    for (int n = 1; n <= 20; ++n) {
        if (n == lost) continue;
        EXPECT_EQ(server().value(note(n)), (nlohmann::json{{"text", "nota " + std::to_string(n)}})) << n;
    }
    EXPECT_TRUE(server().value(note(lost)).is_null()) << "damaged: the only request lost";

    // What it holds now is sound: the next start sets nothing aside.
    log_.clear();
    restart();
    EXPECT_EQ(logLinesWith(log_, "damaged"), 0u);
    EXPECT_FALSE(std::filesystem::exists(library() / "database" / (std::string(GetParam().file) + ".damaged-2")));
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedRequestsTest,
    ::testing::Values(DamagedRequestsCase{"ListTorn", "requests.json", true, true, "19 whole requests kept, 1 lines torn or unreadable"},
                      DamagedRequestsCase{"ListChangedInTheMiddle", "requests.json", true, false,
                                          "19 whole requests kept, 1 lines torn or unreadable"},
                      DamagedRequestsCase{"JournalTorn", "requests.log", false, true, "whole records, and the file as it was as requests.log.damaged-1"},
                      DamagedRequestsCase{"JournalChangedInTheMiddle", "requests.log", false, false, "whole records, and the file as it was as requests.log.damaged-1"}),
    [](const auto& test) { return std::string(test.param.name); });

// A kept file of the phone damaged in one way or another, and what the application shows it was mended.
struct DeviceFileCase {
    const char* name;
    const char* file;      // in the phone's library folder
    const char* contents;  // what the disk leaves there
};
void PrintTo(const DeviceFileCase& c, std::ostream* out) { *out << c.name; }

class DamagedDeviceFileTest : public DamagedKeptFileTest, public ::testing::WithParamInterface<DeviceFileCase> {};

// Set aside with one line in the log, and the application whole again: the cache fetched again, the saved
// session (whose file no longer tells who was signed in) back to the log-in screen, the push state
// registered anew with the member's topics.
TEST_P(DamagedDeviceFileTest, IsSetAsideWithOneLogLineAndTheApplicationIsWholeAgain) {
    const auto file = library() / GetParam().file;
    const auto topics = world_.world().shared<platform::cloud::PushServer>().topicsOf(phone().name());
    ASSERT_FALSE(topics.empty());
    ASSERT_TRUE(std::filesystem::exists(file));
    log_.clear();
    restart([&] { std::ofstream(file, std::ios::trunc | std::ios::binary) << GetParam().contents; });

    EXPECT_EQ(fileText(file.string() + ".damaged-1"), GetParam().contents);
    EXPECT_EQ(logLinesWith(log_, "moved it aside as " + file.filename().string() + ".damaged-1"), 1u);
    const bool session = file.filename() == "auth_session.json";
    EXPECT_EQ(loginScreen() != nullptr, session) << robot().dump();
    if (session) {
        logInByTaps(robot(), "ana@example.com", kPassword);
        robot().advance(4000);
        ASSERT_FALSE(presented()) << robot().dump();
    }
    robot().advance(2'000);  // the cache is written a second after the data that fills it
    EXPECT_EQ(world_.world().shared<platform::cloud::PushServer>().topicsOf(phone().name()), topics);
    EXPECT_TRUE(std::filesystem::exists(file)) << "a fresh one kept again";

    log_.clear();
    restart();
    EXPECT_EQ(logLinesWith(log_, "is damaged"), 0u);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".damaged-2"));
    EXPECT_FALSE(presented()) << "signed in again by the saved session\n" << robot().dump();
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedDeviceFileTest,
    ::testing::Values(DeviceFileCase{"CacheTorn", "database/cache.json", "{\"tree\": {\"test_mar"},
                      DeviceFileCase{"CacheOfAnotherShape", "database/cache.json", "[1, 2, 3]"},
                      DeviceFileCase{"SessionTorn", "auth_session.json", "{\"uid\": \"a"},
                      DeviceFileCase{"SessionOfAnotherShape", "auth_session.json", "{\"user\": 7}"},
                      DeviceFileCase{"PushStateTorn", "push_state.json", "{\"permission\": tr"},
                      DeviceFileCase{"PushStateOfAnotherShape", "push_state.json", "[\"permission\"]"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tandivo::test
