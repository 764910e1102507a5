/*
 * Turns a picked medium into a message and sends it to a conversation while the screen's progress
 * overlay is up. Attaching ends in the same send as a direct call: the picked record is flattened
 * to plain fields, the logged user's message manager is asked to send, and its answer is moved to
 * the main queue before a view is touched. The screen is held weakly during the wait.
 */
#include "messaging_ui/MediaMessageSender.h"

#include "conversations/MyTD_Messages_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Media.h"
#include "core/MyTandivo.h"
#include "messaging_ui/MediaAttachSheet.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/ui/view_controller.h"
#include "shell/ConnectionAlert.h"
#include "shell/ScreenProgressOverlay.h"

namespace tandivo {

MediaMessageSender::MediaMessage MediaMessageSender::fromMedia(const MyTD_Media& media) {
    return {media.data.value_or(platform::Bytes{}), media.thumbnail_data.value_or(platform::Bytes{}),
            media.media_type.value_or(""), media.caption.value_or("")};
}

void MediaMessageSender::sendMediaMessage(const std::shared_ptr<platform::ui::ViewController>& screen,
                                          ScreenProgressOverlay& overlay, const std::string& conversationId,
                                          MediaMessage message, Sent sent) {
    platform::assertMainQueue("MediaMessageSender::sendMediaMessage");
    overlay.showHUD(*screen->view(), "");
    // Captures nothing, so it can be copied into the late answer. It leaves the overlay alone:
    // both places that call it hide the overlay first.
    const auto failed = [](const std::string& description) {
        showConnectionAlert();
        platform::systemLog("MESSAGE NOT SENT - ERROR: " + description);
    };
    auto manager = MyTandivo::dataManager().messagesManager();
    if (!manager) {
        overlay.hideHUD();
        return failed("no logged user");
    }
    const std::weak_ptr<platform::ui::ViewController> weak = screen;
    manager->sendMessageMedia(message.caption, std::move(message.data), std::move(message.thumbnail), message.fileType,
                              conversationId,
                              [weak, &overlay, failed, sent = std::move(sent)](
                                  const std::optional<MyTD_Message>&, const std::optional<platform::Error>& error) {
                                  platform::Device::current().mainQueue().async([weak, &overlay, failed, sent, error] {
                                      // This test must come before the overlay is touched: overlay
                                      // is a bare reference that is valid only as long as the
                                      // screen.
                                      if (!weak.lock()) return;
                                      overlay.hideHUD();
                                      if (error) return failed(error->description);
                                      platform::systemLog("MESSAGE SENT - SUCCESS");
                                      // sent is empty when the caller left out the argument, and
                                      // calling an empty std::function throws.
                                      if (sent) sent();
                                  });
                              });
}

void MediaMessageSender::attachAndSend(const std::shared_ptr<platform::ui::ViewController>& screen,
                                       ScreenProgressOverlay& overlay, const std::string& conversationId, Sent sent) {
    const std::weak_ptr<platform::ui::ViewController> weak = screen;
    // The overlay travels as a plain address and is dereferenced only after the lock has
    // succeeded.
    MediaAttachSheet::openAttachOption(screen, [weak, shared = &overlay, conversationId, sent](const MyTD_Media& media) {
        if (auto self = weak.lock()) sendMediaMessage(self, *shared, conversationId, fromMedia(media), sent);
    });
}

}  // namespace tandivo
