// The phone's kept files damaged on the disk between two launches: each is set aside for a look with one
// line in the log, never read as missing and replaced; the writes the member made offline that a torn
// request list or journal still holds whole go out, and the rest of the phone's state comes back from the
// cloud.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cloud/auth/client.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/errors.h"
#include "platform/cloud/push/server.h"
#include "platform/foundation/user_defaults.h"
#include "tests/shell/root_fixture.h"
#include "tests/support/file_text.h"
#include "tests/support/json.h"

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
                      DeviceFileCase{"CacheWithATreeThatDoesNotRead", "database/cache.json",
                                     R"({"complete":[],"tree":{"a":{".sv":"no such value"}},"windows":[]})"},
                      DeviceFileCase{"SessionTorn", "auth_session.json", "{\"uid\": \"a"},
                      DeviceFileCase{"SessionOfAnotherShape", "auth_session.json", "{\"user\": 7}"},
                      DeviceFileCase{"PushStateTorn", "push_state.json", "{\"permission\": tr"},
                      DeviceFileCase{"PushStateOfAnotherShape", "push_state.json", "[\"permission\"]"}),
    [](const auto& test) { return std::string(test.param.name); });

// One byte of one record changed where the file still reads as JSON: a salt of the service's accounts (one
// more member's, beside the member logged in), the saved session's e-mail, one of the phone's settings. Only
// the record's check tells: the file as it was goes aside with one line telling what was kept, every other
// record stays, and the changed one is never read as it now is.
// The lines of the captured log that hold fragment, for a failure's message.
std::string linesWith(const platform::LogCapture& log, std::string_view fragment) {
    std::string found;
    for (const std::string& line : log.lines()) {
        if (line.find(fragment) != std::string::npos) found += line + "\n";
    }
    return found;
}

struct ChangedRecordCase {
    const char* name;
    const char* file;   // the World's file when it starts with "auth/", else in the phone's library folder
    const char* after;  // the record is the first after this text (the file's start when "")
    const char* field;  // the byte changed is the first of this field's text in that record
    const char* told;   // in the one log line naming the copy kept aside
};
void PrintTo(const ChangedRecordCase& c, std::ostream* out) { *out << c.name; }

class ChangedRecordTest : public DamagedKeptFileTest, public ::testing::WithParamInterface<ChangedRecordCase> {
protected:
    bool cloud() const { return std::string_view(GetParam().file).starts_with("auth/"); }
    std::filesystem::path file() {
        return cloud() ? world_.world().shared<platform::cloud::AuthServer>().folder() / "accounts.json"
                       : library() / GetParam().file;
    }
    // The next start of what reads the file: the cloud's services with the phone, or the phone alone.
    void restartReading(const std::function<void()>& whileStopped = {}) {
        if (cloud()) {
            restartWithTheCloud(true, whileStopped);
        } else {
            restart(whileStopped);
        }
    }
};

TEST_P(ChangedRecordTest, SetsTheRecordAsideAndKeepsEveryOther) {
    createAccount("bea@example.com");
    const auto path = file();
    std::string damaged = fileText(path);
    ASSERT_FALSE(damaged.empty()) << path;
    const size_t record = damaged.find(GetParam().after);
    ASSERT_NE(record, std::string::npos) << damaged;
    const size_t field = damaged.find(GetParam().field, record);
    ASSERT_NE(field, std::string::npos) << damaged;
    char& byte = damaged[field + std::string_view(GetParam().field).size()];
    byte = byte == 'x' ? 'y' : 'x';
    // The record the byte is in, as it now reads: whole JSON.
    const size_t begin = damaged.rfind('\n', field) == std::string::npos ? 0 : damaged.rfind('\n', field) + 1;
    std::string line = damaged.substr(begin, damaged.find('\n', field) - begin);
    if (line.back() == ',') line.pop_back();
    const auto changed = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(changed.is_object()) << line;
    log_.clear();
    restartReading([&] { std::ofstream(path, std::ios::trunc | std::ios::binary) << damaged; });
    robot().advance(2'000);

    const std::string aside = path.filename().string() + ".damaged-1";
    EXPECT_EQ(fileText(path.string() + ".damaged-1"), damaged) << "kept as it was found";
    EXPECT_EQ(logLinesWith(log_, aside), 1u);
    EXPECT_EQ(logLinesWith(log_, GetParam().told), 1u) << "the loss is named:\n" << linesWith(log_, aside);
    const std::string file = GetParam().file;
    if (file == "auth/accounts.json") {
        auto& auth = world_.world().shared<platform::cloud::AuthServer>();
        const auto session = nlohmann::json::parse(fileText(library() / "auth_session.json"));
        EXPECT_TRUE(auth.refresh(session["refreshToken"].get<std::string>()).ok()) << "her session, a record of its own, still opens";
        EXPECT_TRUE(auth.signIn("ana@example.com", kPassword).ok());
        const auto bea = auth.signIn("bea@example.com", kPassword);
        ASSERT_FALSE(bea.ok());
        EXPECT_EQ(bea.error->code, static_cast<int>(platform::cloud::AuthError::UserNotFound)) << "never read with another salt";
    } else if (file == "auth_session.json") {
        EXPECT_TRUE(loginScreen()) << "signed out, never in under a changed e-mail\n" << robot().dump();
        logInByTaps(robot(), "ana@example.com", kPassword);
        robot().advance(4000);
        ASSERT_FALSE(presented()) << robot().dump();
    } else {
        const std::string key = changed["key"].get<std::string>();
        EXPECT_NE(phone().shared<platform::UserDefaults>().jsonValue(key), changed["value"]) << key;
    }

    // What it holds now is sound: the next start sets nothing aside.
    log_.clear();
    restartReading();
    EXPECT_EQ(logLinesWith(log_, "is damaged"), 0u);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".damaged-2"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ChangedRecordTest,
    ::testing::Values(ChangedRecordCase{"AccountsSalt", "auth/accounts.json", "\"email\":\"bea@example.com\"", "\"salt\":\"",
                                        "1 whole accounts and 3 sessions kept, 1 lines torn or unreadable"},  // ana's sign-up and log-in, bea's sign-up,
                      ChangedRecordCase{"SessionEmail", "auth_session.json", "", "\"email\":\"",
                                        "its check does not match"},
                      ChangedRecordCase{"Setting", "user_defaults.json", "", "\"value\":\"",
                                        "whole values kept, 1 lines torn or unreadable"}),
    [](const auto& test) { return std::string(test.param.name); });

// The records of a list as this version writes them, their checks left out: what an older version wrote.
std::vector<nlohmann::json> recordsOf(const std::string& text) {
    std::vector<nlohmann::json> records;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == ',') line.pop_back();
        auto record = nlohmann::json::parse(line, nullptr, false);
        if (!record.is_object() || !record.contains("check")) continue;
        record.erase("check");
        records.push_back(std::move(record));
    }
    return records;
}

// The service's accounts, the saved session and the settings as an older version wrote them, with no record
// checked: read as they are, nothing set aside, the member still signed in by her session and both members'
// passwords taken.
TEST_F(DamagedKeptFileTest, ReadsTheFilesAnOlderVersionWroteAsTheyAre) {
    createAccount("bea@example.com");
    const auto accounts = world_.world().shared<platform::cloud::AuthServer>().folder() / "accounts.json";
    const auto session = library() / "auth_session.json";
    const auto defaults = library() / "user_defaults.json";
    nlohmann::json older{{"accounts", nlohmann::json::array()}, {"sessions", nlohmann::json::object()}};
    for (auto& record : recordsOf(fileText(accounts))) {
        if (record.contains("session")) older["sessions"][record["session"].get<std::string>()] = record["uid"];
        else older["accounts"].push_back(record);
    }
    ASSERT_EQ(older["accounts"].size(), 2u);
    auto saved = nlohmann::json::parse(fileText(session));
    saved.erase("check");
    nlohmann::json settings = nlohmann::json::object();
    for (const auto& record : recordsOf(fileText(defaults))) settings[record["key"].get<std::string>()] = record["value"];
    ASSERT_FALSE(settings.empty());

    log_.clear();
    restartWithTheCloud(true, [&] {
        std::ofstream(accounts, std::ios::trunc) << older.dump();
        std::ofstream(session, std::ios::trunc) << saved.dump();
        std::ofstream(defaults, std::ios::trunc) << settings.dump(1);
    });
    EXPECT_EQ(logLinesWith(log_, "damaged"), 0u);
    std::optional<platform::cloud::AuthUser> user;
    robot().onMain([&] { user = phone().shared<platform::cloud::AuthClient>().currentUser(); });
    ASSERT_TRUE(user) << "signed in by the saved session";
    EXPECT_EQ(user->email, "ana@example.com");
    auto& auth = world_.world().shared<platform::cloud::AuthServer>();
    EXPECT_TRUE(auth.refresh(saved["refreshToken"].get<std::string>()).ok()) << "her session opens at the accounts";
    EXPECT_TRUE(auth.signIn("ana@example.com", kPassword).ok());
    EXPECT_TRUE(auth.signIn("bea@example.com", kPassword).ok());
    auto& read = phone().shared<platform::UserDefaults>();
    for (const auto& [key, value] : settings.items()) EXPECT_EQ(read.jsonValue(key), value) << key;
}

// A cache with what moves with the clock alone taken out: the member's last time online, and where the
// windows of changes since a time start.
nlohmann::json withoutTimes(nlohmann::json cache) {
    for (auto& [uid, user] : cache["tree"]["test_marsek"]["users"].items()) user["public"].erase("status");
    cache.erase("windows");
    return cache;
}

// The member's cache torn at any point, from one byte short to all but its first bytes: every tear is set
// aside as it was found with one log line, and the cache is fetched again whole, the same as before.
TEST_F(DamagedKeptFileTest, ACacheTornAtAnyPointIsSetAsideAndFetchedAgainWhole) {
    const auto file = library() / "database" / "cache.json";
    robot().advance(2'000);  // the cache is written a second after the data that fills it
    const std::string whole = fileText(file);
    const auto held = nlohmann::json::parse(whole, nullptr, false);
    ASSERT_TRUE(held.is_object()) << whole;
    ASSERT_FALSE(held["tree"].is_null()) << "the member's data is cached";
    struct Tear {
        const char* name;
        size_t left;
    };
    const Tear tears[] = {{"one byte short", whole.size() - 1}, {"at 99 %", whole.size() * 99 / 100},
                          {"at half", whole.size() / 2}, {"at 1 %", whole.size() / 100}};
    int asides = 0;
    for (const auto& tear : tears) {
        SCOPED_TRACE(tear.name);
        const std::string torn = whole.substr(0, tear.left);
        log_.clear();
        restart([&] { std::ofstream(file, std::ios::trunc | std::ios::binary) << torn; });
        robot().advance(2'000);
        const std::string aside = "cache.json.damaged-" + std::to_string(++asides);
        EXPECT_EQ(fileText(file.parent_path() / aside), torn);
        EXPECT_EQ(logLinesWith(log_, "cache.json is damaged (not a cache); moved it aside as " + aside), 1u);
        EXPECT_EQ(withoutTimes(nlohmann::json::parse(fileText(file), nullptr, false)), withoutTimes(held)) << "fetched again whole";
    }
}

}  // namespace
}  // namespace tandivo::test
