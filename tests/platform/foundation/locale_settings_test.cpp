/*
 * Checks how locale settings turn raw language tags and time zone names into a normalised value,
 * and where that value starts from. The setters answer an error, so a false result means the
 * change was taken. Process defaults and environment variables are shared by the whole test
 * program, so the tests that change them save the old state first and put it back when done.
 */
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "platform/foundation/locale_settings.h"
#include "platform/runtime/device.h"
#include "tests/support/test_world.h"

using platform::LocaleSettings;
using platform::LocaleValue;

namespace {

TEST(LocaleSettings, TagsInAnySpellingBecomeBcp47) {
    // An encoding after the dot and a modifier after the @ are dropped, so "pt_BR.utf8@euro" gives
    // "pt-BR". C and POSIX name no language and stand for "en-US", while text that cannot be read
    // as a tag gives no value at all.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"de_CH", "de-CH"},
        {"de-ch", "de-CH"},
        {"de_CH.UTF-8", "de-CH"},
        {"pt_BR.utf8@euro", "pt-BR"},
        {"zh_Hant_TW", "zh-Hant-TW"},
        {"it", "it"},
        {"C", "en-US"},
        {"POSIX.UTF-8", "en-US"},
        {"", std::nullopt},
        {"garbage!!", std::nullopt},
        {"de__CH", std::nullopt},
    };
    for (const auto& [tag, expected] : cases) {
        EXPECT_EQ(LocaleSettings::languageTagFor(tag), expected) << '"' << tag << '"';
    }
}

TEST(LocaleSettings, SettersNormaliseAndRefuseUnusableValuesWithoutChangingAnything) {
    LocaleSettings settings;
    // The unusable entry is skipped without failing the call, and "de-ch" normalises to the
    // "de-CH" already listed, so four inputs leave two languages.
    ASSERT_FALSE(settings.setPreferredLanguages({"de_CH", "garbage!!", "de-ch", "en"}));
    ASSERT_FALSE(settings.setTimeZoneId("Europe/Zurich"));
    const LocaleValue pinned{{"de-CH", "en"}, "Europe/Zurich"};
    EXPECT_EQ(settings.get(), pinned);

    // Unlike the mixed list above, this one has no usable entry left, so the call fails and the
    // pinned value stays.
    EXPECT_TRUE(settings.setPreferredLanguages({"!!", ""}));
    EXPECT_TRUE(settings.setPreferredLanguages({}));
    EXPECT_TRUE(settings.setTimeZoneId("Mars/Olympus_Mons"));
    EXPECT_TRUE(settings.setTimeZoneId(""));
    EXPECT_EQ(settings.get(), pinned);
}

TEST(LocaleSettings, PinnedProcessDefaultsAreWhereNewDevicesStart) {
    // Process defaults outlive this test, so the earlier value is kept here and set again after
    // the world is gone.
    const LocaleValue before = LocaleSettings::processDefaults();
    {
        tandivo::test::TestWorld t;  // pins its own defaults: the test's pin comes after it
        ASSERT_FALSE(LocaleSettings::setProcessDefaults(LocaleValue{{"it_IT"}, "Europe/Rome"}));
        // Each refused call has one good half, and neither half may be taken over: the device
        // below must still start with both values of the first pin.
        EXPECT_TRUE(LocaleSettings::setProcessDefaults(LocaleValue{{"it_IT"}, "Nowhere/At_All"}));
        EXPECT_TRUE(LocaleSettings::setProcessDefaults(LocaleValue{{}, "UTC"}));
        platform::DeviceScope scope(t.device("phone"));
        EXPECT_EQ(LocaleSettings::current().get(), (LocaleValue{{"it-IT"}, "Europe/Rome"}));
    }
    ASSERT_FALSE(LocaleSettings::setProcessDefaults(before));
}

// Sets environment variables for one scope and puts the old values back.
class EnvironmentPatch {
public:
    void set(const char* name, const char* value) {
        // The old value is copied at once, because the pointer from getenv may no longer hold
        // after setenv changes the variable.
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~EnvironmentPatch() {
        // Goes backwards because a name set twice has two entries: the second holds the patch's
        // own first value, so the oldest entry must be restored last.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(LocaleSettings, EnvironmentGivesLanguagesInOrderAndTheZone) {
    EnvironmentPatch env;
    // LANGUAGE is a colon-separated list and comes first, and the language of LANG follows it. The
    // colon in front of the TZ value is not part of the zone's name.
    env.set("LANGUAGE", "fr_CH:de");
    env.set("LC_ALL", nullptr);
    env.set("LC_MESSAGES", nullptr);
    env.set("LANG", "de_CH.UTF-8");
    env.set("TZ", ":Europe/Zurich");
    EXPECT_EQ(LocaleSettings::environmentDefaults(), (LocaleValue{{"fr-CH", "de", "de-CH"}, "Europe/Zurich"}));

    env.set("LANGUAGE", nullptr);
    env.set("LANG", "C.UTF-8");
    env.set("TZ", "Nowhere/At_All");
    const LocaleValue fallback = LocaleSettings::environmentDefaults();
    EXPECT_EQ(fallback.preferredLanguages, std::vector<std::string>{"en-US"});
    // Which zone replaces an unknown TZ depends on the machine, so only its being a known one is
    // checked.
    EXPECT_TRUE(LocaleSettings::knownTimeZone(fallback.timeZoneId)) << fallback.timeZoneId;
}

}  // namespace
