/*
 * Fills a row's title and round picture from two independent lookups that may answer in either
 * order. A placeholder goes up first, then each answer moves to the main queue and asks isShown
 * before touching its view. Views are held weakly, so a pending lookup does not keep a discarded
 * row alive.
 */
#include "messaging_ui/ConversationRowArt.h"

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "shell/ImageResources.h"
#include "shell/MainQueueHop.h"

namespace tandivo {

void ConversationRowArt::fill(const MyTD_Conversation& conversation, const std::shared_ptr<platform::ui::Label>& title,
                              const std::shared_ptr<platform::ui::ImageView>& picture, IsShown isShown) {
    const std::string& conversationId = conversation.details.conversationId;
    // Set before the lookups start, so a reused row drops its former picture at once and a later
    // thumbnail is not overwritten.
    showPlaceholder(*picture, conversation.details.conversation_type);
    const MainQueueHop hop;
    conversation.getNameWithCompletion(
        [hop, isShown, conversationId, weak = std::weak_ptr<platform::ui::Label>(title)](
            const std::optional<std::string>& name, const std::optional<platform::Error>& error) {
            if (!name || error) return;
            hop([isShown, conversationId, weak, name = *name] {
                auto label = weak.lock();
                // isShown is asked after the hop, not before, since the row may be reused while
                // the work is queued. It must hold a callable, as calling an empty std::function
                // throws.
                if (label && isShown(conversationId)) label->setText(name);
            });
        });
    conversation.getIconThumbnailWithCompletion(
        [hop, isShown, conversationId, weak = std::weak_ptr<platform::ui::ImageView>(picture)](
            const std::optional<platform::media::Image>& image, const std::optional<platform::Error>&) {
            if (!image) return;
            hop([isShown, conversationId, weak, image = *image] {
                auto view = weak.lock();
                if (!view || !isShown(conversationId)) return;
                view->setImage(image);
                makeCircular(*view);
            });
        });
}

void ConversationRowArt::showPlaceholder(platform::ui::ImageView& picture, const std::string& conversationType) {
    picture.setImage(ImageResources::imageNamed(conversationType == "1_V_1" ? "empty_profile.png" : "empty_group.png"));
    makeCircular(picture);
}

void ConversationRowArt::makeCircular(platform::ui::ImageView& picture) {
    // Uses the frame as it is now: 48 wide gives a radius of 24, a circle if the view is square. A
    // later change of width needs another call.
    picture.setCornerRadius(picture.frame().width() / 2);
    picture.setClipsToBounds(true);
}

}  // namespace tandivo
