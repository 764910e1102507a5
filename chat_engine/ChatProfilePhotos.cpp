/*
 * Stores and deletes profile photos once it is settled that the signed-in user may change them.
 * upload works out the storage path, encodes the picture, asks checkOwnership and only then sends
 * the bytes, answering with the photo's address. remove accepts the user's own photo only, clears
 * the cached files and leaves the deletion to ChatService. Refusals and failures found before any
 * cloud request are answered through the main queue, so a completion does not run while its caller
 * is still inside the call.
 */
#include "chat_engine/ChatProfilePhotos.h"

#include "chat_engine/ChatDiskImageCache.h"
#include "chat_engine/ChatError.h"
#include "chat_engine/ChatGroup.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatService.h"
#include "chat_engine/ChatTrace.h"
#include "chat_engine/ChatUtil.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/storage/client.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/media/image.h"
#include "platform/runtime/device.h"

namespace tandivo::chat {
namespace {

constexpr const char* kPhotoContentType = "image/jpg";
constexpr double kPhotoQuality = 0.9;

platform::Error notYours(const std::string& profileId) {
    return chatError("The signed-in user may not change the photo of \"" + profileId + "\"", ChatErrorCode::PermissionDenied);
}

// Queues the answer instead of calling it directly, which gives early failures the same timing as
// answers that come from the cloud: after the call has returned.
void answerLater(std::function<void()> answer) { platform::Device::current().mainQueue().async(std::move(answer)); }

// allowed(true) when profileId is the session user or a group the session user owns, as the cloud says.
void checkOwnership(const std::string& profileId, std::function<void(bool)> allowed) {
    const auto userId = ChatManager::loggedUserId();
    // Without a session nobody owns anything, so the answer is no.
    if (!userId) return answerLater([allowed] { allowed(false); });
    // The user's own id is settled locally; only other ids cost a read of the group. A failed read
    // counts as a refusal.
    if (*userId == profileId) return answerLater([allowed] { allowed(true); });
    platform::cloud::Database::of(platform::Device::current())
        .reference(ChatUtil::mainGroupsPath())
        .child(profileId)
        .observeSingle(
            platform::cloud::DatabaseEventType::Value,
            [allowed](const platform::cloud::DataSnapshot& snapshot, const std::optional<std::string>&) {
                // Existence is tested first, so an id that belongs to no group is refused without
                // building a group from an empty snapshot.
                allowed(snapshot.exists() && ChatGroup::groupFromSnapshotFactory(snapshot).imAdmin());
            },
            [allowed](const platform::Error&) { allowed(false); });
}

}  // namespace

void ChatProfilePhotos::upload(const platform::media::Image& image, const std::string& profileId,
                               UploadCompletion completion, Progress progress) {
    // Wraps the completion so that the empty check sits in one place; the copies held by the
    // callbacks below can then call it freely.
    auto finish = [completion = std::move(completion)](const std::optional<std::string>& address,
                                                       const platform::OptionalError& error) {
        if (completion) completion(address, error);
    };
    const auto path = ChatManager::profileImagePathOf(profileId);
    if (!path) {
        const auto error = chatError("No profile photo path for \"" + profileId + "\"");
        return answerLater([finish, error] { finish(std::nullopt, error); });
    }
    // Encoding happens before the ownership answer because image is only borrowed for this call.
    // The later callback owns the encoded bytes and never touches the caller's picture.
    auto jpeg = image.encodeJpeg(kPhotoQuality);
    if (!jpeg.ok()) return answerLater([finish, error = *jpeg.error] { finish(std::nullopt, error); });
    // The callback is mutable because it moves the bytes and the progress function on to the
    // store, so it must run only once; a second run would send emptied values.
    checkOwnership(profileId, [profileId, path = *path, bytes = std::move(*jpeg.value), progress = std::move(progress),
                               finish](bool allowed) mutable {
        if (!allowed) {
            platform::systemLog(platform::format("Not uploading the photo of %@: not the signed-in user's", {profileId}));
            finish(std::nullopt, notYours(profileId));
            return;
        }
        chatTrace(platform::format("profile image remote file path: %@", {path}));
        platform::Device::current().shared<platform::cloud::StorageClient>().put(
            path, std::move(bytes), kPhotoContentType, std::move(progress),
            [profileId, finish](const platform::Result<platform::cloud::StorageMetadata>& stored) {
                if (!stored.ok()) {
                    platform::systemLog(platform::format("an error occurred! %@", {stored.error->text()}));
                    finish(std::nullopt, stored.error);
                    return;
                }
                // The address comes from the engine's configuration, not from the store's reply.
                // When none is configured the completion gets an error although the photo has
                // already been stored.
                const auto address = ChatManager::profileImageURLOf(profileId);
                if (!address) {
                    finish(std::nullopt, chatError("No profile photo address is configured", ChatErrorCode::NotConfigured));
                    return;
                }
                chatTrace(platform::format("Download url: %@", {*address}));
                finish(address, std::nullopt);
            });
    });
}

void ChatProfilePhotos::remove(const std::string& profileId, Completion completion) {
    auto finish = [completion = std::move(completion)](const platform::OptionalError& error) {
        if (completion) completion(error);
    };
    auto manager = ChatManager::getInstance();
    // An absent user id compares unequal to every string, so a signed-out caller is refused here
    // too. Unlike upload, this does not accept a group's photo, even from the group's owner.
    if (!manager || ChatManager::loggedUserId() != profileId) {
        platform::systemLog(platform::format("Not deleting the photo of %@: not the signed-in user's", {profileId}));
        return answerLater([finish, error = notYours(profileId)] { finish(error); });
    }
    // The cached files go before the cloud has answered, so they are gone even if the deletion
    // then fails.
    manager->imageCache->deleteFilesFromDiskCacheOfProfile(profileId);
    // Both outcomes are logged before being handed on, so a failure leaves a trace even when the
    // caller gave no completion.
    ChatService::deleteProfilePhoto(profileId, [profileId, finish](const platform::OptionalError& error) {
        platform::systemLog(error ? platform::format("Deletion of profile photo of %@ ended with error: %@", {profileId, error->text()})
                                  : platform::format("Profile photo of %@ successfully deleted.", {profileId}));
        finish(error);
    });
}

}  // namespace tandivo::chat
