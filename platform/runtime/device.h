#pragma once
// One installation of the application: its data folder (documents, caches, user defaults, store, saved
// session), its main queue, its clock, its credentials, its reachability and its process-wide objects
// (shared<T>()). Owned by whoever made it (a test, the executable); queued work holds it weakly.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/runtime/credentials.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/shared_registry.h"
#include "platform/runtime/subscription.h"

namespace platform {

class World;

class Device : public std::enable_shared_from_this<Device> {
public:
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The Device whose work the calling thread is doing. Aborts with a clear message outside any
    // Device's work (World-side code has no current Device); currentOrNull() asks without failing.
    static Device& current();
    static Device* currentOrNull();

    World& world() const { return *world_; }
    std::shared_ptr<World> worldPtr() const { return world_; }
    const std::string& name() const { return name_; }

    // <world data>/devices/<name>, with documents/, caches/, library/ and tmp/ below it, all owner-only.
    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    std::filesystem::path documentsFolder() const { return dataFolder_ / "documents"; }
    std::filesystem::path cachesFolder() const { return dataFolder_ / "caches"; }
    std::filesystem::path libraryFolder() const { return dataFolder_ / "library"; }
    std::filesystem::path temporaryFolder() const { return dataFolder_ / "tmp"; }

    Queue& mainQueue() const { return *mainQueue_; }
    bool isMainQueueCurrent() const { return Queue::current() == mainQueue_.get(); }

    // The device clock: World time plus this Device's skew (tests move a phone's clock off the server's).
    int64_t nowMs() const;
    void setClockSkew(int64_t skewMs) { skewMs_ = skewMs; }

    Credentials& credentials() { return credentials_; }

    // Whether this Device can reach the World's services; changed by World::setReachable.
    bool reachable() const { return reachable_.load(); }
    // Called with the new value on the thread that changed it.
    Subscription observeReachability(std::function<void(bool)> observer);

    // This Device's process-wide objects, created on first use with T(Device&) (or T()) and kept for the
    // life of the Device. Creation runs with this Device current.
    template <class T>
    T& shared() {
        return shared_.get<T>([this] {
            Scope scope(this);
            if constexpr (std::is_constructible_v<T, Device&>) return std::make_shared<T>(*this);
            else return std::make_shared<T>();
        });
    }
    template <class T>
    T* findShared() { return shared_.find<T>(); }

    // Test helper: runs fn at once, on the calling thread, as a task of this Device's main queue.
    void runAsMain(const std::function<void()>& fn);

private:
    friend class World;
    friend class DeviceScope;
    Device(std::shared_ptr<World> world, std::string name, std::filesystem::path dataFolder);
    void setReachable(bool reachable);

    struct Scope {
        explicit Scope(Device* device);
        ~Scope();
        Device* previous;
    };

    std::shared_ptr<World> world_;
    std::string name_;
    std::filesystem::path dataFolder_;
    std::shared_ptr<Queue> mainQueue_;
    std::atomic<int64_t> skewMs_{0};
    std::atomic<bool> reachable_{true};
    Credentials credentials_;
    std::mutex observersMutex_;
    std::map<int, std::function<void(bool)>> reachabilityObservers_;
    int nextObserver_ = 0;
    SharedRegistry shared_;
};

// Makes a Device current on this thread for its lifetime (tests, the executable's main).
class DeviceScope {
public:
    explicit DeviceScope(Device& device);
    ~DeviceScope();
    DeviceScope(const DeviceScope&) = delete;
    DeviceScope& operator=(const DeviceScope&) = delete;

private:
    Device* previous_;
};

// World-side work done from inside a Device's work (a server answering a Device's request): no Device is
// current within it, so what it queues belongs to the World and is not dropped with that Device.
class WorldSideScope {
public:
    WorldSideScope();
    ~WorldSideScope();
    WorldSideScope(const WorldSideScope&) = delete;
    WorldSideScope& operator=(const WorldSideScope&) = delete;

private:
    Device* previous_;
};

// Asserts that the calling code runs on the current Device's main queue (checks the queue, not the thread).
void assertMainQueue(const char* where);

}  // namespace platform
