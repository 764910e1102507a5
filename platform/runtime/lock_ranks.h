#pragma once
// The documented lock order: a thread holding a lock may only take locks listed after it.
namespace platform::lock_rank {

inline constexpr int kManager = 100;          // a data-layer manager's own state (read-modify-write of rows)
inline constexpr int kStore = 200;            // the local object store (the data layer's store lock)
inline constexpr int kPushSubscriptions = 250;  // the push manager's topic list (callable under the store lock)
inline constexpr int kCloudClient = 300;      // a Device's cloud client state
inline constexpr int kCloudServer = 400;      // the World's cloud servers
inline constexpr int kRegistry = 500;         // listener and observer registries
inline constexpr int kLeaf = 900;             // small leaf state that calls nothing while held

}  // namespace platform::lock_rank
