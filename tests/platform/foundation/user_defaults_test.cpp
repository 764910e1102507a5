/*
 * Checks a settings store that keeps typed values by key in one JSON file. Each successful setter
 * writes the file at once, so the tests open a second store on the same path to see what really
 * reached the disk. Opening a file also repairs: content that cannot be read is moved aside under
 * a ".damaged-1" name, and what can still be read is kept. Setters answer an error or nothing, so
 * a false result is success, and a refused value leaves the old one in place.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/checked_records.h"
#include "platform/foundation/files.h"
#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults.h"
#include "platform/runtime/device.h"
#include "tests/support/file_mode.h"
#include "tests/support/json.h"
#include "tests/support/nested_json.h"
#include "tests/support/test_world.h"

using platform::UserDefaults;
using tandivo::test::modeOf;
using tandivo::test::TempFolder;
using tandivo::test::TestWorld;

namespace {

// Puts bytes in place without going through the store. Binary mode keeps them exactly as given,
// which matters where a test later compares the damaged copy with them.
void writeRaw(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(UserDefaults, TypedValuesSurviveTheDeviceBeingReopened) {
    TestWorld t;
    const nlohmann::json topics = {"invitations_u1", "c1"};
    {
        // The scope makes the device current, so that current() answers its store. It must end
        // before the device is dropped below.
        platform::DeviceScope scope(t.device("phone"));
        auto& defaults = UserDefaults::current();
        EXPECT_FALSE(defaults.setString("MY_TD_CURRENT_USER_USERID", "u1"));
        // The smallest 64-bit integer, a value that a detour through a negated or narrower number
        // would lose.
        EXPECT_FALSE(defaults.setInteger("counter", INT64_MIN));
        EXPECT_FALSE(defaults.setDouble("ratio", 0.25));
        EXPECT_FALSE(defaults.setBool("u1_FIRST_OPENING_DONE", true));
        EXPECT_FALSE(defaults.setJson("KEY_ALL_PUSH_SUBSCRIPTIONS", topics));
        EXPECT_FALSE(defaults.setString("gone", "x"));
        // Set and removed before the reopening, so the later check shows that a removal reaches
        // the file too.
        EXPECT_FALSE(defaults.remove("gone"));
        ASSERT_FALSE(defaults.synchronize());
    }
    // Drops the device so that the next use of the name builds it anew and its values have to come
    // from the file.
    t.dropDevice("phone");

    platform::DeviceScope scope(t.device("phone"));
    auto& reopened = UserDefaults::current();
    EXPECT_EQ(reopened.stringValue("MY_TD_CURRENT_USER_USERID"), "u1");
    EXPECT_EQ(reopened.integerValue("counter"), INT64_MIN);
    EXPECT_EQ(reopened.doubleValue("ratio"), 0.25);
    EXPECT_EQ(reopened.boolValue("u1_FIRST_OPENING_DONE"), true);
    EXPECT_EQ(reopened.jsonValue("KEY_ALL_PUSH_SUBSCRIPTIONS"), topics);
    EXPECT_FALSE(reopened.jsonValue("gone").has_value());
    // Only the owner may read or write the file, and only the owner may enter its folder.
    EXPECT_EQ(modeOf(reopened.file()), 0600u);
    EXPECT_EQ(modeOf(reopened.file().parent_path()), 0700u);
}

TEST(UserDefaults, EveryChangeIsOnDiskWithoutSynchronize) {
    // A killed process never reaches synchronize(); what it set before must still be there.
    TempFolder folder;
    // The folder "library" does not exist yet; the first setter has to create it.
    const auto file = folder.path() / "library" / "user_defaults.json";
    UserDefaults writer(file);
    EXPECT_FALSE(writer.setString("DEVICE_UUID", "d-1"));
    EXPECT_FALSE(writer.setBool("flag", false));
    // Opened while the writer is still alive and without any synchronize(), so it can see only
    // what the setters wrote. A stored false must come back as false, not as a missing value.
    UserDefaults reader(file);
    EXPECT_EQ(reader.stringValue("DEVICE_UUID"), "d-1");
    EXPECT_EQ(reader.boolValue("flag"), false);
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        EXPECT_EQ(entry.path(), file) << "no temp file is left behind";
    }
}

TEST(UserDefaults, GettersAnswerNothingForAnotherType) {
    TempFolder folder;
    UserDefaults defaults(folder.path() / "d.json");
    EXPECT_FALSE(defaults.setString("text", "12"));
    EXPECT_FALSE(defaults.setDouble("whole", 2.0));
    EXPECT_FALSE(defaults.setDouble("half", 2.5));
    EXPECT_FALSE(defaults.setInteger("int", 7));
    // The largest unsigned 64-bit number is valid JSON but too big for a signed one, where
    // wrapping would turn it into -1.
    EXPECT_FALSE(defaults.setJson("huge", nlohmann::json(UINT64_MAX)));
    EXPECT_FALSE(defaults.integerValue("text"));
    EXPECT_FALSE(defaults.boolValue("int"));
    EXPECT_FALSE(defaults.stringValue("int"));
    // A real counts as an integer only when it is whole: 2.0 gives 2, while 2.5 gives nothing. In
    // the other direction the integer 7 reads as 7.0.
    EXPECT_EQ(defaults.integerValue("whole"), 2);
    EXPECT_FALSE(defaults.integerValue("half"));
    EXPECT_FALSE(defaults.integerValue("huge")) << "out of range is not wrapped";
    EXPECT_EQ(defaults.doubleValue("int"), 7.0);
    EXPECT_FALSE(defaults.integerValue("absent"));
}

TEST(UserDefaults, NonFiniteRealIsRefusedAndTheOldValueKept) {
    // JSON cannot hold NaN: it would be written as null and the key lost at the next reopen.
    TempFolder folder;
    const auto file = folder.path() / "d.json";
    UserDefaults defaults(file);
    EXPECT_FALSE(defaults.setDouble("ratio", 1.5));
    platform::LogCapture capture;
    // Here an error is expected: the setter refuses the value before it replaces anything.
    EXPECT_TRUE(defaults.setDouble("ratio", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(defaults.doubleValue("ratio"), 1.5);
    // A fresh store reads the file, so the old value is shown to be kept on disk and not just in
    // memory.
    EXPECT_EQ(UserDefaults(file).doubleValue("ratio"), 1.5);
    EXPECT_TRUE(capture.contains("non-finite"));
}

TEST(UserDefaults, CorruptFileReadsAsEmptyAndIsKeptAside) {
    // Each content holds nothing that can be kept, so the outcome is the same for all: the store
    // starts empty and the whole file is set aside. Some cases are broken as JSON, others are well
    // formed but not in the shape of the list. The binary text is given its length of 4 because it
    // begins with a zero byte, where a plain C string would end.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"torn", R"({"MY_TD_CURRENT_USER_USERID": "u1", "counter)"},
        {"not an object", R"(["u1"])"},
        {"binary", std::string("\x00\xff\xfe{", 4)},
        {"empty", ""},
        {"a line of the list that is no value", platform::checkedListText(nlohmann::json::object(), "defaults", 1, [](size_t) {
             // The line is built with a good check but has a key and no value, so it is refused
             // for its content and not for its check.
             return nlohmann::json{{"key", "MY_TD_CURRENT_USER_USERID"}};
         })},
        {"lines of the list without a key, or with a key that is no text",
         platform::checkedListText(nlohmann::json::object(), "defaults", 2,
                                   [](size_t i) { return i == 0 ? nlohmann::json{{"value", "u1"}} : nlohmann::json{{"key", 5}, {"value", "u1"}}; })},
        {"the older file, cut before its first value ends", "{\n \"MY_TD_CURRENT_USER_USERID\": \"u"},
        // Copied as it was read, the value would recurse until the stack ends the process.
        {"a value nested 100,000 deep, its check good",
         "{\"defaults\":[\n" + tandivo::test::checkedLineOf(R"({"key":"deep","value":)" + tandivo::test::nestedArrays(100000) + "}") + "\n]}\n"},
    };
    for (const auto& [what, contents] : cases) {
        SCOPED_TRACE(what);
        TempFolder folder;
        const auto file = folder.path() / "user_defaults.json";
        writeRaw(file, contents);
        // Must be alive before the store is opened, as the note about the damage is logged then.
        platform::LogCapture capture;
        {
            UserDefaults defaults(file);
            EXPECT_FALSE(defaults.stringValue("MY_TD_CURRENT_USER_USERID"));
            // The copy has to match byte for byte, so nothing of the damaged content is lost even
            // though the store starts empty.
            EXPECT_EQ(platform::textOf(*platform::readFile(folder.path() / "user_defaults.json.damaged-1")), contents)
                << "the damaged file is kept aside, out of the way of the next write";
            // Writes a new file under the usual name, which is free again since the damaged one
            // was moved away.
            EXPECT_FALSE(defaults.setString("DEVICE_UUID", "d-2"));
            EXPECT_FALSE(defaults.synchronize());
        }
        // Shows that the new file is a good one, and that it has the owner-only mode even though
        // the damaged file was written without regard to it.
        UserDefaults reopened(file);
        EXPECT_EQ(reopened.stringValue("DEVICE_UUID"), "d-2");
        EXPECT_EQ(modeOf(file), 0600u);
        EXPECT_TRUE(capture.contains("moved it aside as user_defaults.json.damaged-1"));
    }
}

// The older settings file holding no value is read as such, never taken for damage.
TEST(UserDefaults, AnOlderFileHoldingNoValueIsNoDamage) {
    TempFolder folder;
    const auto file = folder.path() / "user_defaults.json";
    // An empty object is what separates this case from the empty file above, which does count as
    // damage.
    writeRaw(file, "{}");
    platform::LogCapture capture;
    UserDefaults defaults(file);
    EXPECT_FALSE(defaults.stringValue("MY_TD_CURRENT_USER_USERID"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "user_defaults.json.damaged-1"));
    EXPECT_FALSE(capture.contains("damaged"));
}

// What tells the older settings file (one object over many lines, no value checked) from the list is more
// than one byte: the list with its second byte made a line break keeps every value, and an older file cut
// short keeps every value it still holds whole. Either is kept aside as it was.
TEST(UserDefaults, AByteChangedNeverMakesTheListReadAsTheOlderFileAndACutOlderFileKeepsItsWholeValues) {
    // One value of each kind, with the array last, so that a cut at the end of the file reaches
    // only "e".
    const nlohmann::json values = {{"a", "one"}, {"b", 2}, {"c", true}, {"d", "four"}, {"e", {"x", "y"}}};
    struct Case {
        const char* what;
        // Builds the damaged text. It is given the path because the first case needs a real list,
        // written there by the store itself; the second makes its text from the values alone.
        std::function<std::string(const std::filesystem::path& file)> damaged;
        // What must survive. In the cut file the seven lost bytes run from the closing brace back
        // to the letter y inside the array of "e", so "e" is torn and "a" to "d" are still whole.
        nlohmann::json kept;
    };
    const Case cases[] = {
        {"the list, its second byte a line break",
         [&](const std::filesystem::path& file) {
             {
                 // Closed at the end of this block, before the file is read back and changed.
                 UserDefaults defaults(file);
                 for (const auto& [key, value] : values.items()) EXPECT_FALSE(defaults.setJson(key, value));
             }
             std::string text = platform::textOf(*platform::readFile(file));
             // Only this one byte changes, so each value's line in the list is still intact.
             text[1] = '\n';
             return text;
         },
         values},
        {"the older file, its last 7 bytes cut off", [&](const std::filesystem::path&) { const auto text = values.dump(1); return text.substr(0, text.size() - 7); },
         {{"a", "one"}, {"b", 2}, {"c", true}, {"d", "four"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const auto file = folder.path() / "user_defaults.json";
        const std::string text = c.damaged(file);
        // Replaces whatever the case left at the path, so the store below opens the damaged text.
        writeRaw(file, text);
        platform::LogCapture capture;
        UserDefaults defaults(file);
        for (const auto& [key, value] : values.items()) {
            // A value is expected whole or not at all: for the cut file "e" must be absent, not an
            // array with fewer entries.
            EXPECT_EQ(defaults.jsonValue(key), c.kept.contains(key) ? std::optional<nlohmann::json>(value) : std::nullopt) << key;
        }
        // Set aside even though values were kept, so the torn part can still be looked at.
        EXPECT_EQ(platform::textOf(*platform::readFile(folder.path() / "user_defaults.json.damaged-1")), text);
        EXPECT_TRUE(capture.contains("moved it aside as user_defaults.json.damaged-1"));
        // This second store finds no damaged file to draw from, so "d" can come only from the file
        // written after the repair.
        EXPECT_EQ(UserDefaults(file).jsonValue("d"), c.kept.value("d", nlohmann::json())) << "written anew with the values kept";
    }
}

}  // namespace

namespace {

// Five small settings beside a value of 9 MB, against the 16 MiB (16,777,216 bytes) a start reads: one of
// 8 MB more is refused with its error and a line, the key keeping what it held, and one of 17 MB alike; one
// of 7 MB still goes in. The next start reads every value kept: none is set aside.
TEST(UserDefaults, AValuePastWhatAStartReadsIsRefusedAndTheOthersSurviveTheStart) {
    TempFolder folder;
    const auto file = folder.path() / "user_defaults.json";
    {
        UserDefaults defaults(file);
        for (int n = 1; n <= 5; ++n) EXPECT_FALSE(defaults.setInteger("small" + std::to_string(n), n));
        // The limit is on the whole file, so the sizes add up: 9,000,000 here and 8,000,000 more
        // make 17,000,000, past 16,777,216, while 9,000,000 and 7,000,000 make 16,000,000 and
        // leave room for the small values.
        EXPECT_FALSE(defaults.setString("big1", std::string(9'000'000, 'x')));
        // Gives the key a short value first, so the refusal below has something it must not lose.
        EXPECT_FALSE(defaults.setString("big2", "held before"));
        platform::LogCapture log;
        const auto refused = defaults.setString("big2", std::string(8'000'000, 'y'));
        ASSERT_TRUE(refused.has_value());
        EXPECT_NE(refused->description.find("past the 16777216 its next start reads"), std::string::npos) << refused->description;
        EXPECT_TRUE(log.contains("UserDefaults: refused the value of big2"));
        EXPECT_EQ(defaults.stringValue("big2"), "held before");
        // Too large even by itself, and under a new key, so after the refusal the key must not
        // exist at all.
        EXPECT_TRUE(defaults.setString("huge", std::string(17'000'000, 'z')).has_value());
        EXPECT_FALSE(defaults.jsonValue("huge"));
        // Set after two refusals, so it also shows that a refused value does not count towards the
        // size.
        EXPECT_FALSE(defaults.setString("big3", std::string(7'000'000, 'w'))) << "within the bound still";
    }
    // The bound holds for the file as written, with keys and checks included, not only for the sum
    // of the values.
    EXPECT_LE(std::filesystem::file_size(file), 16'777'216u);
    // Started before the store opens, so a note about damage at that moment would be caught.
    platform::LogCapture log;
    UserDefaults defaults(file);
    EXPECT_FALSE(log.contains("damaged"));
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(defaults.integerValue("small" + std::to_string(n)), n);
    // A missing key falls back to an empty text, so the check then fails on the size and not with
    // an exception.
    EXPECT_EQ(defaults.jsonValue("big1").value_or("").get<std::string>().size(), 9'000'000u);
    EXPECT_EQ(defaults.stringValue("big2"), "held before");
    EXPECT_EQ(defaults.jsonValue("big3").value_or("").get<std::string>().size(), 7'000'000u);
    EXPECT_FALSE(defaults.jsonValue("huge"));
}

}  // namespace

namespace {

// A defaults file that cannot be used (a link in its place) is never replaced, and each setter tells its
// caller so: the value is not kept.
TEST(UserDefaults, ASetterAnswersTheErrorOfAFileThatCannotBeUsed) {
    TempFolder folder;
    const auto file = folder.path() / "user_defaults.json";
    // The target holds a valid empty settings file, so the refusal can come only from the link and
    // not from what it leads to.
    writeRaw(folder.path() / "elsewhere.json", "{}");
    std::filesystem::create_symlink(folder.path() / "elsewhere.json", file);
    // Opening gives no error to the caller here; it is the setter that reports it.
    UserDefaults defaults(file);
    const auto refused = defaults.setString("member", "u1");
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->description.find("is a link"), std::string::npos) << refused->description;
    // A write that put a new file in place would have turned the link into a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(file));
}

}  // namespace
