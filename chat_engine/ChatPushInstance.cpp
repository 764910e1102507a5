/*
 * Writes or deletes one database node per user and push registration token. Both entry points ask
 * the push client for the token and do the database work in its callback, so the caller gets no
 * outcome back. Registration reads the signed-in user inside that callback, while removal reads it
 * up front, so removal has to be called while the user is still set. Both build the node's place
 * with the same helpers and so reach the same node.
 */
#include "chat_engine/ChatPushInstance.h"

#include <sys/utsname.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatTrace.h"
#include "chat_engine/ChatUtil.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/push/client.h"
#include "platform/foundation/format.h"
#include "platform/foundation/locale_settings.h"
#include "platform/foundation/log.h"
#include "platform/foundation/main_bundle.h"
#include "platform/runtime/device.h"

namespace tandivo::chat {
namespace {

// The bundle's information list and its name key.
constexpr const char* kInfo = "Info";
constexpr const char* kBundleNameKey = "CFBundleName";
constexpr const char* kPlatform = "iOS";

// The token is the Device's push address: the log gets its first characters only.
std::string shown(const std::string& token) { return token.substr(0, 6) + "…"; }

// A database error names the path, which holds the token: only its kind is logged.
std::string withoutPath(const platform::Error& error) { return error.domain + " " + std::to_string(error.code); }

std::string instancesPath(const std::string& userId) { return ChatUtil::userPath(userId) + "/instances"; }

// Builds the node's value. A source that fails gives an empty string, so the five keys are part of
// each write; a missing information list or name key leaves app_name as "".
nlohmann::json instanceNode() {
    std::string appName;
    if (auto info = platform::MainBundle::current().propertyList(kInfo); info.ok()) {
        appName = info.value->string(kBundleNameKey).value_or("");
    }
    utsname system{};
    // uname returns 0 on success. After a failure the struct is not read, and device_model and
    // platform_version become empty.
    const bool named = uname(&system) == 0;
    return {{"app_name", appName},
            {"device_model", named ? system.machine : ""},
            {"language", platform::LocaleSettings::current().get().languageCode()},
            {"platform", kPlatform},
            {"platform_version", named ? system.release : ""}};
}

// The token is the key of the child node, so registering the same token again for the same user
// writes to that node instead of adding a second one.
platform::cloud::DatabaseReference instanceRef(const std::string& userId, const std::string& token) {
    return platform::cloud::Database::of(platform::Device::current()).reference(instancesPath(userId)).child(token);
}

}  // namespace

void ChatPushInstance::registerInstance() {
    platform::Device::current().shared<platform::cloud::PushClient>().registrationToken(
        [](const platform::Result<std::string>& token) {
            // An empty token is treated like a failed request, since it would become the last
            // segment of the path and has to name this one node.
            if (!token.ok() || token.value->empty()) {
                platform::systemLog("ERROR: registration token is nil");
                return;
            }
            chatTrace(platform::format("registration token: %@", {shown(*token.value)}));
            // Read when the token arrives, not when registration began: a user who signed in
            // meanwhile gets the node, and after a sign-out nothing is written.
            const auto userId = ChatManager::loggedUserId();
            if (!userId) {
                platform::systemLog("No user is signed in for push notifications.");
                return;
            }
            const std::string path = instancesPath(*userId);
            chatTrace(platform::format("userId: %@ ", {*userId}));
            chatTrace(platform::format("userPath: %@", {ChatUtil::userPath(*userId)}));
            chatTrace(platform::format("Writing instanceId (registration token) %@ on path: %@/%@",
                                                 {shown(*token.value), path, shown(*token.value)}));
            // The outcome callback captures the shortened token, so the full one is not kept just
            // for logging.
            instanceRef(*userId, *token.value)
                .setValue(instanceNode(), [prefix = shown(*token.value)](const platform::OptionalError& error,
                                                                         const platform::cloud::DatabaseReference&) {
                    platform::systemLog(error ? "instanceId not saved: " + withoutPath(*error)
                                              : platform::format("instanceId (registration token) %@ saved", {prefix}));
                });
        });
}

void ChatPushInstance::removeInstance() {
    // The id is taken now and copied into the callback below, so a sign-out before the token
    // arrives does not change whose node is removed.
    const auto userId = ChatManager::loggedUserId();
    if (!userId) {
        platform::systemLog(
            "ERROR: CAN'T REMOVE THE INSTANCE IF LOGGED USER IS NULL. Hey...did you signed out before removing InstanceID?");
        return;
    }
    platform::Device::current().shared<platform::cloud::PushClient>().registrationToken(
        [userId = *userId](const platform::Result<std::string>& token) {
            // Without a token there is no node to address; unlike registration, this exit leaves
            // no log line.
            if (!token.ok() || token.value->empty()) return;
            chatTrace(platform::format("Removing instanceId (registration token: %@) on path: %@/%@",
                                                 {shown(*token.value), instancesPath(userId), shown(*token.value)}));
            instanceRef(userId, *token.value)
                .removeValue([](const platform::OptionalError& error, const platform::cloud::DatabaseReference&) {
                    platform::systemLog(error ? "instanceId not removed: " + withoutPath(*error)
                                              : std::string("instanceId (registration token) removed"));
                });
        });
}

}  // namespace tandivo::chat
