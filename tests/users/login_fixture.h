#pragma once
// Phones of one deterministic World with the data layer configured on them, members made and signed in
// through the log-in manager, and a recorder of the data layer's events (name, thread).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "tests/support/test_world.h"
#include "users/MyTD_Login_Manager.h"
#include "users/MyTD_User_Logged_Manager.h"

namespace tandivo::test {

class LoginTest : public ::testing::Test {
protected:
    struct Event {
        std::string name;
        nlohmann::json userInfo;
        bool onMain = false;
    };

    LoginTest() { start("phone"); }

    // Makes the Device current (a fresh one, or the same data folder again after restart) and configures
    // the data layer on it, as the application does at launch.
    void start(const std::string& name) {
        scope_.reset();
        current_ = world_.devicePtr(name);
        scope_.emplace(*current_);
        recording_ = platform::NotificationCenter::current().addObserver(
            std::nullopt, [this, device = current_.get()](const platform::Notification& note) {
                events_.push_back({note.name, note.userInfo, device->isMainQueueCurrent()});
            });
        MyTandivo::configure();
        world_.drain();
    }

    // Makes an already started Device current again.
    void use(const std::string& name) {
        scope_.reset();
        current_ = world_.devicePtr(name);
        scope_.emplace(*current_);
    }

    // Registers and logs in on the current Device, and answers the uid.
    std::string loggedInMember(const std::string& email) {
        const std::string uid = registerMember(email);
        EXPECT_FALSE(loginMember(email));
        return uid;
    }

    // The Device goes away and the application starts again on the same data folder.
    void restart(const std::string& name) {
        recording_ = {};
        scope_.reset();
        current_.reset();
        world_.dropDevice(name);
        start(name);
    }

    MyTD_Login_Manager& login() { return MyTandivo::loginManager(); }
    MyTD_User_Logged_Manager& logged() { return *MyTandivo::dataManager().userLoggedManager(); }

    // Registers an account through the log-in manager and answers its uid.
    std::string registerMember(const std::string& email, const std::string& name = "Ana",
                               const std::string& specialization = "CARDIO", const std::string& password = kPassword) {
        std::optional<std::string> uid;
        login().registerNewUser(name, "Rossi", email, password, "Turin", "Molinette", specialization,
                                [&](const auto& userId, const auto& error) {
                                    EXPECT_FALSE(error) << error->text();
                                    uid = userId;
                                });
        world_.drain();
        EXPECT_TRUE(uid) << "registration of " << email;
        return uid.value_or("");
    }

    std::optional<platform::Error> loginMember(const std::string& email, const std::string& password = kPassword) {
        std::optional<platform::Error> answer;
        bool answered = false;
        login().login(email, password, [&](const auto& error) {
            answered = true;
            answer = error;
        });
        world_.drain();
        EXPECT_TRUE(answered);
        return answer;
    }

    // Whether any file under folder holds text.
    static bool folderContains(const std::filesystem::path& folder, const std::string& text) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string content{std::istreambuf_iterator<char>(file), {}};
            if (content.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // The log-in and log-out events only, in order.
    std::vector<std::string> loginEvents() const {
        std::vector<std::string> names;
        for (const auto& event : events_) {
            if (event.name == MyTD_EVENT_LOGGED_IN || event.name == MyTD_EVENT_LOGGED_OUT) names.push_back(event.name);
        }
        return names;
    }

    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& event : events_) names.push_back(event.name);
        return names;
    }

    // The value at a path below the environment root, read from outside the Devices.
    nlohmann::json cloudValue(const std::string& path) {
        return world_.world().shared<platform::cloud::DatabaseServer>().value("test_marsek/" + path);
    }

    static constexpr const char* kPassword = "Pa55-word-never-stored";

    platform::LogCapture log_;
    TestWorld world_{{{"auth.pbkdf2Iterations", "2"}}};
    std::shared_ptr<platform::Device> current_;
    std::optional<platform::DeviceScope> scope_;
    std::vector<Event> events_;
    platform::Subscription recording_;
};

}  // namespace tandivo::test
