/*
 * Plays conversations between Ana, Bob and Cleo on three phones of one World, from an empty chat
 * to pictures, with offline sending, a group and a long history between. start() registers them,
 * plants three conversations in the cloud and on the phones, and sends the history before any
 * window is filled. The steps then mostly drive Ana's open conversation through its input bar and
 * table, while Bob and Cleo write from their own phones. Ana's current screen is shared by the
 * steps and replaced by openConversation(), so their order matters. Problems are answered as text,
 * empty when all went well.
 */
#include "app/walk/conversation_walk.h"
#include "app/walk/walk_data.h"
#include "app/walk/walk_member.h"

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Environment.h"
#include "core/MyTandivo.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "messaging_ui/MyConversationInput.h"
#include "platform/cloud/database/server.h"
#include "platform/media/image.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/growing_text_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"
#include "shell/MyAppTabBarController.h"
#include "users/MyTD_Login_Manager.h"
#include "users/MyTD_User_Logged_Manager.h"
#include "users/MyTD_User_Private_Conversation.h"

namespace tandivo::app {

using platform::ui::ViewController;

namespace {

// Only ever used on the walk's own throw-away World.
constexpr const char* kPassword = "walk-chat-pw";

}  // namespace

ConversationWalk::ConversationWalk(platform::World& world) : world_(world) {}

ConversationWalk::~ConversationWalk() {
    // The screens belong to their phones: they go on its main queue, before it does.
    for (Member* member : {ana_.get(), bob_.get(), cleo_.get()}) {
        // Members not reached by a start() that stopped early are null.
        if (!member) continue;
        member->phone->runAsMain([&] {
            // The fields a member does not use are null, and resetting those does nothing: start()
            // gives Ana a stack and Bob a tab bar, and Cleo has no screens at all.
            member->screen.reset();
            member->stack.reset();
            member->tabBar.reset();
        });
    }
    // Drained while the phones are still held, since the members themselves go only after this
    // body.
    world_.drain();
}

// Builds the member first and then moves it into the field its phone name picks, so only "ana",
// "bob" and "cleo" find a place. It is stored even when registration failed; the problem is
// answered afterwards with the phone's name before it.
std::string ConversationWalk::addMember(const std::string& phoneName, const std::string& firstname,
                                        const std::string& lastname) {
    auto member = std::make_unique<Member>();
    member->phone = world_.makeDevice(phoneName);
    const WalkRegistration registered = registerWalkMember(
        world_, *member->phone, {firstname, lastname, phoneName + "@example.org", "Torino", "Ospedale Molinette"},
        kPassword);
    member->uid = registered.uid;
    if (phoneName == "ana") ana_ = std::move(member);
    if (phoneName == "bob") bob_ = std::move(member);
    if (phoneName == "cleo") cleo_ = std::move(member);
    return registered.problem.empty() ? "" : phoneName + " " + registered.problem;
}

// Plants the same conversation in the places the screens read: the info in the cloud and in the
// database of each member's phone, and a row in the member's own list of conversations. With
// followed false no phone starts synching its messages, and the caller decides who does.
void ConversationWalk::share(const std::string& conversationId, const std::string& type,
                             const std::vector<Member*>& members, bool followed) {
    nlohmann::json users = nlohmann::json::object();
    // Keyed by uid, so the group of three gives three entries, all active from the start without
    // an invitation to answer.
    for (const Member* member : members) users[member->uid] = {{"userId", member->uid}, {"status", "ACTIVE"}};
    const nlohmann::json info = {
        {"details", {{"conversationId", conversationId}, {"conversation_type", type}, {"name", "Giro visite"}}},
        {"users", users}};
    // Past the rules: the walk sets up the conversation as it stands, not as a member would create it.
    (void)world_.shared<platform::cloud::DatabaseServer>().setValue(
        std::string(kEnvironmentRootName) + "/conversations/" + conversationId + "/info", info);
    for (Member* member : members) {
        // The managers are those of the phone the block runs on, hence one block per member and
        // not one for all.
        member->phone->runAsMain([&] {
            MyTandivo::dbManager().conversationsDBManager()->insertUpdateConversation(conversationId, info);
            MyTD_User_Private_Conversation row;
            row.conversationId = conversationId;
            row.conversation_type = type;
            row.status = "OPEN";
            MyTandivo::dataManager().userLoggedManager()->saveUserPrivateConversation(row);
            // Comes last, when the phone already knows the conversation whose messages it asks
            // for.
            if (followed) MyTandivo::dataManager().messagesManager()->synchMessagesForConversation(conversationId);
        });
    }
    world_.drain();
}

// Sends as the member and waits for the outcome. The callback writes into the local text, so the
// World is advanced before returning. That also moves the clock all the phones share.
std::string ConversationWalk::sendText(Member& member, const std::string& conversationId, const std::string& text) {
    std::string problem;
    member.phone->runAsMain([&] {
        MyTandivo::dataManager().messagesManager()->sendMessageText(
            text, conversationId, [&](const auto&, const auto& error) {
                if (error) problem = "send: " + error->text();
            });
    });
    world_.advance(kSettleMs);
    return problem;
}

// Keeps at most one conversation over the stack's root: the former one is popped before the new
// one is pushed. The member needs a stack, which start() gives to Ana alone. The new screen
// becomes the one later steps read.
void ConversationWalk::openConversation(Member& member, const std::string& conversationId) {
    if (member.screen) member.stack->popToRoot(false);
    member.screen = ViewController::create<MyConversationChatViewController>(conversationId);
    member.stack->push(member.screen, true);
    world_.advance(kSettleMs);
}

// Registration comes first, because share() needs the uids. The windows are filled last, after the
// history has been sent.
std::string ConversationWalk::start() {
    for (const auto& [phone, first, last] : {std::tuple{"ana", "Ana", "Rossi"}, std::tuple{"bob", "Bob", "Bianchi"},
                                            std::tuple{"cleo", "Cleo", "Conti"}}) {
        if (std::string problem = addMember(phone, first, last); !problem.empty()) return problem;
    }
    share("walk-chat", "1_V_1", {ana_.get(), bob_.get()});
    share("walk-group", "PRIVATE_GROUP", {ana_.get(), bob_.get(), cleo_.get()});
    // A long history on bob's side that ana's phone has never followed.
    share("walk-history", "1_V_1", {ana_.get(), bob_.get()}, false);
    // share() was told to follow for nobody, so Bob's phone is made to follow here, and Ana's is
    // left out.
    bob_->phone->runAsMain(
        [&] { MyTandivo::dataManager().messagesManager()->synchMessagesForConversation("walk-history"); });
    // A minute passes before each note, so the sixty have rising times over more than an hour and
    // sort without ties. Sixty is more than two pages of 25: after one older page, ten notes are
    // still left in the cloud.
    for (int n = 1; n <= 60; ++n) {
        world_.advance(60'000);
        if (std::string problem = sendText(*bob_, "walk-history", "Nota clinica " + std::to_string(n)); !problem.empty()) {
            return problem;
        }
    }
    // Ana gets a plain root under her stack, so that a conversation can be pushed over it and
    // popped again.
    ana_->phone->runAsMain([&] {
        auto root = ViewController::create<ViewController>();
        root->setTitle("Inizio");
        ana_->stack = ViewController::create<platform::ui::NavigationController>(root);
        platform::ui::Application::current().mainWindow()->setRootViewController(ana_->stack);
    });
    // Bob gets the whole tab bar, since his steps look at the chats tab's badge and open a
    // conversation from there.
    bob_->phone->runAsMain([&] {
        bob_->tabBar = ViewController::create<MyAppTabBarController>();
        platform::ui::Application::current().mainWindow()->setRootViewController(bob_->tabBar);
    });
    world_.drain();
    return "";
}

// The phones are read here, so start() must have succeeded. The first steps are one story: a text
// typed in one is sent in the next and read by Bob after that, so none can be left out or moved.
std::vector<ScreensWalkStep> ConversationWalk::steps() {
    platform::Device* ana = ana_->phone.get();
    platform::Device* bob = bob_->phone.get();
    // Asked anew at each use, because openConversation() replaces the screen and its bar with it.
    // The actions hold a copy of this lambda, so it may outlive this method.
    const auto bar = [this] { return ana_->screen->inputPanel(); };
    std::vector<ScreensWalkStep> steps = {
        {"conversation-empty", "Ana opens her conversation with Bob: his name and last-online time in the header, "
                               "no messages yet, the bar at one line.",
         [this] {
             openConversation(*ana_, "walk-chat");
             return std::string();
         },
         true, false, ana},
        {"conversation-typed", "\"ciao\" typed: the send button shows.",
         [bar] {
             if (!bar()) return std::string("no input bar");
             // The field takes the focus as a tap would give it; the button's state is then asked
             // for after setText, here and in the later steps that set a text.
             bar()->inputField()->internalTextView()->becomeFirstResponder();
             bar()->setText("ciao");
             bar()->toggleSendButtonEnabled();
             return std::string();
         },
         true, false, ana},
        {"conversation-sent", "Sent: the bar cleared, the row back from the cloud with one tick.",
         [this, bar] {
             // Sends what the step before left in the bar, then gives the row time to come back
             // from the cloud.
             bar()->didTapSendButton();
             world_.advance(kSettleMs);
             return std::string();
         },
         true, false, ana},
        {"conversation-bob-badge", "Bob's phone: the chats tab's badge counts the unread \"ciao\".",
         [this] {
             // Compared as an optional, so a tab without a badge fails just like a wrong number.
             const auto& item = bob_->tabBar->viewControllers()[MyAppTabBarController::kTabChats]->tabBarItem();
             return walkCheck(item.badgeValue() == std::optional<std::string>("1"), "the chats badge is not 1");
         },
         true, false, bob},
        {"conversation-bob-incoming", "Bob opens it from the tab bar: Ana's \"ciao\" in an incoming row without "
                                      "sender, the tab bar hidden.",
         [this] {
             // Opening it on Bob's phone is also what marks "ciao" as read, which the next step
             // waits to see on Ana's.
             bob_->tabBar->presentChatViewWithThread(std::string("walk-chat"));
             world_.advance(kSettleMs);
             return std::string();
         },
         true, false, bob},
        {"conversation-two-ticks", "Back on Ana's phone: Bob read it, two ticks.",
         [this] {
             // Nothing is done on Ana's phone but letting time pass: the open row has to change by
             // itself when Bob's reading arrives.
             world_.advance(kSettleMs);
             const auto shown = ana_->screen->getAllMessagesShown();
             return walkCheck(shown.size() == 1 && shown.front().isReadByAll(), "ana's row is not read by bob");
         },
         true, false, ana},
        {"conversation-bar-grown", "Nine lines typed: the bar grown to its seven-line cap, the text scrolled to "
                                   "its end, the rows lifted with it above the keyboard (not drawn).",
         [bar] {
             // Two lines more than the cap of seven, so the bar stops growing and the text has to
             // scroll.
             bar()->setText("1\n2\n3\n4\n5\n6\n7\n8\n9");
             bar()->toggleSendButtonEnabled();
             return walkCheck(bar()->inputField()->maxNumberOfLines() == 7, "the bar is not capped at seven lines");
         },
         true, false, ana},
        {"conversation-offline", "Offline: the header says so; the send refused with the connection alert, the "
                                 "text kept in the bar.",
         [this, ana, bar] {
             // Empties the nine lines first. The lost connection is drained through before
             // sending, so that the send already meets a phone that knows it is offline.
             bar()->clearInputField();
             world_.setReachable(*ana, false);
             world_.drain();
             bar()->setText("ci sei?");
             bar()->toggleSendButtonEnabled();
             bar()->didTapSendButton();
             world_.advance(kSettleMs);
             // The alert is left open for the picture, and the next step closes it.
             return walkCheck(platform::ui::Application::current().alerts().current() != nullptr, "no alert");
         },
         true, false, ana},
        {"conversation-online-again", "Back online, the alert closed and the text sent again: it reaches Bob once.",
         [this, ana, bar] {
             // Closed before the second send. The text is not set again: it must still be in the
             // bar from the refused send.
             if (auto alert = platform::ui::Application::current().alerts().current()) alert->tapAction(0);
             world_.setReachable(*ana, true);
             world_.drain();
             bar()->didTapSendButton();
             world_.advance(kSettleMs);
             const auto shown = ana_->screen->getAllMessagesShown();
             // Three rows: "ciao", the "ci sei?" that failed and the "ci sei?" that went through.
             // The failed row stays listed beside the new one.
             return walkCheck(shown.size() == 3 && shown.back().details.text == "ci sei?",
                              "the failed row and the sent one are not both listed");
         },
         true, false, ana},
        {"conversation-group", "A private group: Bob's and Cleo's names on their messages, the participants in "
                               "the header, and a notice with its time and text on two lines.",
         [this] {
             // Everything is sent before Ana opens the group, a minute apart, so the rows have a
             // clear order: Bob's text, Cleo's text, then Cleo's notice.
             std::string problem = sendText(*bob_, "walk-group", walkTextBytes("Giro visite alle nove?", WalkLongLength::kMessageBytes));
             world_.advance(60'000);
             problem += sendText(*cleo_, "walk-group", "Sì, reparto B.");
             world_.advance(60'000);
             cleo_->phone->runAsMain([&] {
                 MyTandivo::dataManager().messagesManager()->sendSystemMessageJoinStreamingToConversation("walk-group",
                                                                                                          {});
             });
             world_.advance(kSettleMs);
             openConversation(*ana_, "walk-group");
             return problem;
         },
         true, false, ana},
        {"conversation-history", "A history only the cloud holds: the newest 25 case notes, the newest at the bottom.",
         [this] {
             // Ana's phone has not followed this conversation, so its rows have to come from the
             // cloud as it opens. Of the sixty notes the newest 25 are numbers 36 to 60.
             openConversation(*ana_, "walk-history");
             return std::string();
         },
         true, false, ana},
        {"conversation-history-refreshing", "Scrolled to the oldest note and pulled down: the spinner over the "
                                            "first row while the older page loads.",
         [this] {
             // Only the spinner is started, at the top of the table. The older page is asked for
             // in the next step, so the picture shows the waiting state.
             ana_->screen->tableView()->setContentOffset({0, 0});
             ana_->screen->tableView()->refreshControl()->beginRefreshing();
             return std::string();
         },
         false, false, ana},
        {"conversation-history-paged", "The older page in: 25 more notes above, the former first row still on top.",
         [this] {
             ana_->screen->tableView()->refreshControl()->endRefreshing();
             ana_->screen->fetchPreviousMessagesForRefresh();
             world_.advance(kSettleMs);
             // The first 25 and one older page of 25, so notes 11 to 60 are listed now.
             return walkCheck(ana_->screen->getAllMessagesShown().size() == 50, "not 50 notes after one page");
         },
         true, false, ana},
        {"conversation-history-keyboard", "The message field tapped, the keyboard up (not drawn, under the bar), "
                                          "then Bob writes: his note scrolled in to end on the bar, not behind it.",
         [this, bar] {
             // Ana's phone starts to follow the history here, so that a note Bob writes from now
             // on reaches her open screen.
             ana_->phone->runAsMain(
                 [] { MyTandivo::dataManager().messagesManager()->synchMessagesForConversation("walk-history"); });
             bar()->inputField()->internalTextView()->becomeFirstResponder();
             world_.advance(kSettleMs);
             // Checked first, because without a keyboard the bar would sit low and the position
             // check below would prove nothing.
             if (!(ana_->screen->keyboardHeight() > 0)) return std::string("the keyboard is not up");
             std::string problem = sendText(*bob_, "walk-history", "Nota clinica 61");
             // More time after the send itself, for the new row to be scrolled into place.
             world_.advance(kSettleMs);
             const auto& shown = ana_->screen->getAllMessagesShown();
             if (shown.empty() || shown.back().details.text != "Nota clinica 61") return problem + "the new note is not listed";
             // The last row's index is one less than the count, so with 51 notes it is row 50. No
             // cell means the table did not scroll down to it.
             const auto row = ana_->screen->tableView()->cellForRow({0, static_cast<int>(shown.size()) - 1});
             if (!row) return problem + "the new note is not in view";
             // The row and the bar lie in different views, so both edges are turned into window
             // coordinates before they are compared. Half a point is allowed for rounding: with
             // the bar's top at 500, a row ending at 500.4 passes and one at 500.6 fails.
             const double rowBottom = row->convertToWindow(row->bounds()).maxY();
             const double barTop = bar()->convertToWindow(bar()->bounds()).minY();
             return problem + walkCheck(rowBottom <= barTop + 0.5, "the new note ends behind the bar");
         },
         true, false, ana},
        {"conversation-picture", "Bob sends a picture: Ana's row with its thumbnail at display size and the "
                                 "size badge.",
         [this] {
             // Ana goes back to the chat with Bob before he sends, so the picture arrives in an
             // open conversation.
             openConversation(*ana_, "walk-chat");
             std::string problem;
             bob_->phone->runAsMain([&] {
                 platform::media::Image picture(400, 300, platform::media::Rgba{0x74, 0xBD, 0x91, 0xFF});
                 // Same 4:3 shape as the picture, 160 × 120 against 400 × 300, so the thumbnail
                 // stands for it without distortion.
                 const platform::media::Image thumbnail(160, 120, platform::media::Rgba{0x74, 0xBD, 0x91, 0xFF});
                 MyTandivo::dataManager().messagesManager()->sendMessageMedia(
                     "Il nuovo reparto", *picture.encodePng().value, *thumbnail.encodePng().value, "IMAGE", "walk-chat",
                     [&](const auto&, const auto& error) {
                         if (error) problem = "picture: " + error->text();
                     });
             });
             world_.advance(kSettleMs);
             return problem;
         },
         true, false, ana},
    };
    // The media, member and picker steps follow in this order after the ones above. The loop takes
    // each part as a copy, so its steps can be moved out into the list.
    for (auto part : {mediaSteps(), memberSteps(), pickerSteps()}) {
        for (auto& step : part) steps.push_back(std::move(step));
    }
    return steps;
}

}  // namespace tandivo::app
