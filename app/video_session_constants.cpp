/*
 * Starts the World's video session service and writes what a client needs to reach it into the
 * database, one node per constant. The service's addresses and passes are first gathered in one
 * list, which a single loop then stores. The first failure ends the run with its message.
 */
#include "app/video_session_constants.h"

#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/MyTD_Environment.h"
#include "core/MyTD_NetworkManager.h"
#include "platform/cloud/database/server.h"
#include "platform/runtime/world.h"
#include "platform/video/video_session_service.h"

namespace tandivo::app {

std::string publishVideoSessionConstants(platform::World& world) {
    auto& service = world.shared<platform::video::VideoSessionService>();
    const auto addresses = service.addresses();
    if (!addresses.ok() || !addresses.value) {
        // A result without an error can still lack its value; the message then ends after the
        // colon.
        return "video sessions not started: " + (addresses.error ? addresses.error->text() : std::string());
    }
    const auto passes = service.passes();
    // The values are optional because a pass may be missing; the four addresses are set by this
    // point, so the null branch below concerns passes.
    const std::vector<std::pair<const char*, std::optional<std::string>>> constants = {
        {STREAMING_GET_TIMESTAMP_URL, addresses.value->timestamp},
        {STREAMING_CREATE_SESSION_1V1_URL, addresses.value->session1v1},
        {CREATE_SESSION_GROUP_URL, addresses.value->sessionGroup},
        {CREATE_TOKEN_URL, addresses.value->token},
        {CREATE_SESSION_PWD_INPUT, passes.sessionInput},
        {CREATE_SESSION_PWD_OUTPUT, passes.sessionOutput},
        {CREATE_TOKEN_PWD_INPUT, passes.tokenInput},
        {CREATE_TOKEN_PWD_OUTPUT, passes.tokenOutput},
    };
    auto& database = world.shared<platform::cloud::DatabaseServer>();
    const std::string root = std::string(kEnvironmentRootName) + "/constants/";
    for (const auto& [id, value] : constants) {
        // A pass that is not configured has no constant: the client then leaves that step out.
        if (!value) {
            // Null is written instead of skipping the id, so that a value stored there before does
            // not stay for the client to read.
            if (auto error = database.setValue(root + id, nullptr)) return "video session constants not stored: " + error->text();
            continue;
        }
        const nlohmann::json node = {{"details",
                                      {{"constantId", id},
                                       {"value", *value},
                                       {"timestamp_update", world.nowMs()},
                                       {"availability_status", ""}}}};
        // A failure here leaves the constants of earlier rounds stored, as nothing is rolled back.
        if (auto error = database.setValue(root + id, node)) return "video session constants not stored: " + error->text();
    }
    return "video sessions at " + addresses.value->timestamp;
}

}  // namespace tandivo::app
