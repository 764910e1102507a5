#pragma once
// One phone made current in a fresh World, its cloud core (created on first use, as the application does),
// the World's database and storage seen from outside, and a recorder of the core's events.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/MyTD_NetworkManager.h"
#include "core/MyTandivo.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "tests/support/test_world.h"

namespace tandivo::test {

struct RecordedEvent {
    std::string name;
    nlohmann::json userInfo;
    bool onMain = false;
};

class CloudCoreTest : public ::testing::Test {
protected:
    platform::LogCapture log;  // the method trace, kept out of the test output and open to checks
    TestWorld world{{{"database.wire", "json"}}};
    platform::Device& phone = world.device("phone");
    platform::DeviceScope scope{phone};
    std::vector<RecordedEvent> events;
    platform::Subscription recording = platform::NotificationCenter::current().addObserver(
        std::nullopt, [this](const platform::Notification& note) {
            events.push_back({note.name, note.userInfo, phone.isMainQueueCurrent()});
        });

    MyTD_NetworkManager& core() { return MyTandivo::networkManager(); }
    platform::cloud::DatabaseReference at(std::string_view path) {
        return platform::cloud::Database::of(phone).reference(path);
    }
    platform::cloud::DatabaseServer& server() { return world.world().shared<platform::cloud::DatabaseServer>(); }

    // Signs the phone in as uid, as the authentication client would.
    void signIn(const std::string& uid) {
        auto& auth = world.world().shared<platform::cloud::AuthServer>();
        auto session = auth.signInWithCustomToken(*auth.mintCustomToken(uid).value);
        ASSERT_TRUE(session.ok());
        phone.credentials().set({uid, session.value->idToken});
    }

    // The names of the events recorded since the last call.
    std::vector<std::string> takeEventNames() {
        std::vector<std::string> names;
        for (const auto& event : std::exchange(events, {})) names.push_back(event.name);
        return names;
    }
};

}  // namespace tandivo::test
