#pragma once
// One message sent by the World to a push topic, as every subscribed Device's application receives it.
// A plain copyable value.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace platform::cloud {

struct PushMessage {
    std::string messageId;  // set by the PushServer, unique in the World
    std::string topic;      // set by the PushServer
    std::string title;
    std::string body;
    nlohmann::json data = nlohmann::json::object();
    int64_t sentAtMs = 0;   // World time; set by the PushServer
};

}  // namespace platform::cloud
