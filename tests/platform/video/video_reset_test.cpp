// Whoever signed up with an address not theirs holds the account until its owner resets the password there:
// a live video connection admitted before the reset ends with it, before it hears, sees or sends anything
// more, while the others' go on.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cloud/auth/server.h"
#include "platform/runtime/world.h"
#include "platform/video/video_publisher.h"
#include "tests/platform/video/video_fixture.h"

namespace tandivo::test {
namespace {

TEST_F(VideoTest, APasswordResetEndsTheConnectionsAdmittedBeforeIt) {
    VideoPeer ward(t, "ward");  // signed up with ward@example.com, which is not theirs
    VideoPeer bea(t, "bea");
    ward.join(sessionId);
    bea.join(sessionId);
    ward.subscribeAll();
    bea.subscribeAll();
    const std::string wardStream = ward.publisher()->streamId();
    uint64_t delivered = hub().framesDelivered();
    t.advance(1000);
    EXPECT_EQ(hub().framesDelivered() - delivered, 30u) << "15 frames a second each way";

    auto& auth = t.world().shared<platform::cloud::AuthServer>();
    ASSERT_FALSE(auth.sendPasswordReset("ward@example.com"));
    ASSERT_FALSE(auth.confirmPasswordReset(auth.passwordResetOutbox().back().code, "owner's own"));

    // The next frame is the hub's next step: the squatter's connection ends there, its camera with it.
    delivered = hub().framesDelivered();
    t.advance(1000);
    EXPECT_EQ(hub().framesDelivered() - delivered, 0u) << "neither to the squatter nor from its camera";
    EXPECT_EQ(ward.events().events.back(), "failed: a password reset ended the sign-in the connection was admitted under");
    EXPECT_EQ(bea.events().events.back(), "stream destroyed " + wardStream + " " + ward.userId());
    EXPECT_EQ(hub().connectionCount(), 1u);

    // A newcomer hears of Bea's stream alone, and Bea's of the newcomer's; the squatter of nothing.
    const size_t heardBefore = ward.events().events.size();
    VideoPeer carl(t, "carl");
    carl.join(sessionId);
    carl.subscribeAll();
    EXPECT_EQ(carl.events().streamNamed(ward.userId()), nullptr);
    EXPECT_NE(carl.events().streamNamed(bea.userId()), nullptr);
    EXPECT_NE(bea.events().streamNamed(carl.userId()), nullptr);
    EXPECT_EQ(ward.events().events.size(), heardBefore);
}

// A connection that comes after the reset with the squatter's old sign-in is refused as any other would be.
TEST_F(VideoTest, ASignInFromBeforeAResetIsNotAdmitted) {
    VideoPeer ward(t, "ward");
    auto& auth = t.world().shared<platform::cloud::AuthServer>();
    ASSERT_FALSE(auth.sendPasswordReset("ward@example.com"));
    ASSERT_FALSE(auth.confirmPasswordReset(auth.passwordResetOutbox().back().code, "owner's own"));
    EXPECT_EQ(ward.connect(sessionId), std::nullopt);
    EXPECT_EQ(ward.events().events, (std::vector<std::string>{"failed: the Device is not signed in as the token's member"}));
    EXPECT_EQ(hub().connectionCount(), 0u);
}

}  // namespace
}  // namespace tandivo::test
