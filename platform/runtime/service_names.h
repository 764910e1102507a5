#pragma once
// Names under which World services that listen on a port of their own publish their base address
// (World::serviceAddress), so that Device code can find them without including the service.

namespace platform {

// The standalone chat engine's backend (its cloud functions).
inline constexpr const char* kChatBackendService = "chat-backend";

}  // namespace platform
