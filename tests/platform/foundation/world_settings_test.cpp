#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/log.h"
#include "platform/foundation/world_settings.h"
#include "tests/support/test_world.h"

namespace {

// A setting that is not one positive whole number, digits only, gives the fallback and a log line: a
// negative or wrapped value must never reach a limit or a period taken from it.
TEST(WorldSettings, APositiveSettingIsTheNumberOrTheFallback) {
    struct Case {
        const char* text;
        int64_t expected;
        bool logged;
    };
    const Case cases[] = {
        {"12", 12, false},
        {"9223372036854775807", 9223372036854775807, false},
        {"0", 7, true},
        {"-5", 7, true},
        {"12x", 7, true},
        {" 12", 7, true},
        {"+12", 7, true},
        {"99999999999999999999", 7, true},
    };
    for (const Case& c : cases) {
        tandivo::test::TestWorld t{{{"service.limit", c.text}}};
        platform::LogCapture log;
        EXPECT_EQ(platform::positiveSetting(t.world(), "service.limit", 7), c.expected) << c.text;
        EXPECT_EQ(log.contains("setting service.limit is not a positive number; using 7"), c.logged) << c.text;
    }
    tandivo::test::TestWorld unset;
    platform::LogCapture log;
    EXPECT_EQ(platform::positiveSetting(unset.world(), "service.limit", 7), 7);
    EXPECT_TRUE(log.lines().empty()) << "an unset setting is no mistake";
}

}  // namespace
