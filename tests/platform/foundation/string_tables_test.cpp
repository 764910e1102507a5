/*
 * Checks the lookup of screen texts in JSON tables below a resources folder, and the tables that
 * ship with the program. A lookup has no error result: whatever goes wrong, it answers the key
 * itself, so the tests compare with the key to see a failure. One group works on small tables in a
 * temporary folder, the other reads the real resources and holds them to their format.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/files.h"
#include "platform/foundation/string_tables.h"
#include "tests/support/test_world.h"

using platform::StringTables;
using tandivo::test::TempFolder;

namespace {

// Each test gets its own folder, filled before its body runs: a good table with one value that is
// no text, a table cut off in the middle, and one outside the strings folder.
struct StringTablesFixture : ::testing::Test {
    TempFolder resources;
    StringTablesFixture() {
        std::filesystem::create_directories(resources.path() / "strings");
        write("strings/Fixture.json", R"({"strlocHello": "Ciao %@", "strlocCount": 5})");
        write("strings/Broken.json", R"({"strlocHello": "Ciao)");
        // Reachable only by a table name that climbs out of strings/.
        write("Outside.json", R"({"strlocHello": "outside"})");
    }
    // The stream is a temporary, so the file is written out and closed before the function
    // returns.
    void write(const std::string& relative, const std::string& text) {
        std::ofstream(resources.path() / relative) << text;
    }
};

TEST_F(StringTablesFixture, KnownKeyAnswersItsTextAndAnythingElseAnswersTheKey) {
    StringTables tables(resources.path());
    EXPECT_EQ(tables.text("strlocHello", "Fixture"), "Ciao %@");
    EXPECT_EQ(tables.text("strlocMissing", "Fixture"), "strlocMissing");
    EXPECT_EQ(tables.text("strlocCount", "Fixture"), "strlocCount") << "a value that is not a text";
    EXPECT_EQ(tables.text("strlocHello", "Absent"), "strlocHello");
    EXPECT_EQ(tables.text("strlocHello", "Broken"), "strlocHello");
    // Without a table name the default table is used, and the fixture writes none.
    EXPECT_EQ(tables.text("strlocHello"), "strlocHello") << "no default table in this folder";
}

TEST_F(StringTablesFixture, TableNamesCannotLeaveTheStringsFolder) {
    StringTables tables(resources.path());
    // The first name points at a real table that holds this very key, so the answer would be
    // "outside" if the name were followed. The empty name and ".." name no table at all.
    for (const char* name : {"../Outside", "sub/Fixture", "", ".."}) {
        EXPECT_EQ(tables.text("strlocHello", name), "strlocHello") << '"' << name << '"';
    }
}

// Keys allowed in the default table without the "strloc" prefix; adding another unprefixed key to
// Localizable means adding it here too.
const std::set<std::string> kChatScreensDefaultKeys = {
    "copy", "info", "Failed", "Sending", "Queued", "Sent", "Server received", "Recipient received", "Recipient seen",
    "Network Error Title", "Network Error Message", "Copia URL", "Open in Safari", "Cancel", "OK",
    "Attach", "Photo", "Photo from library", "Dropbox", "Remove Photo", "Show Photo"};

// A run told where its resources are (an executable away from the tree it was built from) reads them there;
// told nothing, or an empty name, it reads the tree's own.
TEST_F(StringTablesFixture, TheResourcesFolderIsTheOneTheRunIsToldOf) {
    // Copied into a string because the pointer from getenv may not outlast the setenv below.
    const char* before = std::getenv("TANDIVO_RESOURCES");
    const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("TANDIVO_RESOURCES", resources.path().c_str(), 1);
    EXPECT_EQ(StringTables::resourcesFolder(), resources.path());
    // Empty comes first and unset last, so the variable is left unset after the loop.
    for (const char* unset : std::initializer_list<const char*>{"", nullptr}) {
        if (unset) ::setenv("TANDIVO_RESOURCES", unset, 1);
        else ::unsetenv("TANDIVO_RESOURCES");
        EXPECT_NE(StringTables::resourcesFolder(), resources.path());
        EXPECT_TRUE(std::filesystem::is_directory(StringTables::resourcesFolder() / "strings"));
    }
    // Nothing to do when it was not set before, as the last round of the loop has already removed
    // it.
    if (kept) ::setenv("TANDIVO_RESOURCES", kept->c_str(), 1);
}

TEST(StringTables, ShippedTablesAreFlatTextsUnderStrlocKeys) {
    const auto folder = StringTables::resourcesFolder() / "strings";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    for (const char* table : {"Localizable", "Chat"}) {
        SCOPED_TRACE(table);
        auto contents = platform::readFile(folder / (std::string(table) + ".json"));
        ASSERT_TRUE(contents);
        // A key given twice keeps only its last text, silently: two merged branches did that once.
        std::map<std::string, int> keys;
        // A parsed object can no longer show a repeated key, so the callback counts keys while
        // they are read. The final false turns exceptions off: broken JSON gives a discarded
        // value, which fails the object check below.
        auto parsed = nlohmann::json::parse(
            contents->begin(), contents->end(),
            [&keys](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsedKey) {
                // Depth 1 is the outermost object, so keys of anything nested would not be
                // counted.
                if (event == nlohmann::json::parse_event_t::key && depth == 1) ++keys[parsedKey.get<std::string>()];
                // True keeps the element; false would drop it from the parsed result.
                return true;
            },
            false);
        ASSERT_TRUE(parsed.is_object());
        for (const auto& [key, count] : keys) EXPECT_EQ(count, 1) << key << " is given twice";
        for (const auto& [key, value] : parsed.items()) {
            EXPECT_TRUE(value.is_string()) << key;
            // The chat screens read a few texts of the default table under their own names.
            if (std::string(table) == "Localizable" && !kChatScreensDefaultKeys.count(key)) {
                // Position 0 makes this a test for the prefix. Tables other than Localizable are
                // not held to it.
                EXPECT_EQ(key.rfind("strloc", 0), 0u) << key;
            }
        }
    }
    // Ties the lookup to the shipped tables: a missing key would come back as itself, not as the
    // Italian text.
    EXPECT_EQ(platform::localizedString("strlocAlertErrorTitle"), "Errore");
}

}  // namespace
