// The hub admits to a conversation's live session its members alone, whatever token one holds, and a member
// who leaves the conversation is ended at the hub's next step in the session.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/live_video/live_session_fixture.h"

namespace tandivo::test {
namespace {

const std::string kNotHere = "failed: the member may not be in this conversation's session";

TEST_F(LiveSessionTest, TheHubAdmitsTheConversationsMembersAloneAndEndsOneWhoLeaves) {
    VideoPeer& pia = peer("pia");
    EXPECT_EQ(pia.events().events.front(), "connected");

    // Signed in as itself, with a token of the session: no member of the group, so not admitted.
    VideoPeer stranger(world_, "stranger");
    stranger.setConversation(kConversation);
    EXPECT_EQ(stranger.connect(session), std::nullopt);
    EXPECT_EQ(stranger.events().events, std::vector<std::string>{kNotHere});
    // Nor under a conversation whose session it is not, where it is a member.
    EXPECT_FALSE(cloud().setValue("test_marsek/conversations/-Nother/info",
                                  {{"details", {{"conversationId", "-Nother"}, {"conversation_type", "PRIVATE_GROUP"},
                                                {"streamingId", "session-other"}}},
                                   {"users", {{stranger.userId(), {{"userId", stranger.userId()}, {"status", "ACTIVE"}}}}}}));
    stranger.setConversation("-Nother");
    EXPECT_EQ(stranger.connect(session), std::nullopt);
    EXPECT_EQ(stranger.events().events.back(), kNotHere);

    // Pia leaves the group: the next newcomer's admission ends her connection before it hears of hers.
    EXPECT_FALSE(cloud().setValue(std::string("test_marsek/conversations/") + kConversation + "/info/users/" + pia.userId() + "/status",
                                  "LEFT"));
    VideoPeer& ugo = peer("ugo");
    EXPECT_EQ(pia.events().events.back(), kNotHere);
    EXPECT_EQ(ugo.events().streamNamed(pia.userId()), nullptr);
    EXPECT_EQ(hub().connectionCount(), 1u);
}

}  // namespace
}  // namespace tandivo::test
