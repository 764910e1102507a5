/*
 * Checks the reader for XML property lists and the main bundle that loads them from a folder.
 * Parsing answers either a value or an error with a code and a description, and the tests look at
 * ok() before they touch either. The typed readers then answer a value only where the stored kind
 * fits. The bundle adds a lookup by name, which must stay inside its folder.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "platform/foundation/files.h"
#include "platform/foundation/main_bundle.h"
#include "platform/foundation/property_list.h"
#include "platform/runtime/device.h"
#include "tests/support/json.h"
#include "tests/support/test_world.h"

namespace platform {
namespace {

using nlohmann::json;

// Wraps a body in the XML declaration, a comment and the plist element, so each successful parse
// also has to get past those.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- settings -->\n<plist version=\"1.0\">\n" + body +
           "\n</plist>\n";
}

TEST(PropertyList, ReadsEveryValueKindOfAConfigurationFile) {
    // Covers both forms of empty and boolean elements, spaces around a number and a plus sign. The
    // references &#233; and &#x4E2D; are the same kind of thing in decimal and hexadecimal, giving
    // U+00E9 and U+4E2D. The big integer is 2^53 + 1, which a double cannot hold, so it would come
    // back changed if it were read as a real.
    auto parsed = PropertyList::parse(plist(R"(<dict>
        <key>name</key><string>a &amp; b &lt;c&gt; &#233;&#x4E2D;</string>
        <key>empty</key><string/>
        <key>on</key><true/>
        <key>off</key><false></false>
        <key>count</key><integer> -42 </integer>
        <key>big</key><integer>+9007199254740993</integer>
        <key>ratio</key><real>0.5</real>
        <!-- a comment between entries -->
        <key>list</key><array><string>x</string><integer>1</integer></array>
        <key>nested</key><dict><key>k</key><string>v</string></dict>
        <key>none</key><dict/>
    </dict>)"));
    ASSERT_TRUE(parsed.ok()) << parsed.error->text();
    EXPECT_EQ(parsed.value->values(), json({{"name", "a & b <c> \u00e9\u4e2d"},
                                            {"empty", ""},
                                            {"on", true},
                                            {"off", false},
                                            {"count", -42},
                                            {"big", 9007199254740993LL},
                                            {"ratio", 0.5},
                                            {"list", {"x", 1}},
                                            {"nested", {{"k", "v"}}},
                                            {"none", json::object()}}));
}

TEST(PropertyList, TypedReadersAnswerOnlyForTheirKindAndNumbersServeAsBooleans) {
    auto parsed = PropertyList::parse(plist(
        "<dict><key>s</key><string>1</string><key>t</key><true/><key>i</key><integer>3</integer>"
        "<key>zero</key><integer>0</integer><key>r</key><real>2.5</real></dict>"));
    ASSERT_TRUE(parsed.ok());
    // Refers into the parse result, which must stay alive as long as the list is used.
    const PropertyList& list = *parsed.value;
    EXPECT_EQ(list.string("s"), "1");
    EXPECT_EQ(list.boolean("s"), std::nullopt);  // a text is no boolean
    EXPECT_EQ(list.integer("s"), std::nullopt);
    EXPECT_EQ(list.string("i"), std::nullopt);
    // Numbers and booleans stand in for each other here: 3 reads as true, 0 as false, and a true
    // reads as the integer 1. Text is never converted, not even "1".
    EXPECT_EQ(list.boolean("i"), true);
    EXPECT_EQ(list.boolean("zero"), false);
    EXPECT_EQ(list.integer("t"), 1);
    EXPECT_EQ(list.integer("r"), std::nullopt);  // a real is no integer
    EXPECT_EQ(list.string("missing"), std::nullopt);
    EXPECT_FALSE(list.contains("missing"));
}

TEST(PropertyList, MalformedInputAnswersAnErrorNamingWhatIsWrong) {
    struct Case {
        const char* text;
        const char* fragment;
    };
    // Each text breaks one rule, and the fragment beside it must appear in the description. The
    // integer of twenty nines is well formed but larger than a signed 64-bit number holds, so it
    // is refused like "12x" and not cut to fit. The reference &#0; is refused as a character
    // though its syntax is right.
    const Case cases[] = {
        {"", "expected an element"},
        {"<plist><string>x</string></plist>", "top-level value is not a <dict>"},
        {"<plist><dict><key>a</key></dict></plist>", "key \"a\" has no value"},
        {"<plist><dict><string>a</string></dict></plist>", "expected <key>"},
        {"<plist><dict><key>d</key><date>2025-01-01T00:00:00Z</date></dict></plist>", "unsupported element <date>"},
        {"<plist><dict><key>n</key><integer>12x</integer></dict></plist>", "not an integer"},
        {"<plist><dict><key>n</key><integer>99999999999999999999</integer></dict></plist>", "not an integer"},
        {"<plist><dict><key>r</key><real>one</real></dict></plist>", "not a real"},
        {"<plist><dict><key>s</key><string>&bogus;</string></dict></plist>", "bad character reference"},
        {"<plist><dict><key>s</key><string>&#0;</string></dict></plist>", "bad character reference"},
        {"<plist><dict><key>s</key><string>open", "unterminated"},
        {"<plist><dict></dict></plist><extra/>", "text after the end"},
        {"<plist><dict></array></plist>", "expected </dict>"},
        {"<plist/>", "holds no value"},
    };
    for (const Case& c : cases) {
        auto parsed = PropertyList::parse(c.text);
        ASSERT_FALSE(parsed.ok()) << c.text;
        // The code is the same for every malformed text; only the description tells the cases
        // apart.
        EXPECT_EQ(parsed.error->code, static_cast<int64_t>(PropertyListError::Malformed)) << c.text;
        EXPECT_NE(parsed.error->description.find(c.fragment), std::string::npos)
            << c.text << " -> " << parsed.error->description;
    }
}

TEST(PropertyList, DeepNestingIsRefusedInsteadOfExhaustingTheStack) {
    std::string text = "<plist><dict><key>k</key>";
    // The arrays are never closed, so the text is also unterminated. The error must still speak of
    // depth, which shows that the parser stops on the way down and not at the end of the text.
    for (int i = 0; i < 10000; ++i) text += "<array>";
    auto parsed = PropertyList::parse(text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error->description.find("nested too deeply"), std::string::npos);
}

TEST(MainBundle, ReadsListsFromItsFolderAndRefusesNamesThatLeaveIt) {
    tandivo::test::TestWorld world;
    Device& device = world.device("a");
    DeviceScope scope(device);
    const auto folder = world.folder() / "bundle";
    // Answers an error, so false means the folder is there.
    ASSERT_FALSE(ensureFolder(folder));
    std::ofstream(folder / "Info.plist") << plist("<dict><key>k</key><string>v</string></dict>");
    // This list exists and is valid, so "../Outside" can only be refused for its name, not because
    // nothing is found there.
    std::ofstream(world.folder() / "Outside.plist") << plist("<dict/>");
    MainBundle::current().setFolder(folder);

    auto read = MainBundle::current().propertyList("Info");
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value->string("k"), "v");
    for (const char* name : {"Missing", "../Outside", "", ".", ".."}) {
        auto refused = MainBundle::current().propertyList(name);
        ASSERT_FALSE(refused.ok()) << name;
        // A name that leaves the folder gives the same code as a missing file.
        EXPECT_EQ(refused.error->code, static_cast<int64_t>(PropertyListError::NotFound)) << name;
    }
}

}  // namespace
}  // namespace platform
