/*
 * Records in a thread-local pointer which Device the calling thread works for, and runs a Device's
 * teardown, clock and reachability around it. Each scope saves the pointer and restores it on
 * exit, so scopes nest and must end in reverse order on the thread that opened them. Reachability
 * observers run with the changed Device as current.
 */
#include "platform/runtime/device.h"

#include <vector>

#include "platform/runtime/executor.h"
#include "platform/runtime/failure.h"
#include "platform/runtime/world.h"

namespace platform {
namespace {
thread_local Device* tCurrentDevice = nullptr;
}  // namespace

Device::Scope::Scope(Device* device) : previous(tCurrentDevice) { tCurrentDevice = device; }
Device::Scope::~Scope() { tCurrentDevice = previous; }

DeviceScope::DeviceScope(Device& device) : previous_(tCurrentDevice) { tCurrentDevice = &device; }
DeviceScope::~DeviceScope() { tCurrentDevice = previous_; }
WorldSideScope::WorldSideScope() : previous_(tCurrentDevice) { tCurrentDevice = nullptr; }
WorldSideScope::~WorldSideScope() { tCurrentDevice = previous_; }

Device::Device(std::shared_ptr<World> world, std::string name, std::filesystem::path dataFolder)
    : world_(std::move(world)), name_(std::move(name)), dataFolder_(std::move(dataFolder)) {
    mainQueue_ = world_->executor().makeQueue("main:" + name_, true);
}

Device::~Device() {
    {
        // Shared objects die with this Device current and its queue and World still alive. Its
        // weak pointer has expired by now, so tasks they queue are dropped, not run.
        Scope scope(this);
        shared_.clear();
    }
    world_->forget(this);
}

Device& Device::current() {
    if (!tCurrentDevice) reportFailure("Device::current() outside any Device's work (World-side code has no Device)");
    return *tCurrentDevice;
}

Device* Device::currentOrNull() { return tCurrentDevice; }

// World time 10000 with a skew of -3000 reads 7000.
int64_t Device::nowMs() const { return world_->nowMs() + skewMs_.load(); }

Subscription Device::observeReachability(std::function<void(bool)> observer) {
    std::lock_guard lock(observersMutex_);
    const int id = nextObserver_++;
    reachabilityObservers_.emplace(id, std::move(observer));
    // Held weakly because the subscription may outlive the Device; ending it then does nothing.
    return Subscription([weak = weak_from_this(), id] {
        if (auto device = weak.lock()) {
            std::lock_guard inner(device->observersMutex_);
            device->reachabilityObservers_.erase(id);
        }
    });
}

void Device::setReachable(bool reachable) {
    // The exchange yields the old value, so when several threads set the same value only the one
    // that changed it notifies.
    if (reachable_.exchange(reachable) == reachable) return;
    std::vector<std::function<void(bool)>> observers;
    {
        std::lock_guard lock(observersMutex_);
        for (auto& [id, observer] : reachabilityObservers_) observers.push_back(observer);
    }
    Scope scope(this);
    for (auto& observer : observers) observer(reachable);
}

void Device::runAsMain(const std::function<void()>& fn) {
    Scope scope(this);
    // Only marks the queue as current: fn neither waits for tasks already queued nor holds them
    // back.
    Executor::runAs(*mainQueue_, fn);
}

void assertMainQueue(const char* where) {
    Device* device = Device::currentOrNull();
    if (!device) {
        reportFailure(std::string(where) + ": must run on a Device's main queue, but runs outside any Device");
    } else if (!device->isMainQueueCurrent()) {
        const Queue* queue = Queue::current();
        reportFailure(std::string(where) + ": must run on the main queue of \"" + device->name() + "\", runs on " +
                      (queue ? queue->label() : std::string("no queue")));
    }
}

}  // namespace platform
