#pragma once
// Which of the Device's two cameras a publisher shows. Plain value, any thread.

namespace platform::video {

enum class VideoCameraPosition { Front, Back };

// "front" or "back", as views show it.
const char* videoCameraSide(VideoCameraPosition position);

}  // namespace platform::video
