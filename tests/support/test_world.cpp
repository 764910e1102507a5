/*
 * Runs a deterministic World in a temporary folder of its own and ties it to gtest, which reports
 * the World's failures and the seed of a failed test. The constructor sets the failure handler and
 * the locale before it creates the World, and keeps the options so that restart can create another
 * on the same folder. Devices are made when first asked for and kept by name. Both restart and the
 * destructor let go of them before the World.
 */
#include "tests/support/test_world.h"

#include <cstdlib>
#include <random>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/foundation/locale_settings.h"
#include "platform/runtime/failure.h"

namespace tandivo::test {
namespace {

// Prints the scheduling seed under every failed test, so a failure can be replayed with TANDIVO_SEED.
class SeedPrinter : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (info.result() && info.result()->Failed()) {
            std::fprintf(stderr, "[ seed     ] %s.%s ran with TANDIVO_SEED=%llu\n", info.test_suite_name(), info.name(),
                         static_cast<unsigned long long>(TestWorld::seedFromEnvironment()));
        }
    }
};

// The value is only there to make the initializer run once, which adds the listener.
const bool kSeedPrinterInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SeedPrinter);  // gtest owns listeners
    return true;
}();

}  // namespace

// Unset or empty gives 1, while text that does not start with a number gives 0, as strtoull does.
uint64_t TestWorld::seedFromEnvironment() {
    const char* text = std::getenv("TANDIVO_SEED");
    if (!text || !*text) return 1;
    return std::strtoull(text, nullptr, 10);
}

platform::WorldOptions TestWorld::seededOptions(const std::filesystem::path& folder) {
    platform::WorldOptions options;
    options.dataFolder = folder;
    options.mode = platform::WorldOptions::Mode::Deterministic;
    options.seed = seedFromEnvironment();
    return options;
}

TestWorld::TestWorld(std::map<std::string, std::string> settings) {
    (void)kSeedPrinterInstalled;
    // The process id separates programs running at once, the counter separates Worlds within one,
    // and the random part avoids a folder left by an earlier process with the same id.
    static std::atomic<uint64_t> counter{0};
    std::random_device entropy;
    folder_ = std::filesystem::temp_directory_path() /
              ("tandivo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(entropy()));
    platform::setFailureHandler([](const std::string& message) { ADD_FAILURE() << message; });
    // Dates and texts must not depend on the machine a test runs on.
    EXPECT_FALSE(platform::LocaleSettings::setProcessDefaults({{"en-US"}, "UTC"}));
    options_ = seededOptions(folder_);
    options_.settings = std::move(settings);
    world_ = platform::World::create(options_);
}

void TestWorld::restart() {
    devices_.clear();
    // Without this reset the assignment below would create the new World before releasing the old
    // one. A pointer a test still holds from worldPtr() keeps the old World alive regardless.
    world_.reset();
    world_ = platform::World::create(options_);
}

TestWorld::~TestWorld() {
    devices_.clear();
    world_.reset();
    platform::setFailureHandler(nullptr);
    std::error_code ignored;
    // The World is released before its folder goes, and the error_code overload keeps a failed
    // removal from throwing out of the destructor.
    std::filesystem::remove_all(folder_, ignored);
}

platform::Device& TestWorld::device(const std::string& name) { return *devicePtr(name); }

std::shared_ptr<platform::Device> TestWorld::devicePtr(const std::string& name) {
    auto it = devices_.find(name);
    if (it == devices_.end()) it = devices_.emplace(name, world_->makeDevice(name)).first;
    return it->second;
}

// Only this map's reference goes, so a pointer taken from devicePtr keeps the Device alive. An
// unknown name changes nothing.
void TestWorld::dropDevice(const std::string& name) { devices_.erase(name); }

TempFolder::TempFolder() {
    static std::atomic<uint64_t> counter{0};
    std::random_device entropy;
    path_ = std::filesystem::temp_directory_path() /
            ("tandivo-tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(entropy()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace tandivo::test
