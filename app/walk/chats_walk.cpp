/*
 * Plays a group's life across four phones of one World: Tess creates it, Ugo and Walt accept, she
 * writes, and the settings are shown as administrator and as member. start() registers the members
 * and puts a tab bar in their windows, and has to succeed before steps() is called, which reads
 * their phones at once. The steps lean on what earlier ones left, both in the cloud and on the
 * navigation stacks, so they run in the order listed. Pushed screens are found with top() on a
 * member's chats stack, presented ones with presented() on the current phone's window. Problems
 * travel as text, and an empty string means the step went well.
 */
#include "app/walk/chats_walk.h"

#include "app/video_session_constants.h"
#include "app/walk/walk_data.h"
#include "app/walk/walk_member.h"

#include "conversations/MyTD_Messages_Manager.h"
#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "messaging_ui/MyChatCreatorViewController.h"
#include "messaging_ui/MyChatSettingsModifyViewController.h"
#include "messaging_ui/MyChatSettingsViewController.h"
#include "messaging_ui/MyChatsTableViewCell.h"
#include "messaging_ui/MyChatsViewController.h"
#include "messaging_ui/MyContactsInviteViewController.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "platform/media/image.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/crop_view_controller.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_input.h"
#include "platform/ui/window.h"
#include "shell/MyAppTabBarController.h"
#include "shell/TextEditorViewController.h"
#include "shell/TopLevelScreens.h"

namespace tandivo::app {

using platform::ui::ViewController;

namespace {

// Only ever used on the walk's own throw-away World.
constexpr const char* kPassword = "walk-team-pw";
// Long enough for the screens' short timers and the cloud's round trips.
constexpr int64_t kSettleMs = 1000;

// The screen of that kind presented over the current phone's window, the deepest first.
template <class Screen>
std::shared_ptr<Screen> presented() {
    // Walks the chain of presented screens from the window's root to its end. A later match
    // replaces an earlier one, so the topmost screen of the kind wins; null when the chain holds
    // none. With the crop screen presented over the photo library, asking for the crop passes the
    // library and goes on.
    std::shared_ptr<Screen> found;
    for (auto shown = platform::ui::Application::current().mainWindow()->rootViewController(); shown;
         shown = shown->presentedViewController()) {
        if (auto typed = std::dynamic_pointer_cast<Screen>(shown)) found = typed;
    }
    return found;
}

}  // namespace

// One member with phone and screens. chats() and stack() go through tabBar, so they can be called
// only after addMember has set it.
struct ChatsWalk::Member {
    std::string phoneName;
    std::shared_ptr<platform::Device> phone;
    std::string uid;
    std::shared_ptr<MyAppTabBarController> tabBar;

    std::shared_ptr<MyChatsViewController> chats() const { return tabBar->screens().myChatsViewController; }
    std::shared_ptr<platform::ui::NavigationController> stack() const {
        return tabBar->screens().myChatsNavigationController;
    }
};

ChatsWalk::ChatsWalk(platform::World& world) : world_(world) {}

ChatsWalk::~ChatsWalk() {
    // The screens belong to their phones: they go on its main queue, before it does.
    for (Member* member : {tess_.get(), ugo_.get(), vera_.get(), walt_.get()}) {
        // A start() that stopped early leaves members null: if Ugo's registration fails, Vera,
        // Walt and Tess were not made yet.
        if (!member || !member->phone) continue;
        member->phone->runAsMain([&] { member->tabBar.reset(); });
    }
    // Drained while the members still hold their phones, since the unique_ptr fields are destroyed
    // only after this body.
    world_.drain();
}

// phoneName has to be set by the caller: it names the device, builds the mail address and opens
// the problem text, as in "ugo " followed by the registration's problem. The tab bar is made even
// when registration reports a problem, which is answered only at the end.
std::string ChatsWalk::addMember(Member& member, const std::string& firstname, const std::string& lastname) {
    member.phone = world_.makeDevice(member.phoneName);
    // Registration comes before the tab bar, whose screens are for a logged member. The uid kept
    // from it is what Tess's invite picker is given later.
    const WalkRegistration registered = registerWalkMember(
        world_, *member.phone, {firstname, lastname, member.phoneName + "@example.org", "Torino", "Ospedale Molinette"},
        kPassword);
    member.uid = registered.uid;
    member.phone->runAsMain([&] {
        member.tabBar = ViewController::create<MyAppTabBarController>();
        platform::ui::Application::current().mainWindow()->setRootViewController(member.tabBar);
    });
    world_.drain();
    return registered.problem.empty() ? "" : member.phoneName + " " + registered.problem;
}

std::string ChatsWalk::start() {
    // Groups are made with a live video session: the walk's World needs the service.
    publishVideoSessionConstants(world_);
    // The rows hold references to the class's own pointers, so filling a row's member fills the
    // field, although the rows themselves are const.
    const struct {
        std::unique_ptr<Member>& member;
        const char* phone;
        const char* first;
        const char* last;
    } members[] = {{ugo_, "ugo", "Ugo", "Bassi"}, {vera_, "vera", "Vera", "Colombo"},
                   {walt_, "walt", "Walt", "Donati"}, {tess_, "tess", "Tess", "Amato"}};
    for (const auto& each : members) {
        // Stored in its field before addMember runs, so that the destructor finds the phone and
        // the tab bar even when the registration fails.
        each.member = std::make_unique<Member>();
        each.member->phoneName = each.phone;
        if (std::string problem = addMember(*each.member, each.first, each.last); !problem.empty()) return problem;
    }
    return "";
}

// Null when another kind of screen is on top, which callers use to tell that a tap did not lead
// where expected. The World has to be drained or advanced after the tap, before asking.
template <class Screen>
std::shared_ptr<Screen> ChatsWalk::top(Member& member) {
    return std::dynamic_pointer_cast<Screen>(member.stack()->topViewController());
}

// Taps the first invitation's row, then the button of the sheet it brings up. A problem inside the
// block ends only the block; the text leaves through the captured string.
std::string ChatsWalk::answerFirstInvitation(Member& member, bool accept) {
    std::string problem;
    // Has to run on this member's phone, because presented() reads the current phone's window.
    // Walt's invitation is answered within a step of Ugo's phone, where the search would otherwise
    // go through Ugo's screens.
    member.phone->runAsMain([&] {
        auto chats = member.chats();
        if (chats->invitations().empty()) {
            problem = member.phoneName + " has no invitation";
            return;
        }
        chats->didSelectRow(*chats->tableView(), {MyChatsViewController::Invitations, 0});
        // Lets the sheet come up before it is looked for.
        world_.drain();
        auto sheet = presented<platform::ui::AlertController>();
        if (!sheet) {
            problem = "no invitation sheet on " + member.phoneName;
            return;
        }
        // Reject is the first action, accept the second.
        sheet->tapAction(accept ? 1 : 0);
    });
    // The answer goes to the cloud and back here, so that callers can read the lists straight
    // after the call.
    world_.advance(kSettleMs);
    return problem;
}

// Goes the way a member would: first conversation of the list, then its header, then the settings.
// It takes the front row, so the member must have the group listed, which for Walt means having
// accepted. On success the settings are left on top of the stack for the caller.
std::string ChatsWalk::openSettings(Member& member) {
    auto chats = member.chats();
    if (chats->conversations().empty()) return member.phoneName + " lists no conversation";
    // Screens left by an earlier step are taken off first, so that the conversation opens straight
    // over the chats list.
    member.stack()->popToRoot(false);
    chats->openConversation(chats->conversations().front());
    world_.advance(kSettleMs);
    auto conversation = top<MyConversationChatViewController>(member);
    if (!conversation) return "no conversation screen on " + member.phoneName;
    conversation->onClick_Details();
    world_.advance(kSettleMs);
    return walkCheck(top<MyChatSettingsViewController>(member) != nullptr, "no settings on " + member.phoneName);
}

// With a count, the number is written into the counter, and the pill of the first row must then
// show it: 1000 has to read "1000". Without one, the counter is worked out again and nothing is
// compared, as no expected number is given.
std::string ChatsWalk::showUgosUnread(std::optional<int64_t> count) {
    std::string problem;
    std::string shown;
    ugo_->phone->runAsMain([&] {
        auto chats = ugo_->chats();
        const auto counters = MyTandivo::dataManager().unreadMessageManager();
        if (!counters || chats->conversations().empty()) {
            problem = "Ugo lists no conversation";
            return;
        }
        const std::string id = chats->conversations().front().details.conversationId;
        // The existing counter is taken and only its number changed before it is handed back, so
        // the rest of it stays as it was.
        auto counter = counters->getCounterByConversation(id);
        if (!counter) {
            problem = "Ugo has no counter of his conversation";
            return;
        }
        if (count) {
            counter->unreadMessages = *count;
            counters->addConversationCounter(*counter);
        } else {
            counters->refreshConversation(id);
        }
        // The rows again from the counters as they stand: a reload of the list would count them anew.
        chats->tableView()->reloadData();
        // Laid out at once, so that the cell read next is one built from the new counter and not
        // from the one before.
        chats->tableView()->layoutIfNeeded();
        auto row = std::dynamic_pointer_cast<MyChatsTableViewCell>(
            chats->tableView()->cellForRow({MyChatsViewController::Conversations, 0}));
        // A missing row leaves the text empty, which then fails the comparison below like a wrong
        // number.
        if (row) shown = row->unreadLabel()->text();
    });
    world_.drain();
    if (!problem.empty() || !count) return problem;
    return walkCheck(shown == std::to_string(*count), "Ugo's pill says \"" + shown + "\"");
}

// The phones are read while the list is built, so all four members must exist by then. The actions
// keep only this object and look their screens up when they run, so the walk has to outlive the
// list.
std::vector<ScreensWalkStep> ChatsWalk::steps() {
    return {
        {"chats-creator-filled", "Tess's group creation: the name \"Reparto\", a 1200 × 900 picture cropped in a "
                                 "circle, and Ugo, Vera and Walt to invite.",
         [this] {
             // The creation screen is held through the whole action, while the name editor and the
             // invite picker are pushed over it and go again on save.
             tess_->chats()->onClick_CreateThread();
             world_.drain();
             auto creator = top<MyChatCreatorViewController>(*tess_);
             if (!creator) return std::string("no creation screen");
             creator->didSelectRow(*creator->tableView(), {MyChatCreatorViewController::Name, 0});
             world_.drain();
             auto editor = top<TextEditorViewController>(*tess_);
             if (!editor) return std::string("no name editor");
             const std::string name = walkText("Reparto", WalkLongLength::kGroupName);
             noteEntered(name);
             editor->inputField()->setText(name);
             editor->savePressed();
             world_.drain();
             creator->didSelectRow(*creator->tableView(), {MyChatCreatorViewController::Users, 0});
             world_.drain();
             auto picker = top<MyContactsInviteViewController>(*tess_);
             if (!picker) return std::string("no invite picker");
             // People are picked by uid, not by row, so the order of the contacts does not matter.
             for (const Member* member : {ugo_.get(), vera_.get(), walt_.get()}) picker->setIdClicked(member->uid);
             picker->savePressed();
             world_.drain();
             // The library and the crop are presented, not pushed, hence presented() in place of
             // top(). The World is drained between them, as the crop comes up only once a picture
             // was picked.
             creator->profilePictureButtonPressed();
             world_.drain();
             auto library = presented<platform::ui::ImagePickerController>();
             if (!library) return std::string("no photo library");
             library->userPicks(platform::ui::PickedMedia{
                 platform::ui::PickedMedia::kImageType,
                 platform::media::Image(1200, 900, platform::media::Rgba{0x2E, 0x86, 0xC1, 0xFF}), std::nullopt,
                 std::nullopt});
             world_.drain();
             auto crop = presented<platform::ui::CropViewController>();
             if (!crop || !crop->userCrops()) return std::string("no crop");
             world_.drain();
             // Both results must have come back to the form: the three uids from the picker and
             // the cropped picture.
             return walkCheck(creator->peopleToInvite().size() == 3 && creator->conversationImage().has_value(),
                              "the form is not filled");
         },
         true, false, tess_->phone.get()},
        {"chats-tab-created", "Confirmed: back on Tess's chats tab, which lists \"Reparto\" with its picture "
                              "and Tess's newest notice alone, without a sender line.",
         [this] {
             auto creator = top<MyChatCreatorViewController>(*tess_);
             if (!creator) return std::string("no creation screen");
             // Confirms the form the step before left on top; the time after it covers the group's
             // creation in the cloud.
             creator->onClick_confirm();
             world_.advance(kSettleMs);
             // Exactly one is wanted, so a group that is missing and one listed twice both fail.
             if (tess_->chats()->conversations().size() != 1) return std::string("Reparto is not listed");
             // Its last message is one of Tess's notices, which name her: no sender line over it.
             auto table = tess_->chats()->tableView();
             table->layoutIfNeeded();
             auto row = std::dynamic_pointer_cast<MyChatsTableViewCell>(
                 table->cellForRow({MyChatsViewController::Conversations, 0}));
             return walkCheck(row && row->senderNameLabel()->hidden() && !row->messageWithNoSenderlabel()->hidden(),
                              "Reparto's row names the notice's sender twice");
         },
         true, false, tess_->phone.get()},
        {"chats-tab-invitation", "Ugo's chats tab, open while the invitation came: Tess's name in the inviter text.",
         [this] {
             // Nothing is tapped on Ugo's phone: the invitation has to reach his open list by
             // itself.
             world_.advance(kSettleMs);
             return walkCheck(ugo_->chats()->invitations().size() == 1, "Ugo lists no invitation");
         },
         true, false, ugo_->phone.get()},
        {"chats-tab-unread-group", "Ugo and Walt accepted, Vera has not answered; Tess wrote: Ugo's row shows "
                                   "her name, the preview, a green time and the pill \"1\".",
         [this] {
             // Problems are joined, and an empty one adds nothing. The + leaves open which of the
             // two answers comes first.
             std::string problem = answerFirstInvitation(*ugo_, true) + answerFirstInvitation(*walt_, true);
             if (tess_->chats()->conversations().empty()) return problem + "Tess lists no group";
             const std::string conversationId = tess_->chats()->conversations().front().details.conversationId;
             tess_->phone->runAsMain([&] {
                 // The callback writes into this action's local text, so the World is advanced
                 // below before the action returns.
                 MyTandivo::dataManager().messagesManager()->sendMessageText(
                     walkTextBytes("Si parte alle nove", WalkLongLength::kMessageBytes), conversationId, [&](const auto&, const auto& error) {
                         if (error) problem += "send: " + error->text();
                     });
             });
             world_.advance(kSettleMs);
             const auto& listed = ugo_->chats()->conversations();
             return problem + walkCheck(listed.size() == 1 && listed.front().getUnreadMessagesNum() == 1,
                                        "Ugo's row does not count the message");
         },
         true, false, ugo_->phone.get()},
        {"chats-tab-unread-thousand", "Ugo's counter of Reparto set to 1000: the pill as wide as the count, the "
                                      "preview ending before it.",
         [this] { return showUgosUnread(1000); }, true, false, ugo_->phone.get()},
        {"chat-settings-admin", "Tess's settings of Reparto from the conversation's header: picture and name, media, "
                                "the invite row and the members with their roles (Vera invited), mute.",
         [this] {
             // Ugo's list counts again what his phone holds.
             std::string problem = showUgosUnread(std::nullopt) + openSettings(*tess_);
             auto settings = top<MyChatSettingsViewController>(*tess_);
             // Four people are Tess, Ugo, Walt and Vera, who counts although she has not answered.
             // A missing screen fails the check before its sections are read.
             return problem + walkCheck(settings && settings->sections().size() == 4 && settings->getTotalPeople() == 4,
                                        "not the administrator's four sections and four members");
         },
         true, false, tess_->phone.get()},
        {"chat-settings-editor", "The group editor: a new name typed, the current picture.",
         [this] {
             // Relies on the settings the step before left on top of Tess's stack; their first row
             // opens the group editor.
             auto settings = top<MyChatSettingsViewController>(*tess_);
             if (!settings) return std::string("no settings");
             settings->didSelectRow(*settings->tableView(), {0, 0});
             world_.advance(kSettleMs);
             auto modify = top<MyChatSettingsModifyViewController>(*tess_);
             if (!modify) return std::string("no group editor");
             modify->didSelectRow(*modify->tableView(), {MyChatSettingsModifyViewController::Name, 0});
             world_.drain();
             auto editor = top<TextEditorViewController>(*tess_);
             if (!editor) return std::string("no name editor");
             const std::string name = walkText("Giro di reparto", WalkLongLength::kGroupName);
             noteEntered(name);
             editor->inputField()->setText(name);
             editor->savePressed();
             world_.advance(kSettleMs);
             // Compared as an optional, so a form that took no name fails too. The step ends with
             // the name in the form and confirms nothing.
             return walkCheck(modify->conversationName() == std::optional<std::string>(name),
                              "name not taken");
         },
         true, false, tess_->phone.get()},
        {"chat-settings-member", "Walt's settings of Reparto: a member's layout, the leave section last.",
         [this] {
             std::string problem = openSettings(*walt_);
             auto settings = top<MyChatSettingsViewController>(*walt_);
             // A member has five sections where the administrator's check above wants four, so the
             // number tells which layout was built.
             return problem + walkCheck(settings && settings->sections().size() == 5, "not the member's five sections");
         },
         true, false, walt_->phone.get()},
    };
}

}  // namespace tandivo::app
