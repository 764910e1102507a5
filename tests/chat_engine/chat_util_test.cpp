/*
 * Pins what ChatUtil and ChatStringUtil return for cloud paths, sanitized ids, member texts,
 * random strings, dates, circle pictures and folders. Calls that depend on the signed-in user, the
 * locale or the clock run in onMain on device a, since their answers come from that device's
 * state. The two time tests first call atTenInTheMorning, which fixes locale, zone and clock;
 * their tables then give ages that are subtracted from kNow. The exact Italian texts hold only
 * under that setup.
 */
#include <set>

#include <gtest/gtest.h>

#include "chat_engine/ChatStringUtil.h"
#include "chat_engine/ChatUtil.h"
#include "platform/media/image.h"
#include "tests/support/chat_fixture.h"

namespace tandivo::chat::test {
namespace {

// Being 64-bit, it keeps the long ages in range: 400 days come to 34,560,000,000 ms, more than a
// 32-bit int holds.
constexpr int64_t kHour = 3600 * 1000;
// 2025-12-13 10:00 UTC, 11:00 in Rome: a Saturday.
constexpr int64_t kNow = 1765620000000;

class ChatUtilTest : public ChatFixture {
protected:
    void atTenInTheMorning() {
        pinLocale(a, "it-IT", "Europe/Rome");
        // The step is the difference to kNow, so the clock reads exactly kNow whatever time the
        // world started at.
        world.advance(kNow - world.world().nowMs());
    }
};

TEST_F(ChatUtilTest, PathsAreScopedByTheTenantAndTheSignedInUser) {
    onMain([] {
        // Unconfigured, the tenant and user parts are simply empty.
        EXPECT_EQ(ChatUtil::conversationPathForUser("u", "c"), "apps//users/u/conversations/c");
        ChatManager::configureWithAppId("t1");
        ChatManager::getInstance()->loggedUser = ChatUser("me", "Me");
        // The plain path helper gives no leading slash, while the text of a reference's path, on
        // the next line, starts with one.
        EXPECT_EQ(ChatUtil::conversationPathForUser("u", "c"), "apps/t1/users/u/conversations/c");
        EXPECT_EQ(ChatUtil::conversationRefForUser("u", "c").path().text(), "/apps/t1/users/u/conversations/c");
        // No user is passed here, nor to groupsPath below: the "me" in both results comes from
        // loggedUser. mainGroupsPath and contactsPath depend on the tenant alone.
        EXPECT_EQ(ChatUtil::conversationMessagesRef("c").path().text(), "/apps/t1/users/me/messages/c");
        EXPECT_EQ(ChatUtil::conversationsPathForUserId("u"), "/apps/t1/users/u/conversations");
        EXPECT_EQ(ChatUtil::archivedConversationsPathForUserId("u"), "/apps/t1/users/u/archived_conversations");
        EXPECT_EQ(ChatUtil::mainGroupsPath(), "/apps/t1/groups");
        EXPECT_EQ(ChatUtil::groupsPath(), "/apps/t1/users/me/groups");
        EXPECT_EQ(ChatUtil::contactsPath(), "/apps/t1/contacts");
        EXPECT_EQ(ChatUtil::contactPathOfUser("u"), "/apps/t1/contacts/u");
        EXPECT_EQ(ChatUtil::userPath("u"), "/apps/t1/users/u");
    });
}

TEST_F(ChatUtilTest, SanitizedNodeReplacesItsSixCharactersOnly) {
    // The six are the dot, #, $, both square brackets and the hyphen. The slash, the space and the
    // accented letter pass through, so the result can still hold a path separator.
    EXPECT_EQ(ChatUtil::sanitizedNode("a.b#c$d[e]f-g/h é"), "a_b_c_d_e_f_g/h é");
    EXPECT_EQ(ChatUtil::sanitizedUserId("x.y@mail.com"), "x_y@mail_com");
    EXPECT_EQ(ChatUtil::sanitizedNode(""), "");
}

TEST_F(ChatUtilTest, GroupMembersAsDisplayTexts) {
    EXPECT_EQ(ChatUtil::groupMembersAsStringForUI({{"u1", 1}, {"u2", 1}, {"u3", 1}}), "u1, u2, u3");
    EXPECT_EQ(ChatUtil::groupMembersAsStringForUI({}), "");

    ChatUser spaced("u4", "  Dora  Lee ");
    ChatUser unnamed;
    unnamed.userId = "u5";
    const struct {
        std::vector<ChatUser> members;
        const char* expected;
    } cases[] = {
        {{}, ""},
        {{ChatUser("u1", "Ann Lee")}, "Ann"},
        {{ChatUser("u1", "Ann Lee"), ChatUser("u2", "Bob"), ChatUser("u3", "Cy Young")}, "Ann, Bob, Cy"},
        {{spaced, ChatUser("u1", "Ann")}, "Dora, Ann"},
        {{unnamed, ChatUser("u1", "Ann")}, ", Ann"},  // no stored name: first and last name, both empty
        // A member that shares the last member's id gets no comma either.
        {{ChatUser("u1", "Ann"), ChatUser("u2", "Bob"), ChatUser("u1", "Ann again")}, "AnnBob, Ann"},
    };
    // The comma is decided by comparing ids, not positions. In the last case the first member's u1
    // equals the last member's u1, so no comma follows "Ann"; Bob's u2 differs and gets one,
    // giving "AnnBob, Ann".
    for (const auto& c : cases) EXPECT_EQ(ChatUtil::groupMembersFullnamesAsStringForUI(c.members), c.expected);

    // Each id becomes both key and value, and the map sorts its keys, so the order {"b", "a"} is
    // lost and the array comes back as a, b.
    const auto dictionary = ChatUtil::groupMembersAsDictionary({"b", "a"});
    EXPECT_EQ(dictionary, (std::map<std::string, std::string>{{"a", "a"}, {"b", "b"}}));
    EXPECT_EQ(ChatUtil::groupMembersAsArray(dictionary), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ChatUtilTest, RandomStringsAreTwentyLettersOrDigits) {
    std::set<std::string> seen;
    platform::DeviceScope scope(a);
    for (int i = 0; i < 50; ++i) {
        // The argument does not set the length: 4 goes in and 20 characters come out.
        const std::string text = ChatUtil::randomString(4);
        ASSERT_EQ(text.size(), 20u);
        // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
        for (char c : text) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << text;
        seen.insert(text);
    }
    // The set drops duplicates, so 50 entries after 50 draws means no two strings were equal.
    EXPECT_EQ(seen.size(), 50u);
}

TEST_F(ChatUtilTest, TheListDateTextOnTheWorldsClock) {
    atTenInTheMorning();
    // The ages come mostly in pairs either side of a change of wording, such as 119 s and 120 s.
    // Beyond 5400 s the day in Rome matters: kNow is 11:00 there, so midnight lies exactly 11
    // hours back.
    const struct {
        int64_t agoMs;
        const char* expected;
    } cases[] = {
        {59 * 1000, "pochi secondi fa"},
        {-30 * 1000, "pochi secondi fa"},  // a date in the future
        {60 * 1000, "circa un minuto fa"},
        {119 * 1000, "circa un minuto fa"},
        {120 * 1000, "2 minuti fa"},
        {3599 * 1000, "59 minuti fa"},
        {3600 * 1000, "circa un'ora fa"},
        {5399 * 1000, "circa un'ora fa"},
        {5400 * 1000, "09:30"},                // earlier today
        {11 * kHour - 1000, "00:00"},          // the first second of today
        {11 * kHour + 1000, "ieri"},           // 23:59:59 yesterday
        {24 * kHour, "ieri"},                  // exactly a day ago, still yesterday
        {24 * kHour + 1000, "ieri"},
        {36 * kHour, "giovedì"},               // 23:00 on Thursday
        {3 * 24 * kHour, "mercoledì"},
        {6 * 24 * kHour, "domenica"},          // exactly 518400 seconds
        {6 * 24 * kHour + 1000, "07/12/25"},   // "ShortDateFormat"
        {400LL * 24 * kHour, "08/11/24"},
    };
    onMain([&] {
        for (const auto& c : cases) {
            EXPECT_EQ(ChatUtil::timeFromNowToStringFormattedForConversation(kNow - c.agoMs), c.expected)
                << c.agoMs / 1000 << " s ago";
        }
        // One millisecond either side of midnight in Rome: 23:59:59.999 is yesterday, 00:00:00.001
        // is not.
        EXPECT_TRUE(ChatUtil::isYesterday(kNow - 11 * kHour - 1));
        EXPECT_FALSE(ChatUtil::isYesterday(kNow - 11 * kHour + 1));
        EXPECT_EQ(ChatUtil::daysBetweenDate(kNow - 11 * kHour - 1, kNow), 1);
        EXPECT_EQ(ChatStringUtil::daysBetweenDate(kNow, kNow - 36 * kHour), -2);
    });
}

TEST_F(ChatUtilTest, TheRelativeTimeOnTheWorldsClock) {
    atTenInTheMorning();
    // Unlike the list's text, this one goes on counting hours up to a full day, cutting fractions:
    // 5400 s is 1.5 hours and reads "1 ore fa". One second past 24 hours it turns to a date, here
    // Friday 10:59:59.
    const struct {
        int64_t agoMs;
        const char* expected;
    } cases[] = {
        {0, "pochi secondi fa"},
        {-5000, "pochi secondi fa"},
        {90 * 1000, "circa un minuto fa"},
        {150 * 1000, "2 minuti fa"},
        {4000 * 1000, "circa un'ora fa"},
        {5400 * 1000, "1 ore fa"},
        {86400 * 1000, "24 ore fa"},
        {86401 * 1000, "Venerdì 12 Dicembre, 10:59"},  // "TimeToStringDateFormat", capitalised
    };
    onMain([&] {
        for (const auto& c : cases) {
            EXPECT_EQ(ChatStringUtil::timeFromNowToString(kNow - c.agoMs), c.expected) << c.agoMs / 1000 << " s ago";
        }
    });
}

TEST_F(ChatUtilTest, CircleImageSqueezesTheWholePictureIntoHalfTheShorterSide) {
    using platform::media::Image;
    using platform::media::Rgba;
    const Rgba red{255, 0, 0, 255};
    const Rgba blue{0, 0, 255, 255};
    Image image(200, 100, red);
    for (int y = 0; y < 100; ++y) {
        for (int x = 100; x < 200; ++x) image.setPixel(x, y, blue);
    }
    // Half of the shorter side, 100, gives a 50 by 50 result. The colours meet at its column 25,
    // so columns 10 and 40 fall clearly on either side.
    auto circle = ChatUtil::circleImage(image);
    ASSERT_TRUE(circle.ok());
    EXPECT_EQ(circle.value->width(), 50);
    EXPECT_EQ(circle.value->height(), 50);
    EXPECT_EQ(circle.value->pixel(0, 0).a, 0);     // outside the circle
    EXPECT_EQ(circle.value->pixel(49, 49).a, 0);
    EXPECT_EQ(circle.value->pixel(10, 25), red);   // the left half of the picture on the left
    EXPECT_EQ(circle.value->pixel(40, 25), blue);  // and the right half on the right

    // The side is counted in points: a picture at scale 2 keeps its scale.
    image.setScale(2);
    // At scale 2 the 200 by 100 pixels are 100 by 50 points. Half the shorter side is 25 points,
    // which is again 50 pixels.
    auto sharp = ChatUtil::circleImage(image);
    ASSERT_TRUE(sharp.ok());
    EXPECT_EQ(sharp.value->width(), 50);
    EXPECT_DOUBLE_EQ(sharp.value->pointWidth(), 25);

    EXPECT_FALSE(ChatUtil::circleImage(Image()).ok());
}

TEST_F(ChatUtilTest, AbsoluteFolderPathStaysInTheDocumentsFolder) {
    onMain([&] {
        EXPECT_EQ(*ChatUtil::absoluteFolderPath("profileImageCache").value, a.documentsFolder() / "profileImageCache");
        // A name that climbs out with ".." is an error, and so is an empty one, which does not
        // stand for the documents folder itself.
        EXPECT_FALSE(ChatUtil::absoluteFolderPath("../caches").ok());
        EXPECT_FALSE(ChatUtil::absoluteFolderPath("").ok());
    });
}

}  // namespace
}  // namespace tandivo::chat::test
