/*
 * Tests the app's core object on simulated devices: the order in which it starts its parts, the
 * uniqueness of those parts when many threads ask for them at once, and two small settings it
 * stores. The fixture's tests share one world and phone set-up, and the core finds its device
 * through the current DeviceScope. The threaded test builds its own world, because it needs real
 * worker threads, and enters the device on every thread. Where the core starts background work,
 * the world is drained before the results are read.
 */
#include <algorithm>
#include <atomic>
#include <fstream>
#include <latch>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_PushManager.h"
#include "core/MyTD_SpecializationManager.h"
#include "core/MyTandivo.h"
#include "platform/cloud/database/client.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "tests/support/test_world.h"
#include "users/MyTD_Login_Manager.h"

namespace tandivo::test {
namespace {

// The position of the first log line containing label; lines.size() when there is none.
size_t positionOf(const std::vector<std::string>& lines, const std::string& label) {
    // A label that is not found yields the end of the list, and so a position larger than that of
    // any real line. The order checks below rely on this.
    const auto found = std::find_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.find(label) != std::string::npos; });
    return static_cast<size_t>(found - lines.begin());
}

// The initialisers run from top to bottom: the device comes from the world, and the scope makes it
// current. On the way out the scope ends first and the world last.
class MyTandivoTest : public ::testing::Test {
protected:
    TestWorld world_;
    platform::Device& device_ = world_.device("phone");
    platform::DeviceScope scope_{device_};
};

TEST_F(MyTandivoTest, ConfigureTurnsPersistenceOnFirstThenInitializesInOrder) {
    // The capture has to exist before configure runs, or the initialize lines it looks for would
    // be missed.
    platform::LogCapture log;
    MyTandivo::configure();
    // Starting the core leaves work in the queues; the connection is reported only once that work
    // has run.
    world_.drain();

    EXPECT_TRUE(device_.shared<platform::cloud::DatabaseClient>().persistenceEnabled())
        << "set before anything used the database";
    EXPECT_FALSE(log.contains("offline persistence"));

    const auto lines = log.lines();
    const size_t data = positionOf(lines, "MyTD_Data_Manager:initialize");
    const size_t login = positionOf(lines, "MyTD_Login_Manager:initialize");
    const size_t push = positionOf(lines, "MyTD_PushManager:initialize");
    // The three comparisons form a chain, data < login < push < lines.size(). A missing label has
    // position lines.size() and breaks the chain, so passing proves that all three lines exist as
    // well as their order.
    EXPECT_LT(data, login);
    EXPECT_LT(login, push);
    EXPECT_LT(push, lines.size());

    MyTD_Data_Manager& dataManager = MyTandivo::dataManager();
    EXPECT_TRUE(dataManager.messagesManager() && dataManager.postsManager() && dataManager.usersPublicManager() &&
                dataManager.usersPrivateManager() && dataManager.conversationsManager() &&
                dataManager.invitationsManager() && dataManager.constantsManager() && dataManager.sectionsManager() &&
                dataManager.userLoggedManager() && dataManager.mediaManager() && dataManager.unreadMessageManager());
    MyTD_DBManager& db = MyTandivo::dbManager();
    EXPECT_TRUE(db.postsDBManager() && db.sectionsDBManager() && db.mediaDBManager());
    MyTD_NetworkManager& network = MyTandivo::networkManager();
    EXPECT_TRUE(network.messagesNetworkManager() && network.loginNetworkManager());
    EXPECT_TRUE(network.isConnected()) << "the connection watch started with the core";
    // findShared only looks the object up. Asking through MyTandivo::specializationManager() would
    // create it and spoil the check.
    EXPECT_EQ(device_.findShared<MyTD_SpecializationManager>(), nullptr) << "made on its first use only";
}

TEST(MyTandivoThreads, ManyThreadsAskingAtOnceGetOneObjectOfEachAndOneWatchOfEachKind) {
    TempFolder folder;
    platform::WorldOptions options;
    options.dataFolder = folder.path();
    options.mode = platform::WorldOptions::Mode::Threaded;
    options.threads = 4;
    auto world = platform::World::create(std::move(options));
    auto& server = world->shared<platform::cloud::DatabaseServer>();
    // The value is stored before the device exists, so the version watch has something to report
    // as soon as it starts. An empty answer means that the write succeeded.
    ASSERT_FALSE(server.setValue("test_marsek/public/APP_MIN_VERSION_ALLOWED", 105));
    auto device = world->makeDevice("phone");
    // The observers may be called on the world's worker threads, so the counters are atomic.
    std::atomic<int> connected{0}, versions{0};
    platform::Subscription onConnected, onVersion;
    {
        // The scope is needed only to reach this device's notification centre and closes before
        // the threads start. Observing comes before the first call to the core, so no event can be
        // missed.
        platform::DeviceScope scope(*device);
        onConnected = platform::NotificationCenter::current().addObserver(MyTD_EVENT_CONNECTED,
                                                                          [&](const auto&) { ++connected; });
        onVersion = platform::NotificationCenter::current().addObserver(MyTD_EVENT_PUBLIC_VERSION_UPDATED,
                                                                        [&](const auto&) { ++versions; });
    }

    constexpr int kThreads = 12;
    // Each thread waits until all twelve have arrived, so their first requests fall together.
    // Without this the first thread could build everything before the others had started.
    std::latch start(kThreads);
    // The vector has its full size before any thread runs, and each thread writes only to its own
    // element, so no lock is needed.
    std::vector<std::set<const void*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // The scope opened for the observers is closed by now, and each thread has to enter
            // the device for itself before calling the core.
            platform::DeviceScope scope(*device);
            start.arrive_and_wait();
            seen[i] = {&MyTandivo::networkManager(), &MyTandivo::dataManager(), &MyTandivo::loginManager(),
                       &MyTandivo::coreDataManager(), &MyTandivo::dbManager(), &MyTandivo::pushManager(),
                       &MyTandivo::specializationManager()};
        });
    }
    for (auto& thread : threads) thread.join();
    world->drain();

    // Equal sets of addresses mean that every thread got the same objects. The size of 7 shows in
    // addition that no two accessors returned the same address.
    for (int i = 1; i < kThreads; ++i) EXPECT_EQ(seen[i], seen[0]) << "thread " << i;
    EXPECT_EQ(seen[0].size(), 7u);
    // A manager built twice would start its watch twice, and the event would then be counted more
    // than once.
    EXPECT_EQ(connected.load(), 1) << "one connection watch";
    EXPECT_EQ(versions.load(), 1) << "one version watch";
    // The observers refer to the counters above, so they are let go here, while device and world
    // still exist.
    onConnected = {};
    onVersion = {};
}

TEST_F(MyTandivoTest, TheFirstOpeningIsPerUserAndNeedsAUser) {
    EXPECT_FALSE(MyTandivo::isFirstOpeningDone());
    MyTandivo::setFirstOpeningDone();
    EXPECT_FALSE(MyTandivo::isFirstOpeningDone()) << "nobody logged in";

    struct Step {
        const char* userId;
        bool setDone;
        bool expectDone;
    };
    // The steps run on one store and build on each other. Ana's flag is set in the second step,
    // must not show for bruno or for nobody in the next two, and is still there in the fifth when
    // ana returns.
    const Step steps[] = {{"ana", false, false}, {"ana", true, true}, {"bruno", false, false},
                          {"", false, false},    {"ana", false, true}, {"bruno", true, true}};
    for (const Step& step : steps) {
        // An empty user id comes with an empty token, which stands for nobody logged in.
        device_.credentials().set({step.userId, step.userId[0] ? "token" : ""});
        if (step.setDone) MyTandivo::setFirstOpeningDone();
        EXPECT_EQ(MyTandivo::isFirstOpeningDone(), step.expectDone) << "user \"" << step.userId << "\"";
    }

    std::ifstream file(platform::UserDefaults::current().file());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("MY_TD_FIRST_OPENING_DONE_ana"), std::string::npos) << "on disk";
    // A closing quote right after the last underscore would be a key made with an empty user id,
    // as the call before any login might have left behind.
    EXPECT_EQ(text.str().find("MY_TD_FIRST_OPENING_DONE_\""), std::string::npos) << "no flag without a user";
}

TEST_F(MyTandivoTest, TheSelectedCongressIsStoredUnchanged) {
    EXPECT_FALSE(MyTandivo::getCongressSelected());
    MyTandivo::setCongressSelected("Roma 2026 · ñ");
    EXPECT_EQ(MyTandivo::getCongressSelected(), "Roma 2026 · ñ");
    // An empty name is a stored value and not a removal: the getter then answers an empty text,
    // which differs from the nothing it gave at the start.
    MyTandivo::setCongressSelected("");
    EXPECT_EQ(MyTandivo::getCongressSelected(), "");
}

}  // namespace
}  // namespace tandivo::test
