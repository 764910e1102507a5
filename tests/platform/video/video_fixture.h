#pragma once
// The World of live video tests: sign-ups made cheap, video tokens that live two seconds, one session id,
// and a test screen per Device that shows its own camera above the views of the others.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/video/video_hub.h"
#include "tests/support/test_world.h"
#include "tests/support/video/video_peer.h"

namespace tandivo::test {

inline constexpr int64_t kVideoTokenLifetimeMs = 2000;

class VideoTest : public ::testing::Test {
public:
    platform::video::VideoHub& hub() { return t.world().shared<platform::video::VideoHub>(); }

    // Each peer joins the session in turn, then each subscribes to all the others.
    void joinAndSubscribe(std::initializer_list<VideoPeer*> peers);

    // Puts peer's own view and the views of the others (by user id) on its Device's screen, draws it and
    // answers the picture; with TANDIVO_UI_PNGS set to a folder, also writes it there as <file>.
    platform::media::Image screenOf(VideoPeer& peer, const std::vector<std::string>& others, const std::string& file);

    TestWorld t{{{"auth.pbkdf2Iterations", "2"}, {"video.token_lifetime_ms", std::to_string(kVideoTokenLifetimeMs)}}};
    const std::string sessionId = hub().createSessionId();
};

}  // namespace tandivo::test
