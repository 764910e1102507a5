#pragma once
// A deterministic World in a fresh temporary folder for one test, with Devices made on demand. The
// scheduling seed comes from TANDIVO_SEED (default 1) and is printed when a test fails.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/runtime/device.h"
#include "platform/runtime/world.h"

namespace tandivo::test {

class TestWorld {
public:
    explicit TestWorld(std::map<std::string, std::string> settings = {});
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    platform::World& world() { return *world_; }
    std::shared_ptr<platform::World> worldPtr() { return world_; }
    const std::filesystem::path& folder() const { return folder_; }

    // A new Device named name (kept alive by this TestWorld until it is destroyed or dropDevice is called).
    platform::Device& device(const std::string& name);
    std::shared_ptr<platform::Device> devicePtr(const std::string& name);
    void dropDevice(const std::string& name);
    // The World's process ends and starts again on the same data folder and settings, as the executable's
    // next run: every Device is dropped first (each starts again when next asked for), and what the World's
    // services keep on disk is all they have.
    void restart();

    void drain() { world_->drain(); }
    void advance(int64_t ms) { world_->advance(ms); }
    bool waitFor(const std::function<bool()>& predicate, int64_t maxAdvanceMs = 0) {
        return world_->waitFor(predicate, maxAdvanceMs);
    }

    // The seed tests run with (TANDIVO_SEED).
    static uint64_t seedFromEnvironment();
    // The options of a deterministic World on folder under that seed: what every World a test makes itself
    // starts from, as this one does.
    static platform::WorldOptions seededOptions(const std::filesystem::path& folder);

private:
    std::filesystem::path folder_;
    platform::WorldOptions options_;
    std::shared_ptr<platform::World> world_;
    std::map<std::string, std::shared_ptr<platform::Device>> devices_;
};

// A fresh temporary folder removed on destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace tandivo::test
