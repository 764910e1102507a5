/*
 * Fills a scene catalog with the chat screens and the ways between them, all in the constructor.
 * Screens go in as builders, some of them get a second, navigation scene around them, and the
 * segues then join scenes by identifier. Code that wants a screen takes the current Device's
 * catalog from catalog(). A new screen needs its identifier in the header, a builder here and a
 * segue from each screen that leads to it by name.
 */
#include "chat_engine_ui/ChatStoryboard.h"

#include "chat_engine_ui/ChatArchivedConversationsTVC.h"
#include "chat_engine_ui/ChatChangeGroupNameVC.h"
#include "chat_engine_ui/ChatConversationsVC.h"
#include "chat_engine_ui/ChatCreateGroupVC.h"
#include "chat_engine_ui/ChatGroupInfoVC.h"
#include "chat_engine_ui/ChatGroupMembersVC.h"
#include "chat_engine_ui/ChatImagePreviewVC.h"
#include "chat_engine_ui/ChatSelectGroupMembersLocal.h"
#include "chat_engine_ui/ChatInfoMessageAttributesTVC.h"
#include "chat_engine_ui/ChatInfoMessageTVC.h"
#include "chat_engine_ui/ChatMessagesTVC.h"
#include "chat_engine_ui/ChatMessagesVC.h"
#include "chat_engine_ui/ChatMiniBrowserVC.h"
#include "chat_engine_ui/ChatSelectGroupLocalTVC.h"
#include "chat_engine_ui/ChatSelectUserLocalVC.h"
#include "chat_engine_ui/ChatShowImage.h"
#include "platform/runtime/device.h"
#include "platform/ui/scene_catalog.h"

namespace tandivo::chat {
namespace {

using platform::ui::Segue;
using platform::ui::ViewController;

// Wraps the creation of a Screen in a function, so that filling the catalog makes no screens: one
// is made each time the builder is called.
template <class Screen>
platform::ui::SceneCatalog::SceneBuilder builder() {
    return [] { return ViewController::create<Screen>(); };
}

}  // namespace

// Each scene is added before a navigation scene or a segue names it. Keeping to that order means
// that nothing here depends on how the catalog treats an identifier it does not know yet.
ChatStoryboard::ChatStoryboard() : catalog_(platform::ui::SceneCatalog::make()) {
    catalog_->addScene(kConversationScene, builder<ChatMessagesVC>());
    catalog_->addNavigationScene(kConversationNavigationScene, kConversationScene);
    catalog_->addScene(kMessagesScene, builder<ChatMessagesTVC>());
    catalog_->addScene(kImagePreviewScene, builder<ChatImagePreviewVC>());
    catalog_->addNavigationScene(kImagePreviewNavigationScene, kImagePreviewScene);
    catalog_->addScene(kShowImageScene, builder<ChatShowImage>());
    catalog_->addScene(kMiniBrowserScene, builder<ChatMiniBrowserVC>());
    catalog_->addNavigationScene(kMiniBrowserNavigationScene, kMiniBrowserScene);
    catalog_->addScene(kInfoMessageScene, builder<ChatInfoMessageTVC>());
    catalog_->addScene(kInfoMessageAttributesScene, builder<ChatInfoMessageAttributesTVC>());
    catalog_->addScene(kConversationsScene, builder<ChatConversationsVC>());
    catalog_->addNavigationScene(kConversationsNavigationScene, kConversationsScene);
    catalog_->addScene(kArchivedConversationsScene, builder<ChatArchivedConversationsTVC>());
    catalog_->addScene(kSelectContactScene, builder<ChatSelectUserLocalVC>());
    catalog_->addNavigationScene(kSelectContactNavigationScene, kSelectContactScene);
    catalog_->addScene(kSelectGroupScene, builder<ChatSelectGroupLocalTVC>());
    catalog_->addNavigationScene(kSelectGroupNavigationScene, kSelectGroupScene);
    catalog_->addScene(kCreateGroupScene, builder<ChatCreateGroupVC>());
    catalog_->addNavigationScene(kCreateGroupNavigationScene, kCreateGroupScene);
    // Not to be confused with kGroupMemberListScene below: this one is reached from creating a
    // group, the other from the group's info.
    catalog_->addScene(kGroupMembersScene, builder<ChatSelectGroupMembersLocal>());
    catalog_->addScene(kGroupInfoScene, builder<ChatGroupInfoVC>());
    catalog_->addScene(kGroupMemberListScene, builder<ChatGroupMembersVC>());
    catalog_->addScene(kChangeGroupNameScene, builder<ChatChangeGroupNameVC>());
    catalog_->addNavigationScene(kChangeGroupNameNavigationScene, kChangeGroupNameScene);
    catalog_->addSegue(kConversationScene, ChatMessagesVC::kSegueGroupInfo, kGroupInfoScene, Segue::Kind::Push);
    catalog_->addSegue(kGroupInfoScene, ChatGroupInfoVC::kSegueGroupMembers, kGroupMemberListScene, Segue::Kind::Push);
    // Leads to the navigation scene and not to the bare screen, so the name editor is presented
    // inside a navigation controller of its own.
    catalog_->addSegue(kGroupInfoScene, ChatGroupInfoVC::kSegueChangeGroupName, kChangeGroupNameNavigationScene,
                       Segue::Kind::Modal);
    // The group info and the conversation each have a kSegueImagePreview, with different targets:
    // this one opens kShowImageScene, the conversation's opens the image preview in its navigation
    // scene.
    catalog_->addSegue(kGroupInfoScene, ChatGroupInfoVC::kSegueImagePreview, kShowImageScene, Segue::Kind::Modal);
    catalog_->addSegue(kCreateGroupScene, ChatCreateGroupVC::kSegueAddMembers, kGroupMembersScene, Segue::Kind::Push);
    // Both lists are registered under the segue name of ChatConversationsVC, so the archive has to
    // perform that same name to open a chat.
    for (const char* list : {kConversationsScene, kArchivedConversationsScene}) {
        catalog_->addSegue(list, ChatConversationsVC::kSegueChat, kConversationScene, Segue::Kind::Push);
    }
    // The message table is a scene of its own placed inside the conversation screen, which is why
    // the web view and message info segues below start from kMessagesScene.
    catalog_->addSegue(kConversationScene, ChatMessagesVC::kSegueEmbedMessages, kMessagesScene, Segue::Kind::Embed);
    catalog_->addSegue(kConversationScene, ChatMessagesVC::kSegueImagePreview, kImagePreviewNavigationScene,
                       Segue::Kind::Modal);
    catalog_->addSegue(kMessagesScene, ChatMessagesTVC::kSegueWebView, kMiniBrowserNavigationScene, Segue::Kind::Modal);
    catalog_->addSegue(kMessagesScene, ChatMessagesTVC::kSegueInfo, kInfoMessageScene, Segue::Kind::Push);
    catalog_->addSegue(kInfoMessageScene, ChatInfoMessageTVC::kSegueAttributes, kInfoMessageAttributesScene,
                       Segue::Kind::Push);
}

// Returns the same catalog for as long as the current Device is the same. The caller shares
// ownership of it.
std::shared_ptr<platform::ui::SceneCatalog> ChatStoryboard::catalog() {
    return platform::Device::current().shared<ChatStoryboard>().catalog_;
}

}  // namespace tandivo::chat
