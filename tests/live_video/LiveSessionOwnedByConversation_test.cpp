// A live session belongs to the conversation that owns it, and only while its member may be there: a hostile
// member's raw client copies a session's id into a group of its own, or leaves, or is taken out, and the hub
// gives it nothing of the session from that moment, under the shipped rules.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/video/video_publisher.h"
#include "tests/core/application_nodes.h"
#include "tests/live_video/live_session_fixture.h"
#include "tests/support/cloud_peer.h"

namespace tandivo::test {
namespace {

const std::string kNotHere = "failed: the member may not be in this conversation's session";

// Pia and Ugo publish in the group's session and watch each other.
class OwnedSessionTest : public LiveSessionTest {
protected:
    OwnedSessionTest() : pia(peer("pia")), ugo(peer("ugo")) {
        pia.subscribeAll();
        ugo.subscribeAll();
    }
    // Frames the hub hands out in a second of World time.
    uint64_t framesInASecond() {
        const uint64_t before = hub().framesDelivered();
        world_.advance(1000);
        return hub().framesDelivered() - before;
    }
    // A group of uid's own, made through its raw client as the application would, naming the session.
    void groupNaming(const std::string& conversationId, const std::string& uid) {
        CloudPeer own(world_, uid);
        nlohmann::json node = ApplicationNodes::group(conversationId, uid);
        node["details"]["streamingId"] = session;
        ASSERT_EQ(own.write(ApplicationNodes::path("conversations/" + conversationId + "/info"), node, true), std::nullopt)
            << "the rules take any text for a new group's session";
    }

    VideoPeer& pia;
    VideoPeer& ugo;
};

TEST_F(OwnedSessionTest, AnIdCopiedIntoAGroupMadeForThePurposeReachesNothingOfTheSession) {
    ASSERT_EQ(framesInASecond(), 30u) << "15 frames a second each way";
    struct Case {
        const char* who;
        std::function<void(VideoPeer&)> arrange;
    };
    const Case cases[] = {
        {"an outsider given the id", [](VideoPeer&) {}},
        {"a member who read the id, then left",
         [&](VideoPeer& squatter) {
             addMember(squatter.userId());
             CloudPeer own(world_, squatter.userId());
             ASSERT_EQ(own.write(ApplicationNodes::path(std::string("conversations/") + kConversation + "/info/users/" +
                                                        squatter.userId() + "/status"),
                                 "LEFT"),
                       std::nullopt);
         }},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        VideoPeer squatter(world_, "squatter" + std::to_string(++number));
        c.arrange(squatter);
        const std::string own = "-Nsquat" + std::to_string(number);
        groupNaming(own, squatter.userId());
        squatter.setConversation(own);
        const size_t piaHeard = pia.events().events.size();

        // Admitted to its own group's session, which only shares the id: nobody's stream is there.
        squatter.join(session);
        squatter.subscribeAll();
        EXPECT_EQ(squatter.events().events.front(), "connected");
        EXPECT_EQ(squatter.events().streamNamed(pia.userId()), nullptr);
        EXPECT_EQ(squatter.events().streamNamed(ugo.userId()), nullptr);
        EXPECT_EQ(pia.events().events.size(), piaHeard) << "the members hear nothing of its camera";
        EXPECT_EQ(ugo.events().streamNamed(squatter.userId()), nullptr);
        EXPECT_EQ(framesInASecond(), 30u) << "nothing to the squatter, nothing from it";

        // Its own group's name with another conversation's: refused as before.
        squatter.setConversation(kConversation);
        EXPECT_EQ(squatter.connect(session), std::nullopt);
        EXPECT_EQ(squatter.events().events.back(), kNotHere);
        squatter.releaseSession();
    }
}

// Frames follow the membership as it is now: the first delivery after a leave or a removal hands none to the
// member who went, and none of its own to the others, with nobody else connecting, publishing or subscribing.
TEST_F(OwnedSessionTest, AMemberWhoGoesGetsAndSendsNoFrameFromTheNextDeliveryOn) {
    VideoPeer& vera = peer("vera");
    pia.subscribeAll();
    ugo.subscribeAll();
    vera.subscribeAll();
    ASSERT_EQ(framesInASecond(), 90u) << "three cameras, each watched by two";
    struct Case {
        const char* how;
        VideoPeer& who;
        std::function<void()> go;
        uint64_t framesAfter;
    };
    const std::string users = std::string("conversations/") + kConversation + "/info/users/";
    const Case cases[] = {
        {"leaves", pia,
         [&] {
             CloudPeer own(world_, pia.userId());
             ASSERT_EQ(own.write(ApplicationNodes::path(users + pia.userId() + "/status"), "LEFT"), std::nullopt);
         },
         30},  // Ugo and Vera watching each other
        {"is taken out", vera, [&] { ASSERT_FALSE(cloud().setValue(ApplicationNodes::path(users + vera.userId()), nullptr)); },
         0},  // Ugo alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string streamId = c.who.publisher()->streamId();
        c.go();
        const size_t othersHeard = ugo.events().events.size();
        EXPECT_EQ(framesInASecond(), c.framesAfter);
        EXPECT_EQ(c.who.events().events.back(), kNotHere);
        EXPECT_EQ(ugo.events().events.at(othersHeard), "stream destroyed " + streamId + " " + c.who.userId());
    }
}

}  // namespace
}  // namespace tandivo::test
