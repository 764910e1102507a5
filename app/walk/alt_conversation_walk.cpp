/*
 * Brings a second phone into the World, registers a member on it and gives both phones the same
 * conversation. The messages travel through the World both phones share, so work on the other
 * phone is followed by a drain before its effects are looked at. prepare() comes first: it makes
 * the phone that the sending and reading methods run on. The action steps are separate from that
 * phone and drive the conversation screen of the current one.
 */
#include "app/walk/alt_conversation_walk.h"

#include <nlohmann/json.hpp>

#include "app/walk/walk_data.h"
#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_Messages_DBManager.h"
#include "conversations/MyTD_MessagesPageLimit.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Environment.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTandivo.h"
#include "alt_conversation/MyConversationViewController.h"
#include "messaging_ui/MyChatSettingsViewController.h"
#include "messaging_ui/MyContactProfileViewController.h"
#include "platform/cloud/database/server.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/navigation_controller.h"
#include "users/MyTD_Login_Manager.h"
#include "users/MyTD_User_Logged_Manager.h"
#include "users/MyTD_User_Private_Conversation.h"

namespace tandivo::app {
namespace {

constexpr const char* kOtherEmail = "bruno.bianchi@example.org";
// Only ever used on the walk's own throw-away World.
constexpr const char* kOtherPassword = "walk-other-pw";

// The conversation stored and followed on the current phone, as opening it from the list leaves it.
void follow(const nlohmann::json& info) {
    // The managers reached here belong to the phone that is running, so prepare() calls this once
    // directly for the demo member and once through onOther() for Bruno. The message synch starts
    // last, when the conversation and the member's own row are already stored.
    MyTandivo::dbManager().conversationsDBManager()->insertUpdateConversation(AltConversationWalk::kConversationId, info);
    MyTD_User_Private_Conversation row;
    row.conversationId = AltConversationWalk::kConversationId;
    row.conversation_type = "1_V_1";
    row.status = "OPEN";
    MyTandivo::dataManager().userLoggedManager()->saveUserPrivateConversation(row);
    MyTandivo::dataManager().messagesManager()->synchMessagesForConversation(AltConversationWalk::kConversationId);
}

// "" when a T tops the screen's stack, else what is missing.
template <typename T>
std::string shownOnTop(MyConversationViewController& screen, const std::string& what) {
    // A screen outside any navigation controller has no stack and counts as not shown.
    const auto stack = screen.navigationController();
    const bool shown = stack && std::dynamic_pointer_cast<T>(stack->topViewController()) != nullptr;
    return shown ? "" : what + " is not shown";
}

}  // namespace

AltConversationWalk::~AltConversationWalk() = default;

// Runs the work as the other phone's main queue and then drains the World, so callbacks the work
// started have had their turn when this returns. prepare() depends on that: its lambdas write to
// local variables by reference, and those are read right after. Needs other_, which prepare()
// sets.
void AltConversationWalk::onOther(const std::function<void()>& work) {
    other_->runAsMain(work);
    world_.drain();
}

std::string AltConversationWalk::prepare() {
    // Read here, on the current phone, for the demo member's id; the same call inside onOther()
    // below gives Bruno's.
    const std::string demo = loggedUserId().value_or("");
    std::string problem;
    other_ = world_.makeDevice("walk-other");
    onOther([&] {
        MyTandivo::configure();
        MyTandivo::loginManager().registerNewUser(walkFirstName("Bruno"), walkLastName("Bianchi"), kOtherEmail, kOtherPassword, "Torino",
                                                  "Ospedale Molinette", "GENERIC_ID", [&](const auto&, const auto& error) {
                                                      if (error) problem = "registration: " + error->text();
                                                  });
    });
    // A separate onOther() call, so that the drain after the registration has run before the
    // profile's start needs the logged-in member.
    onOther([&] {
        MyTandivo::dataManager().initializeProfileJustLoggedIn([&](const auto& error) {
            if (error) problem = "log-in start: " + error->text();
        });
    });
    // Checked after both calls because the errors come through callbacks; nothing is written to
    // the server when either reported one.
    if (!problem.empty()) return problem;
    std::string other;
    onOther([&] { other = loggedUserId().value_or(""); });
    // Users are keyed by their id, which each entry repeats in userId. Both members are ACTIVE,
    // and Bruno is the creator.
    const nlohmann::json info = {
        {"details", {{"conversationId", kConversationId}, {"conversation_type", "1_V_1"}, {"creatorId", other}}},
        {"users", {{demo, {{"userId", demo}, {"status", "ACTIVE"}}}, {other, {{"userId", other}, {"status", "ACTIVE"}}}}}};
    // The info goes straight to the server, before either phone follows the conversation, so that
    // both begin from a conversation the cloud already holds.
    auto& server = world_.shared<platform::cloud::DatabaseServer>();
    if (auto error = server.setValue(std::string(kEnvironmentRootName) + "/conversations/" + kConversationId + "/info", info)) {
        return "conversation: " + error->text();
    }
    follow(info);
    onOther([&] { follow(info); });
    // The first text is fitted to the walk's message length, the second carries bold marks around
    // the time.
    for (const std::string& text : {walkTextBytes("Ciao! Domani sei al congresso?", WalkLongLength::kMessageBytes),
                                    std::string("La sessione inizia alle **9:30** in aula B.")}) {
        otherSends(text);
        // Moves the World on by 60 * 1000 ms, one minute, after each text, so the two are sent at
        // different times and prepare() ends two minutes after the first.
        world_.advance(60 * 1000);
    }
    return "";
}

void AltConversationWalk::otherSends(const std::string& text) {
    onOther([&] { MyTandivo::dataManager().messagesManager()->sendMessageText(text, kConversationId, {}); });
}

// Goes through the messages stored on Bruno's phone without a page limit and reads those still
// marked RECEIVED. The drain in onOther() then lets the change travel before this returns.
void AltConversationWalk::otherReadsAll() {
    onOther([&] {
        auto& messages = *MyTandivo::dataManager().messagesManager();
        for (const auto& message : MyTandivo::dbManager().messagesDBManager()->getMessagesForConversation(kConversationId, MyTD_MessagesPageLimit::all())) {
            if (message.status == "RECEIVED") messages.readMessage(message.details.messageId);
        }
    });
}

// The steps must run in this order, as each starts from what the one before left open. The screen
// is passed as a function, called when a step runs, so the list can be built before the screen
// exists. The lambdas hold copies of it, since they outlive this call.
std::vector<ScreensWalkStep> AltConversationWalk::actionSteps(
    std::function<std::shared_ptr<MyConversationViewController>()> screen) {
    using platform::ui::Application;
    // Pops without animation until the conversation screen is on top again. The screen must be on
    // that stack, because reaching it is what ends the loop.
    const auto back = [screen] {
        const auto stack = screen()->navigationController();
        while (stack && stack->topViewController() != screen()) stack->pop(false);
    };
    return {
        {"alt-conversation-header-profile", "A tap on the header's picture and titles: Bruno's profile, without the "
                                            "send row, the bottom bar hidden.",
         [screen] {
             screen()->onClick_openProfile();
             // Drained inside the action because the check on the next line runs before the walk
             // settles the World for the picture.
             platform::Device::current().world().drain();
             return shownOnTop<MyContactProfileViewController>(*screen(), "Bruno's profile");
         }},
        {"alt-conversation-settings", "Back, then the settings button: the conversation's settings.",
         [screen, back] {
             back();
             screen()->onClick_Details();
             platform::Device::current().world().drain();
             return shownOnTop<MyChatSettingsViewController>(*screen(), "the settings");
         }},
        {"alt-conversation-video-alert", "Back, then the video button of a conversation without a session: the "
                                         "connection alert, nothing pushed.",
         [screen, back] {
             back();
             screen()->onClick_videoCall();
             // The alert is left up for the picture; the attach step closes it.
             return std::string(Application::current().alerts().current() ? "" : "no connection alert");
         }},
        {"alt-conversation-attach-sheet", "The panel's attach button: the sheet with the picture library and Cancel.",
         [screen] {
             // Closes the connection alert of the step before through its first action, so that it
             // does not stand in the sheet's way. The sheet itself is checked by the next step,
             // not here.
             if (auto alert = Application::current().alerts().current()) alert->tapAction(0);
             screen()->openAttachOption();
             return std::string();
         }},
        {"alt-conversation-attach-closed", "The sheet closed: the conversation again.",
         [screen] {
             auto sheet = screen()->presentationContext()->presentedViewController();
             // The cast also gives null when nothing is presented, so a sheet that did not open
             // and another screen in its place both answer the problem.
             if (!std::dynamic_pointer_cast<platform::ui::AlertController>(sheet)) return std::string("no attach sheet");
             sheet->dismiss(false);
             return std::string();
         }},
    };
}

}  // namespace tandivo::app
