/*
 * Fills the rows of the conversation list and supplies their avatars. A conversation is sent to
 * the direct or the group layout, a cell is dequeued and its labels are set, and fillCommon adds
 * what both layouts share. The avatar comes from the cache at once or starts as a default picture
 * while a request runs. The answer hops to the main queue, where avatarArrived looks the row up
 * afresh in the current conversations, because the list may have changed in between. As cells are
 * reused, the setters write the empty and hidden states too.
 */
#include "chat_engine_ui/CellConfigurator.h"

#include "chat_engine/ChatImageUtil.h"
#include "chat_engine/ChatLocal.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatValues.h"
#include "chat_engine/ChatUtil.h"
#include "chat_engine_ui/ChatConversationCell.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/ui/bundle_images.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"

namespace tandivo::chat {
namespace {

using platform::ui::Font;

// The status decides which labels a group row shows: failed and created use messageLabel alone,
// while messages uses the sender label with groupMessageLabel.
constexpr int32_t kStatusFailed = 0;
constexpr int32_t kStatusCreated = 1;
constexpr int32_t kStatusMessages = 2;

// Takes the size from the label's present font, so switching between bold and regular leaves the
// layout's chosen size alone.
void restyle(platform::ui::Label& label, bool bold) {
    const double size = label.font().size;
    label.setFont(bold ? Font::boldSystem(size) : Font::system(size));
}

void lookUnread(platform::ui::Label& label, bool unread) {
    restyle(label, unread);
    label.setTextColor(unread ? platform::ui::Color::black() : platform::ui::Color::lightGray());
}

std::string me() { return ChatManager::loggedUserId().value_or(""); }

}  // namespace

// conversations is a function and not a list, so that a picture arriving later is matched against
// the rows of that moment.
CellConfigurator::CellConfigurator(std::shared_ptr<platform::ui::TableView> tableView,
                                   std::shared_ptr<ChatDiskImageCache> imageCache, Conversations conversations)
    : tableView_(std::move(tableView)), imageCache_(std::move(imageCache)), conversations_(std::move(conversations)) {}

// The configure methods dequeue by these same identifiers, so a table has to pass through here
// before its first row is configured. The flag given to the cell selects the group layout.
void CellConfigurator::registerCells(platform::ui::TableView& table) {
    table.registerCell(ChatConversationCell::kDirectIdentifier, [] { return std::make_shared<ChatConversationCell>(false); });
    table.registerCell(ChatConversationCell::kGroupIdentifier, [] { return std::make_shared<ChatConversationCell>(true); });
}

std::shared_ptr<platform::ui::TableViewCell> CellConfigurator::configureConversationCell(
    const ChatConversation& conversation, platform::ui::IndexPath indexPath) {
    if (conversation.isDirect()) return configureDirectConversationCell(conversation, indexPath);
    return configureGroupConversationCell(conversation, indexPath);
}

std::shared_ptr<ChatConversationCell> CellConfigurator::configureDirectConversationCell(
    const ChatConversation& conversation, platform::ui::IndexPath) {
    auto cell = tableView_->dequeue<ChatConversationCell>(ChatConversationCell::kDirectIdentifier);
    // Falls back from the full name to the other party's id, and then to an empty text that clears
    // what a reused cell showed before.
    cell->nameLabel->setText(conversation.conversWith_fullname.value_or(conversation.conversWith.value_or("")));
    cell->messageLabel->setHidden(false);
    cell->messageLabel->setText(conversation.textForLastMessage(me()));
    // A direct row looks unread only if it also has the messages status; a group row goes by
    // is_new alone, in changeReadStatus.
    const bool unread = conversation.status == kStatusMessages && conversation.is_new;
    restyle(*cell->nameLabel, unread);
    lookUnread(*cell->messageLabel, unread);
    fillCommon(*cell, conversation, true);
    return cell;
}

std::shared_ptr<ChatConversationCell> CellConfigurator::configureGroupConversationCell(
    const ChatConversation& conversation, platform::ui::IndexPath) {
    auto cell = tableView_->dequeue<ChatConversationCell>(ChatConversationCell::kGroupIdentifier);
    cell->nameLabel->setText(conversation.recipientFullname.value_or(""));
    // The flag speaks of the sender label and groupMessageLabel: true shows those two and hides
    // messageLabel, false does the reverse.
    const auto showMessageLabels = [&](bool show) {
        cell->messageLabel->setHidden(show);
        cell->senderLabel->setHidden(!show);
        cell->groupMessageLabel->setHidden(!show);
    };
    switch (conversation.status) {
        case kStatusFailed:
            showMessageLabels(false);
            cell->messageLabel->setText(kFailedGroupText);
            break;
        case kStatusCreated:
            showMessageLabels(false);
            cell->messageLabel->setText(conversation.last_message_text.value_or(""));
            break;
        case kStatusMessages:
            showMessageLabels(true);
            cell->senderLabel->setText(displayUserOfGroupConversation(conversation));
            cell->groupMessageLabel->setText(conversation.textForLastMessage(me()));
            break;
        default:
            break;
    }
    changeReadStatus(conversation, *cell);
    fillCommon(*cell, conversation, false);
    return cell;
}

// Layout is requested last, after the texts, badge and picture have been set.
void CellConfigurator::fillCommon(ChatConversationCell& cell, const ChatConversation& conversation, bool typeDirect) {
    archiveLabel(cell, conversation.archived);
    setImageForCell(cell, conversation.thumbImageURL().value_or(""), typeDirect);
    cell.dateLabel->setText(conversation.dateFormattedForListView());
    cell.setNeedsLayout();
}

void CellConfigurator::changeReadStatus(const ChatConversation& conversation, ChatConversationCell& cell) {
    restyle(*cell.nameLabel, conversation.is_new);
    lookUnread(*cell.messageLabel, conversation.is_new);
    // Copies the look just given to messageLabel, so that label must be styled first, even in a
    // group row where it is hidden. The test is for cells without a group message label.
    if (cell.groupMessageLabel) {
        cell.groupMessageLabel->setFont(cell.messageLabel->font());
        cell.groupMessageLabel->setTextColor(cell.messageLabel->textColor());
    }
}

// " Ann " gives "Ann:". A sender name that is absent or only white space gives way to the sender's
// id, so "u7" gives "u7:".
std::string CellConfigurator::displayUserOfGroupConversation(const ChatConversation& conversation) {
    const std::string trimmed = trimmedText(conversation.senderFullname.value_or(""));
    return platform::format("%@:", {trimmed.empty() ? conversation.sender.value_or("") : trimmed});
}

void CellConfigurator::archiveLabel(ChatConversationCell& cell, bool archived) {
    auto& badge = *cell.archivedLabel;
    badge.setText(ChatLocal::translate("ArchivedBadgeLabel"));
    // Set on both paths, since a reused cell may still show the badge of an archived conversation;
    // the border styling matters only while it is visible.
    badge.setHidden(!archived);
    if (!archived) return;
    badge.setCornerRadius(5);
    badge.setClipsToBounds(false);
    badge.setBorderWidth(0.5);
    badge.setBorderColor(platform::ui::Color::gray());
}

platform::media::Image CellConfigurator::avatarTypeDirect(bool typeDirect) {
    if (!typeDirect) return platform::ui::BundleImages::named("group-conversation-avatar.png");
    auto picture = platform::ui::BundleImages::named("avatar.png");
    auto round = ChatUtil::circleImage(picture);
    // If the round version cannot be made, the picture is used as it was loaded, so a direct row
    // still gets an avatar.
    return round.ok() ? std::move(*round.value) : picture;
}

platform::media::Image CellConfigurator::setupDefaultImageFor(platform::ui::ImageView& imageView, bool typeDirect) {
    auto picture = avatarTypeDirect(typeDirect);
    imageView.setImage(picture);
    return picture;
}

// The return value tells the caller whether a request is needed: null means the default picture
// was set for now. Setting it also removes the avatar a reused cell had from its former row.
ChatDiskImageCache::ImagePtr CellConfigurator::setupPhotoCell(platform::ui::ImageView& imageView, bool typeDirect,
                                                              const std::string& imageURL, ChatDiskImageCache& imageCache,
                                                              int64_t size) {
    auto cached = imageCache.getCachedImage(ChatDiskImageCache::urlAsKey(imageURL), size, true);
    if (cached) imageView.setImage(*cached);
    else setupDefaultImageFor(imageView, typeDirect);
    return cached;
}

bool CellConfigurator::isIndexPathVisible(platform::ui::IndexPath indexPath, const platform::ui::TableView& tableView) {
    for (const auto& visible : tableView.indexPathsForVisibleRows()) {
        if (visible.row == indexPath.row && visible.section == indexPath.section) return true;
    }
    return false;
}

void CellConfigurator::setImageForCell(ChatConversationCell& cell, const std::string& imageURL, bool typeDirect) {
    if (setupPhotoCell(*cell.avatar, typeDirect, imageURL, *imageCache_, kAvatarSize)) return;
    // The request may outlast this object, so it is held weakly and a late picture is then
    // dropped. The weak pointer works only if a shared_ptr owns the configurator. The cache is
    // held strongly, because the fallback below is stored without the configurator.
    const std::weak_ptr<CellConfigurator> weak = weak_from_this();
    const auto cache = imageCache_;
    imageCache_->getImage(imageURL, kAvatarSize, true,
                          [weak, cache, typeDirect](const std::string& address, ChatDiskImageCache::ImagePtr image) {
        // Nothing while another row's download of the address runs means "later": that download's end
        // brings the picture, so no default is remembered for it.
        const bool later = !image && cache->isDownloading(address);
        // The download state is read before this hop, as it may be different by the time the main
        // queue runs the block; the views are touched only inside it.
        platform::Device::current().mainQueue().async([weak, cache, typeDirect, address, image, later] {
            if (image) {
                if (auto self = weak.lock()) self->avatarArrived(address, image);
                return;
            }
            if (later) return;
            // The row already shows the default, so nothing is drawn here. The scaled default is
            // put in the memory cache under the same address and size that setupPhotoCell asks
            // for, so later rows can find it without another request.
            auto fallback = ChatImageUtil::scaleImage(avatarTypeDirect(typeDirect),
                                                      {float(kAvatarSize), float(kAvatarSize)});
            if (!fallback.ok()) return;
            cache->addImageToMemoryCache(std::make_shared<const platform::media::Image>(std::move(*fallback.value)),
                                         ChatDiskImageCache::sizedKey(ChatDiskImageCache::urlAsKey(address), kAvatarSize));
        });
    });
}

// The row is searched by address and no cell is captured, because the cell that began the request
// may by now serve another conversation.
void CellConfigurator::avatarArrived(const std::string& imageURL, const ChatDiskImageCache::ImagePtr& image) {
    const auto* shown = conversations_ ? conversations_() : nullptr;
    if (!shown) return;
    for (size_t row = 0; row < shown->size(); ++row) {
        if ((*shown)[row].thumbImageURL() != imageURL) continue;
        // The row of the first conversation with that address, in the table's conversation section.
        const int section = tableView_->numberOfSections() - 1;
        const platform::ui::IndexPath indexPath{section, static_cast<int>(row)};
        // A row off screen needs no update: when it is configured again, setupPhotoCell asks the
        // cache first.
        if (!isIndexPathVisible(indexPath, *tableView_)) return;
        // A missing cell, or one of another type, makes the cast null and leaves the table as it
        // is.
        if (auto cell = std::dynamic_pointer_cast<ChatConversationCell>(tableView_->cellForRow(indexPath))) {
            cell->avatar->setImage(*image);
        }
        return;
    }
}

}  // namespace tandivo::chat
