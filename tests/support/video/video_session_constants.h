#pragma once
// The World's video session service published as remote constants, past the rules: a phone's log-in start
// brings them into its store, where the creations' session request reads them. Or stored straight on one
// phone, the token's too, for a video call.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/MyTD_Constants_DBManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTandivo.h"
#include "platform/cloud/database/server.h"
#include "platform/runtime/world.h"
#include "platform/video/video_session_service.h"

namespace tandivo::test {

inline void publishVideoSessionConstants(platform::World& world) {
    auto& service = world.shared<platform::video::VideoSessionService>();
    const auto addresses = service.addresses();
    ASSERT_TRUE(addresses.ok()) << addresses.error->text();
    const auto& passes = service.passes();
    const std::vector<std::pair<const char*, std::optional<std::string>>> constants = {
        {STREAMING_GET_TIMESTAMP_URL, addresses.value->timestamp},
        {STREAMING_CREATE_SESSION_1V1_URL, addresses.value->session1v1},
        {CREATE_SESSION_GROUP_URL, addresses.value->sessionGroup},
        {CREATE_SESSION_PWD_INPUT, passes.sessionInput},
        {CREATE_SESSION_PWD_OUTPUT, passes.sessionOutput},
    };
    auto& server = world.shared<platform::cloud::DatabaseServer>();
    for (const auto& [id, value] : constants) {
        if (!value) continue;
        ASSERT_FALSE(server.setValue(std::string("test_marsek/constants/") + id,
                                     {{"details", {{"constantId", id}, {"value", *value}}}}));
    }
}

// Every address and pass of the service stored as constants on the current phone; run as its main queue.
inline void storeVideoSessionConstants(platform::World& world) {
    auto& service = world.shared<platform::video::VideoSessionService>();
    const auto addresses = service.addresses();
    ASSERT_TRUE(addresses.ok() && addresses.value);
    const auto& passes = service.passes();
    const std::vector<std::pair<const char*, std::optional<std::string>>> constants = {
        {STREAMING_CREATE_SESSION_1V1_URL, addresses.value->session1v1},
        {CREATE_SESSION_GROUP_URL, addresses.value->sessionGroup},
        {STREAMING_GET_TIMESTAMP_URL, addresses.value->timestamp},
        {CREATE_TOKEN_URL, addresses.value->token},
        {CREATE_SESSION_PWD_INPUT, passes.sessionInput},
        {CREATE_SESSION_PWD_OUTPUT, passes.sessionOutput},
        {CREATE_TOKEN_PWD_INPUT, passes.tokenInput},
        {CREATE_TOKEN_PWD_OUTPUT, passes.tokenOutput},
    };
    for (const auto& [id, value] : constants) {
        if (!value) continue;
        MyTandivo::dbManager().constantsDBManager()->insertUpdateConstant(
            id, {{"details", {{"constantId", id}, {"value", *value}}}});
    }
}

}  // namespace tandivo::test
