#pragma once
// Everything outside the phone: the executor (global and serial queues, timers), World time (the server
// clock), the data folder, settings, the World's services (cloud servers, video service, ...) and the
// Devices living in it. The tandivo executable makes one threaded World; each test makes a deterministic one.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime/queue.h"
#include "platform/runtime/shared_registry.h"

namespace platform {

class Device;
class Executor;

struct WorldOptions {
    enum class Mode { Deterministic, Threaded };
    std::filesystem::path dataFolder;  // created owner-only when missing
    Mode mode = Mode::Deterministic;
    uint64_t seed = 1;                 // deterministic: picks the order of runnable queues
    int64_t startTimeMs = 1765584000000;  // deterministic: World time at creation (2025-12-13 00:00 UTC)
    int threads = 4;                   // threaded: worker threads
    std::map<std::string, std::string> settings;  // deployment values (secrets, pass values, ports)
};

// Held by work running on real threads outside the executor (a transfer, a loopback server call);
// drain() waits until every ticket is released. Move-only; releases on destruction.
class InFlightTicket {
public:
    InFlightTicket() = default;
    InFlightTicket(std::shared_ptr<Executor> executor, uint64_t id) : executor_(std::move(executor)), id_(id) {}
    InFlightTicket(InFlightTicket&& other) noexcept;
    InFlightTicket& operator=(InFlightTicket&& other) noexcept;
    InFlightTicket(const InFlightTicket&) = delete;
    InFlightTicket& operator=(const InFlightTicket&) = delete;
    ~InFlightTicket() { release(); }
    void release();
    uint64_t id() const { return id_; }  // 0 once released

private:
    std::shared_ptr<Executor> executor_;
    uint64_t id_ = 0;
};

class World : public std::enable_shared_from_this<World> {
public:
    static std::shared_ptr<World> create(WorldOptions options);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    bool deterministic() const { return options_.mode == WorldOptions::Mode::Deterministic; }
    uint64_t seed() const { return options_.seed; }
    const std::filesystem::path& dataFolder() const { return options_.dataFolder; }

    // World time in milliseconds since 1970: the server clock. Virtual in deterministic mode.
    int64_t nowMs() const;

    // A deployment value, or fallback when unset.
    std::string setting(const std::string& key, const std::string& fallback = "") const;
    void setSetting(const std::string& key, std::string value);

    // Where a World service that listens on a port of its own answers (its base address), by service
    // name: "" while the service does not run. A service publishes it when it starts listening and
    // clears it when it stops.
    std::string serviceAddress(const std::string& service) const;
    void setServiceAddress(const std::string& service, std::string address);

    // A new installation of the application, with its data folder under devices/<name>. The caller owns it.
    std::shared_ptr<Device> makeDevice(const std::string& name);
    // Devices still alive, in creation order.
    std::vector<std::shared_ptr<Device>> devices() const;

    Queue& globalQueue(Priority priority = Priority::Default);
    std::shared_ptr<Queue> makeSerialQueue(const std::string& label);

    // Runs every queue until nothing is left (deterministic), or waits until the executor is quiet
    // (threaded). Waits for in-flight tickets too; fails naming the stuck one after limitMs of real time.
    // Timers not yet due do not count.
    void drain();
    // Deterministic: moves World time forward by ms, firing due timers in order and draining after each.
    void advance(int64_t ms);
    // Runs the executor until predicate() holds, advancing virtual time to due timers up to maxAdvanceMs.
    // Answers false (after printing what is pending) when it cannot become true.
    bool waitFor(const std::function<bool()>& predicate, int64_t maxAdvanceMs = 0);
    // What is queued, timed and in flight, for failure messages.
    std::string describePending() const;

    InFlightTicket beginInFlight(const std::string& what);
    // Work on a real thread hands task over to run on queue in the turn the executor gives it; the tickets
    // named (its own, and those of work waiting on it) count as parked until then (Executor::handOver).
    void handOver(Queue& queue, Task task, std::vector<uint64_t> tickets);

    // Cuts or restores every client of the Device from the World's services.
    void setReachable(Device& device, bool reachable);

    // The World's services, created on first use with T(World&).
    template <class T>
    T& shared() {
        return services_.get<T>([this] { return std::make_shared<T>(*this); });
    }

    Executor& executor() { return *executor_; }

private:
    explicit World(WorldOptions options);
    friend class Device;
    void forget(Device* device);

    WorldOptions options_;
    mutable std::mutex mutex_;
    std::shared_ptr<Executor> executor_;
    std::vector<std::weak_ptr<Device>> devices_;
    std::map<Priority, std::shared_ptr<Queue>> globalQueues_;  // every priority's, made with the World
    std::map<std::string, std::string> serviceAddresses_;  // guarded by mutex_
    SharedRegistry services_;
};

}  // namespace platform
