#pragma once
// A Device's main-queue work asked for from anywhere: a screen or handler let go on a thread that does no
// Device's work, or in another Device's work, still ends what it observes inside its own Device.
#include "platform/runtime/queue.h"

namespace platform {

class Device;

// Runs task as device's main-queue work: at once when the caller is that work, otherwise later on its main
// queue as device's own, whoever asks (a queued task runs as the Device current when it was queued, so
// the caller's Device, or none, would be wrong). Dropped if device goes first.
void onMainQueueOf(Device& device, Task task);

}  // namespace platform
