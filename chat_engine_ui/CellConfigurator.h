#pragma once
// Builds the rows of the conversation lists (the active list and the archived one) for the table it was
// made with: name, last message or group status, date, archived badge, the read or unread look, and the
// round 120-point avatar from the engine's avatar cache. An avatar that arrives later goes into the row
// only while that row shows; one that cannot be had is remembered in memory as the default picture, so it
// is not asked for again with every row build. Made shared and owned by its list screen; the avatar
// downloads hold it weakly. Main queue only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chat_engine/ChatConversation.h"
#include "chat_engine/ChatDiskImageCache.h"
#include "platform/ui/index_path.h"

namespace platform::ui {
class ImageView;
class TableView;
class TableViewCell;
}  // namespace platform::ui

namespace tandivo::chat {

class ChatConversationCell;

class CellConfigurator : public std::enable_shared_from_this<CellConfigurator> {
public:
    static constexpr int64_t kAvatarSize = 120;
    static constexpr const char* kFailedGroupText = "Errore nella creazione del gruppo. Tocca per riprovare";
    // The conversations the list shows now (nullptr: none), where a later avatar looks for its row.
    using Conversations = std::function<const std::vector<ChatConversation>*()>;

    CellConfigurator(std::shared_ptr<platform::ui::TableView> tableView, std::shared_ptr<ChatDiskImageCache> imageCache,
                     Conversations conversations);

    // The filled cell of the row, direct or group by the conversation's kind.
    std::shared_ptr<platform::ui::TableViewCell> configureConversationCell(const ChatConversation& conversation,
                                                                           platform::ui::IndexPath indexPath);
    std::shared_ptr<ChatConversationCell> configureDirectConversationCell(const ChatConversation& conversation,
                                                                         platform::ui::IndexPath indexPath);
    std::shared_ptr<ChatConversationCell> configureGroupConversationCell(const ChatConversation& conversation,
                                                                        platform::ui::IndexPath indexPath);
    // The row's avatar: the cached round picture, else the default one while the download runs.
    void setImageForCell(ChatConversationCell& cell, const std::string& imageURL, bool typeDirect);

    // Registers the two row kinds on table.
    static void registerCells(platform::ui::TableView& table);
    // Bold black texts when the conversation is new, regular light grey ones when not (name, tags 3, 22).
    static void changeReadStatus(const ChatConversation& conversation, ChatConversationCell& cell);
    // "<sender's full name, trimmed>:", or "<sender id>:" when the name is missing or blank.
    static std::string displayUserOfGroupConversation(const ChatConversation& conversation);
    static void archiveLabel(ChatConversationCell& cell, bool archived);
    // The default avatar: the round "avatar" picture for direct rows, "group-conversation-avatar" for groups.
    static platform::media::Image avatarTypeDirect(bool typeDirect);
    static platform::media::Image setupDefaultImageFor(platform::ui::ImageView& imageView, bool typeDirect);
    // The cached round picture of imageURL at size into imageView (answered), else the default (nullptr).
    static ChatDiskImageCache::ImagePtr setupPhotoCell(platform::ui::ImageView& imageView, bool typeDirect,
                                                       const std::string& imageURL, ChatDiskImageCache& imageCache,
                                                       int64_t size);
    static bool isIndexPathVisible(platform::ui::IndexPath indexPath, const platform::ui::TableView& tableView);

private:
    void fillCommon(ChatConversationCell& cell, const ChatConversation& conversation, bool typeDirect);
    void avatarArrived(const std::string& imageURL, const ChatDiskImageCache::ImagePtr& image);

    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<ChatDiskImageCache> imageCache_;
    Conversations conversations_;
};

}  // namespace tandivo::chat
