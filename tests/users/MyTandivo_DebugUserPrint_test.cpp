/*
 * Checks that the debug print writes no user header while nobody is logged in, and the header with
 * the member's record after log-in and the set-up of the local records.
 */
#include <gtest/gtest.h>

#include "core/MyTandivo.h"
#include "platform/foundation/log.h"
#include "tests/users/login_fixture.h"

namespace tandivo::test {
namespace {

TEST_F(LoginTest, DebugUserPrintWritesTheLoggedUsersRecordOnlyWhenSomeoneIsLoggedIn) {
    {
        platform::LogCapture log;
        MyTandivo::debugUserPrint();
        EXPECT_FALSE(log.contains("DATABASE USER"));
    }
    loggedInMember("ana@example.org");
    logged().initialize();
    world_.drain();
    platform::LogCapture log;
    MyTandivo::debugUserPrint();
    EXPECT_TRUE(log.contains("\n\nDATABASE USER:\n"));
    // The last name registerMember gives.
    EXPECT_TRUE(log.contains("Rossi")) << "the record follows the header";
}

}  // namespace
}  // namespace tandivo::test
