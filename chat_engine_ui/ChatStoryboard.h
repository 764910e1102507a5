/*
 * Keeps the identifiers of the chat scenes in one place, as the keys under which the catalog
 * stores its scenes and joins them by segues. A screen that is also shown in a navigation
 * controller has two identifiers, one for the bare screen and one for its wrapper. Callers choose
 * between them by the constant they use and get the catalog from catalog().
 */
#pragma once
// The chat screens' scenes ("Chat"): each screen by its scene identifier and the segues between them,
// in one scene catalog per Device, made on first use. Screens made here perform their segues by name.
// Main queue only.
#include <memory>

namespace platform::ui {
// A declaration is enough for the shared pointers below; code that calls the catalog includes its
// header itself.
class SceneCatalog;
}

namespace tandivo::chat {

class ChatStoryboard {
public:
    static constexpr const char* kName = "Chat";
    static constexpr const char* kConversationScene = "ChatMessagesVC";
    static constexpr const char* kConversationNavigationScene = "MessagesNavigationController";
    // The table of messages, embedded in kConversationScene; the two values differ only in their
    // ending, VC and TVC.
    static constexpr const char* kMessagesScene = "ChatMessagesTVC";
    static constexpr const char* kImagePreviewScene = "ChatImagePreviewVC";
    static constexpr const char* kImagePreviewNavigationScene = "ChatImagePreviewNavigation";
    static constexpr const char* kShowImageScene = "ChatShowImage";
    static constexpr const char* kMiniBrowserScene = "ChatMiniBrowserVC";
    static constexpr const char* kMiniBrowserNavigationScene = "ChatMiniBrowserNavigation";
    static constexpr const char* kInfoMessageScene = "ChatInfoMessageTVC";
    static constexpr const char* kInfoMessageAttributesScene = "ChatInfoMessageAttributesTVC";
    static constexpr const char* kConversationsScene = "ChatConversationsVC";
    static constexpr const char* kConversationsNavigationScene = "ChatNavigationController";
    // Unlike the other bare screens, its value is not the name of the class it builds, so it
    // cannot be derived from ChatArchivedConversationsTVC.
    static constexpr const char* kArchivedConversationsScene = "ArchivedConversations";
    static constexpr const char* kSelectContactScene = "ChatSelectUserLocalVC";
    static constexpr const char* kSelectGroupScene = "ChatSelectGroupLocalTVC";
    static constexpr const char* kCreateGroupScene = "ChatCreateGroupVC";
    static constexpr const char* kGroupMembersScene = "ChatSelectGroupMembersLocal";
    static constexpr const char* kSelectContactNavigationScene = "SelectContactNavController";
    static constexpr const char* kCreateGroupNavigationScene = "CreateGroupNavController";
    static constexpr const char* kSelectGroupNavigationScene = "SelectGroupNavController";
    static constexpr const char* kGroupInfoScene = "ChatGroupInfoVC";
    static constexpr const char* kGroupMemberListScene = "ChatGroupMembersVC";
    static constexpr const char* kChangeGroupNameScene = "ChatChangeGroupNameVC";
    static constexpr const char* kChangeGroupNameNavigationScene = "ChangeGroupNameNavController";

    // Fills a catalog for this object alone. Screens that should share one go through catalog()
    // instead.
    ChatStoryboard();

    // The current Device's catalog.
    static std::shared_ptr<platform::ui::SceneCatalog> catalog();

private:
    std::shared_ptr<platform::ui::SceneCatalog> catalog_;
};

}  // namespace tandivo::chat
