/*
 * Sets the conversation screen up, fills its header and keeps both current while it shows. Loading
 * the view builds the header and the container, wires the buttons and asks for the conversation
 * record, whose answer fills the header and then starts the message load. Answers from the data
 * managers hold the screen weakly and go to the main queue before they touch a view. Observers
 * added on appearing and dropped on disappearing bring in new messages and connection changes;
 * whether that set is empty also tells the code that follows delivery marks if the screen is
 * showing.
 */
#include "alt_conversation/MyConversationViewController.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "alt_conversation/AltConversationHeader.h"
#include "alt_conversation/TGChatInputTextPanel.h"
#include "alt_conversation/TGDateMessageCell.h"
#include "alt_conversation/TGMediaImageMessageCell.h"
#include "alt_conversation/TGSystemMessageCell.h"
#include "alt_conversation/TGTextMessageCell.h"
#include "conversations/MyTD_Conversations_Manager.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "conversations/MyTD_Messages_NetworkManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "messaging_ui/ConversationVideoCall.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/text_size_setting.h"
#include "shell/ConnectionAlert.h"
#include "shell/ImageResources.h"
#include "shell/MainQueueHop.h"
#include "shell/ScreenHeader.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo {

using namespace platform::ui;

namespace {

// Without an image the present picture stays and only the rounding is renewed. The radius is half
// the current width, 18 for an icon 36 points wide, so the icon needs its frame before this call.
void roundIcon(ImageView& icon, std::optional<platform::media::Image> image) {
    if (image) icon.setImage(std::move(image));
    icon.setCornerRadius(icon.frame().width() / 2);
    icon.setClipsToBounds(true);
}

// A key that is missing or holds something other than a string gives an empty text, so an
// incomplete notification is compared like any other and raises no JSON type error.
std::string userInfoText(const nlohmann::json& userInfo, const char* key) {
    const auto found = userInfo.find(key);
    return found != userInfo.end() && found->is_string() ? found->get<std::string>() : "";
}

}  // namespace

MyConversationViewController::MyConversationViewController(std::string conversationId)
    : conversationId_(std::move(conversationId)),
      layoutQueue_(platform::Device::current().world().makeSerialQueue(kLayoutQueueLabel)) {}

MyConversationViewController::~MyConversationViewController() = default;

// Needs a shared owner, so it can't be called from the constructor; that is why the observers are
// registered in didCreate and later.
std::weak_ptr<MyConversationViewController> MyConversationViewController::weakSelf() {
    return std::static_pointer_cast<MyConversationViewController>(shared_from_this());
}

// The cast is unchecked and holds because makeInputPanel builds a TGChatInputTextPanel. A null
// panel stays null.
std::shared_ptr<TGChatInputTextPanel> MyConversationViewController::textPanel() const {
    return std::static_pointer_cast<TGChatInputTextPanel>(inputPanel());
}

void MyConversationViewController::didCreate() {
    ChatCollectionController::didCreate();
    auto self = std::static_pointer_cast<MyConversationViewController>(shared_from_this());
    cellActions_ = std::static_pointer_cast<MyConversationCellActions>(self);
    std::weak_ptr<MyConversationViewController> weak = self;
    // Kept for the screen's whole life, covered or not, so that bubbles are measured again even
    // when the text size changes behind another screen. The handler itself returns early while
    // there is no list.
    textSizeObserver_ = platform::NotificationCenter::current().addObserver(
        TextSizeSetting::kDidChange, platform::Device::current().mainQueue(), [weak](const platform::Notification&) {
            if (auto screen = weak.lock()) screen->handleContentSizeCategoryDidChanged();
        });
}

void MyConversationViewController::loadView() {
    ChatCollectionController::loadView();
    header_ = std::make_shared<AltConversationHeader>();
    container_ = std::make_shared<View>();
    container_->setIdentifier("conversationContainer");
    view()->addSubview(container_);
    view()->addSubview(header_);
    placeHeaderAndContainer();
}

void MyConversationViewController::placeHeaderAndContainer() {
    const Rect bounds = view()->bounds();
    header_->setFrame({0, 0, bounds.width(), AltConversationHeader::kHeight});
    container_->setFrame({0, AltConversationHeader::kHeight, bounds.width(),
                          std::max(0.0, bounds.height() - AltConversationHeader::kHeight)});
}

void MyConversationViewController::viewDidLayoutSubviews() {
    // Runs before the base class, so that its own layout pass finds the container already at its
    // new size.
    placeHeaderAndContainer();
    ChatCollectionController::viewDidLayoutSubviews();
}

void MyConversationViewController::viewDidLoad() {
    ChatCollectionController::viewDidLoad();
    const std::weak_ptr<MyConversationViewController> weak = weakSelf();
    // The raw button pointers are used only in the loop below. The actions capture the screen
    // weakly because the screen owns the header and the header owns the buttons: a strong capture
    // would close a circle and keep the screen alive.
    const std::pair<Button*, void (MyConversationViewController::*)()> actions[] = {
        {header_->headerButtonLeft.get(), &MyConversationViewController::onClick_back},
        {header_->headerButtonProfile.get(), &MyConversationViewController::onClick_openProfile},
        {header_->headerButtonSettings.get(), &MyConversationViewController::onClick_Details},
        {header_->headerButtonRight.get(), &MyConversationViewController::onClick_videoCall},
    };
    for (const auto& [button, action] : actions) {
        button->addAction(ControlEvent::TouchUpInside, [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        });
    }
    setChatContainer(container_);
    // Starts before the load, so a mark that moves while the first messages are still being
    // fetched is noted as well.
    followMarks();
    reloadData();
}

void MyConversationViewController::viewWillAppear(bool animated) {
    placeHeaderAndContainer();
    ChatCollectionController::viewWillAppear(animated);
    // exchange returns the old value, so the block runs on the first appearance only.
    if (!std::exchange(loaded_, true)) {
        // The panel learns its room now: the base tells it only when the container or the keyboard moves.
        textPanel()->sizeOrKeyboardChanged(container_->frame().size, keyboardHeight(), 0, 0);
    }
    // Registered before the catch-up fetch below, so a message stored between the two steps is
    // announced to an observer instead of falling into a gap.
    addObservers();
    ScreenHeader::hideNavigationBar(*this);
    header_->headerButtonRight->setHidden(!ConversationVideoCall::isEnabled());
    // Back from a covering screen: what came meanwhile, and the marks that moved.
    if (std::exchange(appearedBefore_, true)) {
        fetchNextMessages(kAllNewer);
        refreshShownMarks();
    }
}

void MyConversationViewController::viewWillDisappear(bool animated) {
    ChatCollectionController::viewWillDisappear(animated);
    removeObservers();
}

std::shared_ptr<ChatInputPanel> MyConversationViewController::makeInputPanel(Rect frame) {
    auto panel = std::make_shared<TGChatInputTextPanel>(frame);
    panel->setUp();
    // Two casts are needed: the pointer from shared_from_this has no direct relation to the
    // delegate interface, so it goes through the concrete class, which inherits from both.
    panel->setConversationViewController(std::static_pointer_cast<TGChatInputTextPanelDelegate>(
        std::static_pointer_cast<MyConversationViewController>(shared_from_this())));
    return panel;
}

// Every cell class is registered under its own reuse identifier; a further kind of bubble needs
// its line here too.
void MyConversationViewController::registerCells(CollectionView& list) {
    list.registerCell<TGTextMessageCell>(TGTextMessageCell::reuseIdentifier);
    list.registerCell<TGDateMessageCell>(TGDateMessageCell::reuseIdentifier);
    list.registerCell<TGSystemMessageCell>(TGSystemMessageCell::reuseIdentifier);
    list.registerCell<TGMediaImageMessageCell>(TGMediaImageMessageCell::reuseIdentifier);
}

void MyConversationViewController::reloadData() {
    platform::assertMainQueue("MyConversationViewController::reloadData");
    // The hop is made here and carried into the answer, which then does its work on the main
    // queue. The record is stored first because setupNavigationItems reads it.
    MyTandivo::dataManager().conversationsManager()->getConversation(
        conversationId_, [weak = weakSelf(), hop = MainQueueHop()](const auto& conversation, const auto&) {
            hop([weak, conversation] {
                auto self = weak.lock();
                if (!self) return;
                // Without a record the header keeps its placeholder; the list loads by the id all the same.
                self->conversation_ = conversation;
                self->setupNavigationItems();
                self->loadMessages();
            });
        });
}

// Runs again after each connection change and text size change, so every step must bear repeating.
// The type picks one or two title lines and starts the look-ups, then the disconnected state
// overrides that choice, and last the picture is filled in. Look-ups may answer after a later run
// has begun, so their answers check the state again instead of relying on what held at the start.
void MyConversationViewController::setupNavigationItems() {
    platform::assertMainQueue("MyConversationViewController::setupNavigationItems");
    AltConversationHeader& header = *header_;
    const std::string type = conversation_ ? conversation_->details.conversation_type : "";
    const std::weak_ptr<MyConversationViewController> weak = weakSelf();
    const MainQueueHop hop;
    const auto showTwoLines = [&header](bool twoLines) {
        header.titleCentered->setHidden(twoLines);
        header.titleUp->setHidden(!twoLines);
        header.titleDetails->setHidden(!twoLines);
    };
    auto& members = *MyTandivo::dataManager().usersPublicManager();
    if (!conversation_) {
        showTwoLines(false);
    } else if (type == "PRIVATE_GROUP") {
        showTwoLines(true);
        // The members are copied into the closure because its answer uses them before hopping to
        // the main queue, where conversation_ belongs. The name goes into both titles, so
        // whichever is visible later already has it.
        conversation_->getNameWithCompletion([weak, hop, users = conversation_->users](const auto& name, const auto&) {
            hop([weak, name] {
                auto self = weak.lock();
                if (!self || !name) return;
                self->header_->titleUp->setText(*name);
                self->header_->titleCentered->setText(*name);
            });
            users.getPartecipantsList([weak, hop](const std::string& names, const auto& error) {
                if (error) return;
                hop([weak, names] {
                    auto self = weak.lock();
                    // The link may have dropped since the request; without this check the names
                    // would replace the disconnected text.
                    if (!self || !MyTandivo::networkManager().isConnected()) return;
                    self->header_->titleDetails->setText(names);
                });
            });
        });
    } else if (type == "1_V_1") {
        showTwoLines(true);
        // No look-up with an empty id: a conversation without the other member keeps its placeholder.
        if (const auto other = conversation_->users.getOtherUserIn1v1Conversation()) {
            members.getUserPublic(*other, [weak, hop](const auto& member, const auto&) {
                if (!member) return;
                hop([weak, member] {
                    auto self = weak.lock();
                    if (!self) return;
                    const std::string name = member->details.fullname();
                    self->header_->titleUp->setText(name);
                    self->header_->titleCentered->setText(name);
                    if (!MyTandivo::networkManager().isConnected()) return;
                    self->header_->titleDetails->setText(platform::format(
                        "%@: %@", {platform::localizedString("strlocChat_Header_LastOnline"),
                                  MyTD_Utils::timeFromNowToString(member->status.last_online_timestamp_AsDate())}));
                });
            });
        }
    } else {
        showTwoLines(false);
        conversation_->getNameWithCompletion([weak, hop](const auto& name, const auto&) {
            hop([weak, name] {
                auto self = weak.lock();
                if (!self || !name) return;
                self->header_->titleCentered->setText(*name);
                self->header_->titleUp->setText(*name);
            });
        });
        if (!conversation_->details.creatorId.empty()) {
            members.getUserPublic(conversation_->details.creatorId, [weak, hop](const auto& creator, const auto&) {
                if (!creator) return;
                creator->details.getImageWithCompletion([weak, hop](const auto& image, const auto&) {
                    if (!image) return;
                    hop([weak, image] {
                        if (auto self = weak.lock()) roundIcon(*self->header_->headerIcon, image);
                    });
                });
            });
        }
    }
    // Must follow the branches above, since it turns a single title into two lines to make room
    // for the notice. When the connection returns, the observer runs this method again and the
    // type decides anew.
    if (!MyTandivo::networkManager().isConnected()) {
        showTwoLines(true);
        header.titleDetails->setText(platform::localizedString("strlocDisconnected"));
    }
    // Only an empty icon gets the placeholder, so a repeated run doesn't replace a loaded picture
    // while its look-up is under way. With no record the type is empty and the group picture is
    // used.
    if (!header.headerIcon->image()) {
        const char* placeholder = type == "1_V_1" ? "empty_profile.png" : "empty_group.png";
        roundIcon(*header.headerIcon, ImageResources::imageNamed(placeholder));
    }
    if (!conversation_) return;
    conversation_->getIconThumbnailWithCompletion([weak, hop](const auto& image, const auto&) {
        if (!image) return;
        hop([weak, image] {
            if (auto self = weak.lock()) roundIcon(*self->header_->headerIcon, image);
        });
    });
}

void MyConversationViewController::onClick_back() {
    if (auto navigation = navigationController()) navigation->pop(true);
}

void MyConversationViewController::inputTextPanel(TGChatInputTextPanel&, const std::string& text) {
    platform::assertMainQueue("MyConversationViewController::inputTextPanel");
    MyTandivo::dataManager().messagesManager()->sendMessageText(
        text, conversationId_, [weak = weakSelf(), hop = MainQueueHop()](const auto&, const auto& error) {
            hop([weak, error] {
                if (error) {
                    platform::systemLog(platform::format("MESSAGE NOT SENT - ERROR: %@", {error->description}));
                } else {
                    platform::systemLog("MESSAGE SENT - SUCCESS");
                }
                // Checked after the logging, so the outcome is logged even when the screen is
                // gone; the alert and the clearing of the field need a living screen.
                auto self = weak.lock();
                if (!self) return;
                if (error) {
                    // The text stays in the panel for another try.
                    showConnectionAlert();
                } else if (auto panel = self->textPanel()) {
                    panel->clearInputField();
                }
            });
        });
}

void MyConversationViewController::addObservers() {
    // Makes a second appearance without a disappearance between them harmless: otherwise each
    // event would be handled twice.
    removeObservers();
    auto& center = platform::NotificationCenter::current();
    auto& main = platform::Device::current().mainQueue();
    const std::weak_ptr<MyConversationViewController> weak = weakSelf();
    for (const char* name : {MyTD_EVENT_CONNECTED, MyTD_EVENT_DISCONNECTED}) {
        observers_.push_back(center.addObserver(name, main, [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->setupNavigationItems();
        }));
    }
    observers_.push_back(center.addObserver(MyTD_EVENT_MESSAGE_ADDED, main, [weak](const platform::Notification& note) {
        auto self = weak.lock();
        // The event serves only as a signal: the messages themselves come from the fetch, and
        // events of other conversations are passed over.
        if (self && userInfoText(note.userInfo, MyTD_EVENT_USERINFO_CONVERSATION_ID) == self->conversationId_) {
            self->fetchNextMessages(kAllNewer);
        }
    }));
}

void MyConversationViewController::removeObservers() { observers_.clear(); }

void MyConversationViewController::followMarks() {
    const std::weak_ptr<MyConversationViewController> weak = weakSelf();
    // For the screen's life, covered or not: a mark that moves while a screen covers this one is noted and
    // drawn on return, so the return touches only the rows whose marks moved.
    marksObserver_ = platform::NotificationCenter::current().addObserver(
        MyTD_EVENT_MESSAGE_UPDATED_RECIPIENTS, platform::Device::current().mainQueue(),
        [weak](const platform::Notification& note) {
            auto self = weak.lock();
            const std::string conversationId = userInfoText(note.userInfo, MyTD_EVENT_USERINFO_CONVERSATION_ID);
            if (!self || conversationId != self->conversationId_) return;
            const std::string messageId = userInfoText(note.userInfo, MyTD_EVENT_USERINFO_MESSAGE_ID);
            if (messageId.empty()) return;
            // No observers means the screen isn't showing. The set keeps a message once however
            // often its marks move, so the return refreshes it a single time.
            if (self->observers_.empty()) {
                self->marksMovedAway_.insert(messageId);
            } else {
                self->refreshMarks(messageId);
            }
        });
}

void MyConversationViewController::showHUD() { overlay_.showHUD(*view()); }

void MyConversationViewController::hideHUD() { overlay_.hideHUD(); }

// Remembers which item lies at the top edge and how far into it the edge falls, measures all
// layouts again, then scrolls to the same share of that item. With no layouts there is nothing to
// keep in place, and the header is left alone too.
void MyConversationViewController::handleContentSizeCategoryDidChanged() {
    auto list = collectionView();
    if (!isViewLoaded() || !list || layouts().empty()) return;
    const double insetTop = list->contentInset().top;
    const double top = list->contentOffset().y + insetTop;
    const std::optional<int> anchor = list->itemAt(top);
    double fraction = 0;
    if (anchor) {
        const Rect frame = list->frameForItem(*anchor);
        // Zero or negative when the item starts at or above the edge. With top at 300, an item
        // from 260 and 80 high gives -0.5. If it then starts at 320 and is 100 high, with an inset
        // of 10, y becomes 320 + 50 - 10 = 360, which puts the edge at 370, again halfway in. The
        // height test avoids dividing by zero.
        if (frame.height() > 1) fraction = (frame.minY() - top) / frame.height();
    }
    for (const auto& layout : layouts()) layout->calculateLayout();
    list->reloadData();
    // Forces the new layout now, because the frame read below would otherwise still be the one for
    // the old text size.
    list->layoutIfNeeded();
    double y = -insetTop;
    if (anchor) {
        const Rect frame = list->frameForItem(*anchor);
        y = frame.minY() - std::floor(fraction * frame.height()) - insetTop;
    }
    // Smaller text can leave too little content to reach y, so it is held within the list's range.
    // The minimum is applied last and wins if the range is empty, a case std::clamp doesn't allow.
    list->setContentOffset({0, std::max(list->minOffsetY(), std::min(y, list->maxOffsetY()))});
    setupNavigationItems();
}

}  // namespace tandivo
