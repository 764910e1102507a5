/*
 * Builds a World around one shared executor and forwards time, queue and waiting calls to it,
 * while settings, service addresses and the device list are kept here under mutex_. Creation has
 * two steps: the constructor prepares the data folder, the executor and the global queues, then
 * create() starts the executor. Devices are held weakly, so the list does not keep them alive.
 * In-flight tickets share ownership of the executor and can therefore be released even after the
 * World is gone.
 */
#include "platform/runtime/world.h"

#include <algorithm>
#include <sys/stat.h>

#include "platform/runtime/device.h"
#include "platform/runtime/executor.h"
#include "platform/runtime/failure.h"

namespace platform {
namespace {
void makeOwnerOnlyFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    ::chmod(folder.c_str(), 0700);
}
}  // namespace

InFlightTicket::InFlightTicket(InFlightTicket&& other) noexcept
    : executor_(std::move(other.executor_)), id_(std::exchange(other.id_, 0)) {}

InFlightTicket& InFlightTicket::operator=(InFlightTicket&& other) noexcept {
    if (this != &other) {
        // The ticket already held goes back first; if its id were merely overwritten, nothing
        // could release it and drain() would keep waiting for it.
        release();
        executor_ = std::move(other.executor_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void InFlightTicket::release() {
    // Id 0 means no ticket is held. Both members are cleared afterwards, so the destructor does
    // nothing after an explicit release().
    if (executor_ && id_ != 0) executor_->releaseTicket(id_);
    executor_.reset();
    id_ = 0;
}

std::shared_ptr<World> World::create(WorldOptions options) {
    // The constructor is private, which rules out make_shared. The executor starts only once the
    // shared_ptr exists, so shared_from_this() already works when the first task runs.
    std::shared_ptr<World> world(new World(std::move(options)));
    world->executor_->start();
    return world;
}

World::World(WorldOptions options) : options_(std::move(options)) {
    if (options_.dataFolder.empty()) options_.dataFolder = std::filesystem::temp_directory_path() / "tandivo-world";
    makeOwnerOnlyFolder(options_.dataFolder);
    const auto mode = options_.mode == WorldOptions::Mode::Threaded ? Executor::Mode::Threaded : Executor::Mode::Deterministic;
    executor_ = std::make_shared<Executor>(mode, options_.seed, options_.startTimeMs, options_.threads);
    // Made here, not on first use: a deterministic executor orders the queues it picks from by when they were
    // made, and a loopback server's thread may be the first to ask for one.
    const std::pair<Priority, const char*> globals[] = {
        {Priority::Background, "global.background"},
        {Priority::Utility, "global.utility"},
        {Priority::Default, "global.default"},
        {Priority::UserInitiated, "global.user-initiated"},
        {Priority::UserInteractive, "global.user-interactive"},
    };
    for (const auto& [priority, name] : globals) globalQueues_.emplace(priority, executor_->makeQueue(name, false));
}

World::~World() {
    // Threads stop first, so no service is called while it is being destroyed.
    executor_->shutdown();
    // Cleared by hand while the other members are still intact, because services were built with a
    // reference to this World.
    services_.clear();
}

int64_t World::nowMs() const { return executor_->nowMs(); }

std::string World::setting(const std::string& key, const std::string& fallback) const {
    std::lock_guard lock(mutex_);
    auto it = options_.settings.find(key);
    // The fallback stands in only for a missing key; a key set to an empty string answers the
    // empty string.
    return it == options_.settings.end() ? fallback : it->second;
}

void World::setSetting(const std::string& key, std::string value) {
    std::lock_guard lock(mutex_);
    options_.settings[key] = std::move(value);
}

std::string World::serviceAddress(const std::string& service) const {
    std::lock_guard lock(mutex_);
    auto it = serviceAddresses_.find(service);
    return it == serviceAddresses_.end() ? std::string() : it->second;
}

void World::setServiceAddress(const std::string& service, std::string address) {
    std::lock_guard lock(mutex_);
    // Storing no empty entries keeps one meaning for the "" that serviceAddress() answers: nothing
    // is published.
    if (address.empty()) serviceAddresses_.erase(service);
    else serviceAddresses_[service] = std::move(address);
}

std::shared_ptr<Device> World::makeDevice(const std::string& name) {
    const auto folder = options_.dataFolder / "devices" / name;
    makeOwnerOnlyFolder(folder);
    std::shared_ptr<Device> device(new Device(shared_from_this(), name, folder));
    makeOwnerOnlyFolder(device->documentsFolder());
    makeOwnerOnlyFolder(device->cachesFolder());
    makeOwnerOnlyFolder(device->libraryFolder());
    makeOwnerOnlyFolder(device->temporaryFolder());
    // The folders are made before locking, so mutex_ covers only the change to the list.
    std::lock_guard lock(mutex_);
    devices_.push_back(device);
    return device;
}

std::vector<std::shared_ptr<Device>> World::devices() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Device>> alive;
    for (const auto& weak : devices_) {
        if (auto device = weak.lock()) alive.push_back(std::move(device));
    }
    return alive;
}

void World::forget(Device* device) {
    std::lock_guard lock(mutex_);
    std::erase_if(devices_, [device](const std::weak_ptr<Device>& weak) {
        auto alive = weak.lock();
        // A device already being destroyed has an expired weak pointer, so comparing addresses
        // alone would miss it; the null test removes it, along with other expired entries.
        return !alive || alive.get() == device;
    });
}

// Needs no lock because the map is not changed after construction. at() throws for a priority the
// constructor did not list.
Queue& World::globalQueue(Priority priority) { return *globalQueues_.at(priority); }

std::shared_ptr<Queue> World::makeSerialQueue(const std::string& label) { return executor_->makeQueue(label, true); }

void World::drain() { executor_->drain(); }
void World::advance(int64_t ms) { executor_->advance(ms); }
bool World::waitFor(const std::function<bool()>& predicate, int64_t maxAdvanceMs) {
    return executor_->waitFor(predicate, maxAdvanceMs);
}
std::string World::describePending() const { return executor_->describePending(); }

InFlightTicket World::beginInFlight(const std::string& what) {
    return InFlightTicket(executor_, executor_->beginTicket(what));
}

void World::handOver(Queue& queue, Task task, std::vector<uint64_t> tickets) {
    executor_->handOver(queue, std::move(task), std::move(tickets));
}

void World::setReachable(Device& device, bool reachable) { device.setReachable(reachable); }

}  // namespace platform
