#pragma once
// Benchmarks' phones of the data layer: members signed up on their own Devices of one deterministic World
// that serves the application's rules, a conversation stored and followed on a phone, and bare message
// rows written straight into a phone's store by the thousand.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "bench/stored_message_rows.h"
#include "bench/set_up_step.h"
#include "conversations/MyTD_Conversations_DBManager.h"
#include "core/MyTD_CloudRules.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/cloud/auth/client.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/log.h"
#include "tests/support/test_world.h"
#include "users/MyTD_User_Logged_Manager.h"
#include "users/MyTD_User_Private_Conversation.h"

namespace tandivo::bench {

inline constexpr int64_t kHistoryStart = 1'000'000;  // long before the World's clock: the listeners start after it
inline const std::string kRoot = "test_marsek/";

// A phone of the data layer with its member signed up and the local records made.
struct Phone {
    std::shared_ptr<platform::Device> device;
    std::string uid;
};

class Members {
public:
    Members() { rulesLoaded_ = !MyTD_CloudRules::loadRules(world_.world()); }
    // The phones' Devices go before the World, which removes the folders they still write to as they go.
    ~Members() {
        ana_.device.reset();
        bob_.device.reset();
    }
    Members(const Members&) = delete;
    Members& operator=(const Members&) = delete;

    bool ok() const { return rulesLoaded_ && !ana_.uid.empty() && !bob_.uid.empty(); }
    test::TestWorld& world() { return world_; }
    platform::cloud::DatabaseServer& server() { return world_.world().shared<platform::cloud::DatabaseServer>(); }
    void clearLog() { log_.clear(); }

    Phone start(const std::string& name, const std::string& email) {
        Phone phone{world_.devicePtr(name), ""};
        platform::DeviceScope scope(*phone.device);
        MyTandivo::configure();
        phone.device->shared<platform::cloud::AuthClient>().signUp(email, "secret1", [&](const auto& answer) {
            if (answer.ok()) phone.uid = answer.value->uid;
        });
        world_.drain();
        MyTandivo::dataManager().userLoggedManager()->initialize();
        // The log-in start puts the member's name in the public record, where the rules take a message's
        // sender name from.
        if (const auto details = MyTandivo::dataManager().userLoggedManager()->getUserLoggedPublicDetails()) {
            const std::string path = kRoot + "users/" + phone.uid + "/public/details/";
            tandivo::bench::setUpStep(server().setValue(path + "firstname", details->firstname));
            tandivo::bench::setUpStep(server().setValue(path + "lastname", details->lastname));
        }
        return phone;
    }

    // The conversation on the current phone: its info with both members and the member's "OPEN" row.
    void storeConversation(const std::string& conversationId, const std::string& type, const nlohmann::json& info) {
        MyTandivo::dbManager().conversationsDBManager()->insertUpdateConversation(conversationId, info);
        MyTD_User_Private_Conversation row;
        row.conversationId = conversationId;
        row.conversation_type = type;
        row.status = "OPEN";
        MyTandivo::dataManager().userLoggedManager()->saveUserPrivateConversation(row);
    }

    // count bare rows of the conversation in the current phone's store, all sent by senderId.
    static void storeRows(const std::string& conversationId, const std::string& owner, const std::string& senderId,
                          int count, const std::string& status, const std::string& tag = "h",
                          int64_t start = kHistoryStart) {
        storeMessageRows(conversationId, owner, {senderId}, count, status, tag, start);
    }

    Phone ana_;
    Phone bob_;

private:
    platform::LogCapture log_;
    test::TestWorld world_{{{"auth.pbkdf2Iterations", "2"}}};
    bool rulesLoaded_ = false;
};

}  // namespace tandivo::bench
