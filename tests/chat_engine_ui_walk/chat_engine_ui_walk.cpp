// `chat_engine_ui_walk [folder]`: the chat screens as a person sees them. Members A, B and C on a fresh
// temporary World with the chat backend, signed in with the engine started; each step acts as a member
// would and writes a numbered PNG of A's screen with a line in index.md, the screen checked as drawn (the
// toolkit's checked snapshot, as the screens walk's). Built on the engine's test fixtures, so a step that
// finds a problem fails the walk. Until the conversation screen exists, A's conversation with B is shown
// in the message table inside a stand-in of it holding A's id.
// `chat_engine_ui_walk --part <part> [folder]` plays one part alone (the list, or the conversation) on a
// fresh World of its own, so that the parts play side by side (the tests play each part as one entry).
// `chat_engine_ui_walk --help` (or -h) lists these; any other argument, the test framework's among them, is
// refused with status 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/screen_checks/checked_screen.h"
#include "app/screen_checks/shown_fields.h"
#include "chat_engine/ChatContactsSynchronizer.h"
#include "chat_engine/ChatLocal.h"
#include "chat_engine/ChatTrace.h"
#include "chat_engine_ui/ChatArchivedConversationsTVC.h"
#include "chat_engine_ui/ChatGroupInfoVC.h"
#include "chat_engine_ui/ChatImageMessageLeftCell.h"
#include "chat_engine_ui/ChatInfoMessageTVC.h"
#include "chat_engine_ui/ChatMessagesVC.h"
#include "chat_engine_ui/ChatStatusTitle.h"
#include "chat_engine_ui/ChatTextMessageLeftCell.h"
#include "chat_engine_ui/ChatTextMessageRightCell.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/files.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/web_view.h"
#include "tests/support/chat_list_fixture.h"
#include "tests/support/json.h"

namespace tandivo::chat::test {
namespace {

std::filesystem::path& walkFolder() {
    static std::filesystem::path folder;
    return folder;
}

// The part to play alone, or "" for the whole walk.
std::string& walkPart() {
    static std::string part;
    return part;
}

constexpr const char* kListPart = "list";
constexpr const char* kConversationPart = "conversation";

constexpr const char* kLinks = "vedi https://example.org/a e chat://room_1";
// The root of the walk's navigation hosts, where a list of conversations would be.
constexpr const char* kHostTitle = "Chat";
// A's own text that the menu and the information screen are shown on.
constexpr const char* kCallLater = "ti chiamo più tardi";
// The name of the groups the walk's members have before it begins.
constexpr const char* kGroupName = "Ambulatorio";

// The members by the names their contacts give them: what every screen of the walk shows for them.
std::string walkName(const std::string& id) {
    if (id == "A") return "Ada Ason";
    if (id == "B") return "Bruno Bson";
    return "Carla Cson";
}

struct WalkStep {
    std::string name;         // the PNG's name after its number
    std::string description;  // what the picture shows, for the index
    std::function<void()> action;
    const char* member = "A";  // whose screen the picture shows
};

class ChatScreensWalk : public ChatListFixture {
protected:
    // The part's steps, or the whole walk's: the list's, then the conversation's.
    std::vector<WalkStep> steps() {
        if (walkPart() == kListPart) return listSteps();
        if (walkPart() == kConversationPart) return conversationSteps();
        std::vector<WalkStep> all = listSteps();
        for (auto& step : conversationSteps()) all.push_back(std::move(step));
        return all;
    }

    // A's conversation list in a tab bar of the walk's own, chat tab first.
    std::vector<WalkStep> listSteps() {
        return {
            {"conversation-list",
             "A's list in the chat tab: the group \"Ambulatorio\" (C's \"Carla Cson:\" over \"ciao a tutti\"), B's unread "
             "\"ciao Ada\" in bold and A's own \"Tu: a dopo\" to C in light grey, newest first, under the menu row "
             "(new group, groups) and the title \"Chat\" with the text of \"ChatConnected\".",
             [this] {
                 writeTo(a, "C", "a dopo");
                 writeTo(b, "A", "ciao Ada");
                 listTeam_ = createTeam(kGroupName);
                 writeInGroup(c, listTeam_, "ciao a tutti");
                 showListInTabs(a);
                 EXPECT_EQ(shownIds(), (std::vector<std::string>{listTeam_, "B", "C"}));
             }},
            {"list-row-actions", "A swipes B's row: \"Segna come letta\" (blue) and \"Archivia\".",
             [this] { ASSERT_TRUE(robot.swipeRow(list->tableView(), {ChatConversationsVC::kConversationsSection, 1})); }},
            {"list-banner", "A moved to the other tab; B writes \"ci sei?\": the banner slides down with "
                            "\"Bruno Bson\" and the text (it slides out 4 s after it arrived).",
             [this] {
                 onMain([&] { list->tableView()->hideRowActions(); });
                 selectTab(a, kOtherTab);
                 writeTo(b, "A", "ci sei?");
                 robot.advance(500);
             }},
            {"list-after-banner-tap", "A taps the banner: it slides out and the chat tab shows; B's row on top.",
             [this] {
                 ASSERT_TRUE(robot.tap("notificationAlert"));
                 EXPECT_EQ(tabs->selectedIndex(), kChatTab);
             }},
            {"list-opened-conversation", "A taps B's row: B's conversation opens, its badge shows the list's one "
                                         "unread conversation (\"Ambulatorio\").",
             [this] {
                 writeInGroup(c, listTeam_, "ci siete ancora?");
                 ASSERT_TRUE(robot.tapRow(list->tableView(), {ChatConversationsVC::kConversationsSection, 1}));
                 EXPECT_EQ(serverValue("apps/chat/users/A/conversations/B/is_new"), false);
             }},
            {"archived-list", "Back on the list; A archives the conversation with C; the archived list, pushed "
                              "from the bar, shows it with its badge.",
             [this] {
                 ASSERT_TRUE(robot.tapBack());
                 ASSERT_TRUE(robot.swipeRow(list->tableView(), {ChatConversationsVC::kConversationsSection, 2}));
                 ASSERT_TRUE(robot.tap("rowAction1"));
                 ASSERT_TRUE(robot.tap("archivedButton"));
                 EXPECT_TRUE(std::dynamic_pointer_cast<ChatArchivedConversationsTVC>(list->navigationController()->topViewController()));
             }},
            {"contact-picker-waiting", "Back; D's contact arrives, so a synchronisation runs; A taps the "
                                       "new-message button: one waiting row, a search bar that takes no touches.",
             [this] {
                 ASSERT_TRUE(robot.tapBack());
                 ChatFixture::place("apps/chat/contacts/D", nlohmann::json{{"uid", "D"}, {"firstname", "Dario"}, {"lastname", "Dson"},
                                                                           {"email", "D@example.test"}, {"imageurl", ""}, {"timestamp", 2}});
                 world.drain();
                 ASSERT_TRUE(robot.tap("writeToButton"));
                 EXPECT_TRUE(robot.existsText(ChatLocal::translate("Synchronizing contacts")));
             }},
            {"contact-picker-contacts", "The synchronisation ends: every contact by full name (A's own too), the "
                                        "search bar takes the keyboard.",
             [this] { robot.advance(ChatContactsSynchronizer::kQuietMs); }},
            {"contact-picker-search", "A types \"b\": the names holding it.", [this] { ASSERT_TRUE(robot.type("contactSearchBar", "b")); }},
            {"group-picker", "A cancels, then taps \"Gruppi\": the group picker lists A's groups.",
             [this] {
                 ASSERT_TRUE(robot.tap("cancelButton"));
                 ASSERT_TRUE(robot.tap("groupsButton"));
                 EXPECT_TRUE(robot.existsText(kGroupName));
             }},
            {"create-group-name", "A cancels the group picker and taps \"Nuovo gruppo\": the name step with "
                                  "\" Reparto \" typed, next enabled.",
             [this] {
                 ASSERT_TRUE(robot.tap("cancelButton"));
                 ASSERT_TRUE(robot.tap("newGroupButton"));
                 ASSERT_TRUE(robot.type("groupNameTextField", " Reparto "));
             }},
            {"create-group-photo", "A picks a photo from the library: it shows round in place of \"Aggiungi foto\".",
             [this] {
                 ASSERT_TRUE(robot.tapAt(robot.find("groupImageView"), {48, 8}));
                 ASSERT_TRUE(robot.tapAlertButton("Foto dalla libreria"));
                 ASSERT_TRUE(robot.pickImage(platform::media::Image(800, 600, platform::media::Rgba{40, 150, 110, 255})));
             }},
            {"create-group-search", "Next; A searches \"son\": Bruno, Carla and Dario, never A.",
             [this] {
                 ASSERT_TRUE(robot.tap("nextButton"));
                 ASSERT_TRUE(robot.type("memberSearchBar", "son"));
             }},
            {"create-group-members", "A chose Bruno and Carla: the members with their remove buttons, create enabled.",
             [this] {
                 auto table = std::dynamic_pointer_cast<platform::ui::TableView>(robot.find("membersTable"));
                 ASSERT_TRUE(robot.tapRow(table, {0, 0}));
                 ASSERT_TRUE(robot.type("memberSearchBar", "carla"));
                 ASSERT_TRUE(robot.tapRow(table, {0, 0}));
             }},
            {"create-group-created", "Create: the group of A, B and C is written with its photo and the list opens "
                                     "its conversation.",
             [this] {
                 ASSERT_TRUE(robot.tap("createButton"));
                 auto screen = std::dynamic_pointer_cast<ChatMessagesVC>(list->navigationController()->topViewController());
                 ASSERT_TRUE(screen && screen->group);
                 EXPECT_EQ(screen->group->name, "Reparto");
             }},
            {"list-offline", "Back on the list; A's link drops: the title's spinner and the text of "
                             "\"ChatDisconnected\".",
             [this] {
                 ASSERT_TRUE(robot.tapBack());
                 setLink(a, false);
             }},
        };
    }

    // The conversation screen and its parts.
    std::vector<WalkStep> conversationSteps() {
        return {
            {"conversation-rows",
             "A's conversation with B: B's messages of 10 and 3 days ago and of yesterday (B's name only spaces: "
             "B's id shows) with their day headers, an information row, and A's own of today, minutes before the "
             "clock's time, at watch, watch, tick, double tick and failed.",
             [this] {
                 setLink(a, true);
                 placeWalkConversation();
                 showTable();
                 // The list's host is gone from the window: let the list go, so it raises no banner.
                 onMain([&] {
                     list.reset();
                     tabs.reset();
                 });
             }},
            {"link-tapped",
             "B sends \"vedi https://example.org/a e chat://room_1\"; A taps the web link: it flashes white for "
             "half a second and the browser opens on that address, without credentials.",
             [this] {
                 auto handlerBA = handlerOn(b, "A");
                 connect(b, handlerBA);
                 onMain(b, [&] { handlerBA->sendTextMessage(kLinks, {}); });
                 world.drain();
                 auto cell = cellAt<ChatTextMessageLeftCell>(rowOfText(kLinks));
                 ASSERT_TRUE(cell);
                 ASSERT_TRUE(touchCharacter(cell->messageLabel, 12));
                 auto browser = presentedBrowser();
                 ASSERT_TRUE(browser);
                 EXPECT_TRUE(browser->webView()->requests().at(0).headers.empty());
             }},
            {"browser-sheet", "The page redirected to https://example.org/b and loaded; the sheet copies or opens it.",
             [this] {
                 auto browser = presentedBrowser();
                 onMain([&] {
                     browser->webView()->redirect("https://example.org/b");
                     browser->webView()->finishLoading();
                 });
                 robot.drain();
                 ASSERT_TRUE(robot.tap("forwardButton"));
             }},
            {"address-copied", "\"Copy address\" chosen, the browser closed; a tap on chat://room_1 opens nothing.",
             [this] {
                 ASSERT_TRUE(robot.tapAlertButton("Copia indirizzo"));
                 ASSERT_TRUE(robot.tap("closeButton"));
                 auto cell = cellAt<ChatTextMessageLeftCell>(rowOfText(kLinks));
                 ASSERT_TRUE(touchCharacter(cell->messageLabel, 36));
                 EXPECT_FALSE(navigation->presentedViewController());
             }},
            {"text-menu", "A long press on A's \"ti chiamo più tardi\": the copy and info menu over the balloon.",
             [this] {
                 auto cell = cellAt<ChatTextMessageRightCell>(rowOfText(kCallLater));
                 ASSERT_TRUE(cell);
                 ASSERT_TRUE(touchCharacter(cell->messageLabel, 2, 600));
                 EXPECT_TRUE(host->table->popupMenu()->visible());
             }},
            {"message-info", "\"Info\" chosen: the message's type, date, \"(250) Consegnato\", names and ids.",
             [this] {
                 ASSERT_TRUE(robot.tapMenuItem("Info"));
                 auto info = std::dynamic_pointer_cast<ChatInfoMessageTVC>(navigation->topViewController());
                 ASSERT_TRUE(info);
                 EXPECT_EQ(info->valueOf(ChatInfoMessageTVC::Status), "(250) Consegnato");
             }},
            {"link-sheet", "Back; a long press on the web link of \"vedi https://example.org/a\": the "
                           "link stays white under the sheet \"Open link\", \"Copy link\", \"Cancel\".",
             [this] {
                 ASSERT_TRUE(robot.tapBack());
                 auto cell = cellAt<ChatTextMessageLeftCell>(rowOfText(kLinks));
                 ASSERT_TRUE(touchCharacter(cell->messageLabel, 12, 600));
                 ASSERT_TRUE(robot.alert());
             }},
            {"picture-row", "\"Open link\" opened https://example.org/a; B's 400 × 200 picture shows 200 × 100, "
                            "read from A's media folder in the background.",
             [this] {
                 ASSERT_TRUE(robot.tapAlertButton("Apri il link"));
                 ChatMessage picture = pictureOfB("w10", 400, 200);
                 picture.date = now();
                 picture.senderFullname = walkName("B");
                 writeFile(picture, platform::media::Image(400, 200, platform::media::Rgba{40, 140, 90, 255}));
                 place({picture});
                 auto cell = cellAt<ChatImageMessageLeftCell>(rowOfText("Image: "));
                 ASSERT_TRUE(cell);
                 onMain([&] { EXPECT_TRUE(cell->messageImageView->image()); });
             }},
            {"picture-viewer", "A taps the picture: the photo viewer shows it.",
             [this] {
                 auto cell = cellAt<ChatImageMessageLeftCell>(rowOfText("Image: "));
                 ASSERT_TRUE(robot.tap(cell->messageImageView));
                 ASSERT_TRUE(robot.photoViewer());
             }},
            {"conversation-online", "The viewer closed; the conversation screen pushed on A's navigation host: B's full name, "
                                    "\"online\", the same messages, the write bar.",
             [this] {
                 ASSERT_TRUE(robot.tap("photoDone"));
                 conversation_ = pushConversation(a, [](ChatMessagesVC& opened) { opened.recipient = ChatUser("B", walkName("B")); });
                 EXPECT_EQ(conversation_->title(), walkName("B"));
             }},
            {"conversation-sent", "A sends \"  ciao  \": the field empties and, once B's handler has it, the row "
                                  "shows the double tick.",
             [this] {
                 ASSERT_TRUE(robot.type("messageTextField", "  ciao  "));
                 ASSERT_TRUE(robot.tap("sendButton"));
                 connect(b, handlerOn(b, "A"));
             }},
            {"conversation-received", "B's side: B opens the conversation with A, pushed over B's \"Chat\" root, and sees \"  ciao  \" "
                                      "incoming.",
             [this] {
                 bScreen_ = pushConversation(b, [](ChatMessagesVC& opened) { opened.recipient = ChatUser("A", walkName("A")); });
             },
             "B"},
            {"conversation-last-seen", "B's link drops: the subtitle turns to the text of \"last seen\" and the time.",
             [this] { setLink(b, false); }},
            {"conversation-keyboard", "The field tapped: the keyboard (not drawn) lifts the write bar by its height, "
                                      "the last message in view.",
             [this] { ASSERT_TRUE(robot.tap("messageTextField")); }},
            {"conversation-keyboard-down", "A taps beside the rows: editing ends, the keyboard goes down and the "
                                           "write bar with it, the last message in view above it.",
             [this] {
                 // Beside the rows, not on B's picture, which would open the viewer.
                 auto table = conversation_->containerTVC()->tableView();
                 platform::ui::Point beside;
                 onMain([&] { beside = {table->bounds().maxX() - 8, table->bounds().minY() + 8}; });
                 ASSERT_TRUE(robot.tapAt(table, beside));
             }},
            {"image-preview", "A 4000 × 3000 picture turned right picked from the library: the preview shows it "
                              "upright at 900 × 1200 with \"> Bruno Bson\".",
             [this] {
                 ASSERT_TRUE(robot.tap("attachButton"));
                 ASSERT_TRUE(robot.tapAlertButton("Foto dalla libreria"));
                 platform::media::Image picked(4000, 3000, platform::media::Rgba{30, 90, 160, 255});
                 picked.setOrientation(platform::media::Orientation::Right);
                 ASSERT_TRUE(robot.pickImage(picked));
             }},
            {"image-sent", "Sent: the outgoing picture row with its tick, in view whole above the write bar.",
             [this] { ASSERT_TRUE(robot.tap("sendButton")); }},
            {"image-received", "B's link comes back for B to send a 300 × 400 picture from its screen, and drops "
                               "again: on A's, its row shows last, the picture downloaded after the row first showed, "
                               "whole above the write bar.",
             [this] {
                 setLink(b, true);
                 onMain(b, [&] { bScreen_->sendImage(platform::media::Image(300, 400, platform::media::Rgba{200, 60, 60, 255})); });
                 world.drain();
                 setLink(b, false);
                 // What arrives while messages arrive is drawn once they pause.
                 robot.advance(ChatMessagesVC::kRenderThrottleMs);
                 onMain([&] {
                     const auto& held = conversation_->conversationHandler()->messages();
                     ASSERT_FALSE(held.empty());
                     EXPECT_TRUE(held.back().typeImage() && held.back().sender == std::optional<std::string>("B"));
                     auto cell = std::dynamic_pointer_cast<ChatImageMessageLeftCell>(
                         conversation_->containerTVC()->tableView()->cellForRow({0, static_cast<int>(held.size()) - 1}));
                     ASSERT_TRUE(cell);
                     EXPECT_TRUE(cell->messageImageView->image());
                 });
             }},
            {"conversation-opened-offline", "A's link drops and A opens the conversation with B anew, back to "
                                            "\"Chat\" on its left: the spinner, the text of \"ChatDisconnected\" (not B's last access, which A's phone "
                                            "knows) and the send button disabled.",
             [this] {
                 setLink(a, false);
                 conversation_ = pushConversation(a, [](ChatMessagesVC& opened) { opened.recipient = ChatUser("B", walkName("B")); });
                 onMain([&] {
                     EXPECT_FALSE(conversation_->sendButton()->enabled());
                     EXPECT_EQ(conversation_->titleView()->statusLabel->text(), ChatLocal::translate("ChatDisconnected"));
                 });
             }},
            {"conversation-back-online", "The link is back: the name and B's last access return, the send button is "
                                         "enabled, and A sends \"eccomi\" without reopening: its row, in view, with the tick.",
             [this] {
                 setLink(a, true);
                 ASSERT_TRUE(robot.type("messageTextField", "eccomi"));
                 ASSERT_TRUE(robot.tap("sendButton"));
                 const int row = rowOfText("eccomi");
                 ASSERT_GE(row, 0);
                 onMain([&] {
                     EXPECT_EQ(handlerAB->messages().at(static_cast<size_t>(row)).status, ChatMessage::kStatusSent);
                     conversation_->containerTVC()->tableView()->scrollToRow(
                         {0, row}, platform::ui::TableView::ScrollPosition::Middle, false);
                 });
             }},
            {"group-without-write-box", "C's screen of the group \"Ambulatorio\" of A, B and C (the members' first names "
                                        "under the name), back to \"Chat\" on its left, after A took C out: no "
                                        "write box, no more updates.",
             [this] {
                 const std::string groupId = createTeam(kGroupName);
                 auto team = groupOn(c, groupId);
                 ASSERT_TRUE(team);
                 pushConversation(c, [&](ChatMessagesVC& opened) { opened.group = *team; });
                 onMain(a, [&] {
                     auto manager = ChatManager::getInstance();
                     manager->removeMember("C", *manager->groupById(groupId), [](const platform::OptionalError&) {});
                 });
                 world.drain();
             },
             "C"},
            {"group-info", "A, the owner, taps the title of its group \"Ambulatorio\": the group placeholder, the name, the "
                           "members' first names, \"Id: \" with the id, creator, creation date and administrator.",
             [this] {
                 infoTeam_ = createTeam(kGroupName);
                 auto team = groupOn(a, infoTeam_);
                 ASSERT_TRUE(team);
                 auto screen = pushConversation(a, [&](ChatMessagesVC& opened) { opened.group = *team; });
                 ASSERT_TRUE(robot.tap("usernameButton"));
                 groupInfo_ = std::dynamic_pointer_cast<ChatGroupInfoVC>(screen->navigationController()->topViewController());
                 ASSERT_TRUE(groupInfo_);
             }},
            {"group-info-photo", "A picks a new group photo from the owner's sheet: stored, then shown round.",
             [this] {
                 ASSERT_TRUE(robot.tap("profilePhotoImageView"));
                 ASSERT_TRUE(robot.tapAlertButton("Foto dalla libreria"));
                 ASSERT_TRUE(robot.pickImage(platform::media::Image(600, 600, platform::media::Rgba{230, 140, 40, 255})));
                 EXPECT_TRUE(groupInfo_->currentProfilePhoto());
             }},
            {"group-rename", "The name row opens the rename form; \"  Nuovo \" typed.",
             [this] {
                 ASSERT_TRUE(robot.tapRow(groupInfo_->tableView(), {0, ChatGroupInfoVC::Name}));
                 ASSERT_TRUE(robot.deleteBackward("groupNameTextField", static_cast<int>(std::string_view(kGroupName).size())));
                 ASSERT_TRUE(robot.type("groupNameTextField", "  Nuovo "));
             }},
            {"group-renamed", "Saved: back on the information screen, the name \"Nuovo\".",
             [this] {
                 ASSERT_TRUE(robot.tap("saveButton"));
                 EXPECT_EQ(groupInfo_->labelText(ChatGroupInfoVC::Name), "Nuovo");
             }},
            {"group-members", "The members row: A marked with the text of \"Group administrator\", then B and C.",
             [this] { ASSERT_TRUE(robot.tapRow(groupInfo_->tableView(), {0, ChatGroupInfoVC::Members})); }},
            {"read-direct", "A writes \"a domani\" to B and B reads it from its list: A's row shows the double tick.",
             [this] {
                 setLink(b, true);
                 showOnA(pushConversation(a, [](ChatMessagesVC& opened) { opened.recipient = ChatUser("B", walkName("B")); }));
                 ASSERT_TRUE(robot.type("messageTextField", "a domani"));
                 ASSERT_TRUE(robot.tap("sendButton"));
                 readFromList(b, "A");
                 expectSeen("a domani");
             }},
            {"read-group", "A writes \"riunione alle 10\" in its group \"Nuovo\"; B and C read it from their lists: "
                           "A's row shows the double tick.",
             [this] {
                 auto team = groupOn(a, infoTeam_);
                 ASSERT_TRUE(team);
                 showOnA(pushConversation(a, [&](ChatMessagesVC& opened) { opened.group = *team; }));
                 ASSERT_TRUE(robot.type("messageTextField", "riunione alle 10"));
                 ASSERT_TRUE(robot.tap("sendButton"));
                 readFromList(b, infoTeam_);
                 readFromList(c, infoTeam_);
                 expectSeen("riunione alle 10");
             }},
        };
    }

    // The conversation screen made by the storyboard and configured by configure, pushed on a navigation host
    // of the walk's own on device's window (under a "Chat" root, where a list would be), so its back button
    // leads there; what was pushed there before is popped first.
    std::shared_ptr<ChatMessagesVC> pushConversation(platform::Device& device,
                                                     const std::function<void(ChatMessagesVC&)>& configure) {
        std::shared_ptr<platform::ui::NavigationController> host;
        onMain(device, [&] {
            auto window = platform::ui::Application::current().mainWindow();
            host = std::dynamic_pointer_cast<platform::ui::NavigationController>(window->rootViewController());
            if (host && host->viewControllers().front()->title() == kHostTitle) {
                host->popToRoot(false);
                return;
            }
            auto root = platform::ui::ViewController::create<platform::ui::ViewController>();
            root->setTitle(kHostTitle);
            host = platform::ui::ViewController::create<platform::ui::NavigationController>(root);
            window->setRootViewController(host);
        });
        world.drain();
        std::shared_ptr<ChatMessagesVC> screen;
        onMain(device, [&] {
            screen = std::dynamic_pointer_cast<ChatMessagesVC>(ChatStoryboard::catalog()->instantiate(ChatStoryboard::kConversationScene));
            configure(*screen);
            host->push(screen, true);
        });
        world.drain();
        return screen;
    }

    // A's conversation with B as the community writes it: B's messages of 10 and 3 days ago and of yesterday
    // (B's name only spaces), an information row with a link, and A's own of today a few minutes before the
    // clock's time at every status, each member under the name the contacts give.
    void placeWalkConversation() {
        const auto written = [](const std::string& id, const std::string& sender, const std::string& text, int64_t date,
                                int32_t status = ChatMessage::kStatusSent, const char* type = ChatMessage::kTypeText) {
            ChatMessage made = message(id, sender, text, date, status, type);
            made.senderFullname = walkName(sender);
            made.recipientFullName = walkName(made.recipient.value_or(""));
            made.lang = "it";
            return made;
        };
        ChatMessage blank = written("m3", "B", "ieri ti ho cercato", noon(1));
        blank.senderFullname = "   ";
        const int64_t minute = 60'000;
        const int64_t ownFrom = now() - 30 * minute;
        place({written("m1", "B", "ci sei al congresso?", noon(10)), written("m2", "B", "ho mandato le diapositive", noon(3)),
               blank,
               written("m4", "A", "Bruno è stato aggiunto, vedi https://info.example", noon(1) + kHourMs,
                       ChatMessage::kStatusSent, ChatMessage::kTypeInfo),
               written("m5", "A", "in partenza", ownFrom, ChatMessage::kStatusSending),
               written("m6", "A", "la foto arriva", ownFrom + minute, ChatMessage::kStatusUploading),
               written("m7", "A", "arrivato?", ownFrom + 2 * minute, ChatMessage::kStatusSent),
               written("m8", "A", kCallLater, ownFrom + 3 * minute, ChatMessage::kStatusReturnReceipt),
               written("m9", "A", "non partito", ownFrom + 4 * minute, ChatMessage::kStatusFailed)});
    }

    // The screen A's window now shows takes the place of the one before, which goes on A's main queue.
    void showOnA(std::shared_ptr<ChatMessagesVC> screen) {
        onMain([&] { conversation_ = std::move(screen); });
    }

    // The member on device taps the conversation's row in its list.
    void readFromList(platform::Device& device, const std::string& conversationId) {
        showListInTabs(device);
        tandivo::test::UiRobot on{world, device};
        const int row = rowIn(device, list, conversationId);
        ASSERT_GE(row, 0);
        ASSERT_TRUE(on.tapRow(list->tableView(), {ChatConversationsVC::kConversationsSection, row}));
    }

    // The message of A with that text on A's open conversation screen is seen, in view.
    void expectSeen(const std::string& text) {
        onMain([&] {
            const auto& held = conversation_->conversationHandler()->messages();
            const auto found = std::find_if(held.begin(), held.end(), [&](const ChatMessage& m) { return m.text == text; });
            ASSERT_NE(found, held.end());
            EXPECT_EQ(found->status, ChatMessage::kStatusSeen);
            conversation_->containerTVC()->tableView()->scrollToRow(
                {0, static_cast<int>(found - held.begin())}, platform::ui::TableView::ScrollPosition::Middle, false);
        });
    }

    // What the chat screens may show besides the string tables: the fields screens show of what the members
    // wrote to the cloud and of what A's conversation with B holds (never the codes stored beside them), the
    // titles of the walk's own host screens and the texts the chat screens fix in code.
    nlohmann::json shownData() {
        using screen_checks::chatShownFields;
        using screen_checks::shownFields;
        nlohmann::json data = nlohmann::json::array(
            {shownFields(world.world().shared<platform::cloud::DatabaseServer>().value("/"), chatShownFields()),
             ChatGroupInfoVC::kIdFormat, ChatInfoMessageTVC::kTitle, ChatInfoMessageTVC::kAttributesFormat});
        onMain([&] {
            for (const ChatMessage& message : handlerAB->messages()) {
                data.push_back(shownFields(message.asCloudMessage(), chatShownFields()));
            }
            if (tabs) {
                for (const auto& tab : tabs->viewControllers()) data.push_back(tab->title());
            }
            // The information screen shows its one message whole, codes as stored.
            if (auto info = navigation ? std::dynamic_pointer_cast<ChatInfoMessageTVC>(navigation->topViewController()) : nullptr) {
                data.push_back(shownFields(info->message().asCloudMessage(), screen_checks::chatMessageInfoShownFields()));
            }
            data.push_back(kHostTitle);
        });
        return data;
    }

    // The conversation screen on top of the window of the Device whose main queue runs: the one its
    // navigation shows (the selected tab's, in a tab bar), with nothing presented over it; none otherwise.
    static std::shared_ptr<ChatMessagesVC> conversationOnTop() {
        std::shared_ptr<platform::ui::ViewController> shown = platform::ui::Application::current().mainWindow()->rootViewController();
        if (auto tabs = std::dynamic_pointer_cast<platform::ui::TabBarController>(shown)) shown = tabs->selectedViewController();
        if (!shown || shown->presentedViewController()) return nullptr;
        auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(shown);
        return std::dynamic_pointer_cast<ChatMessagesVC>(navigation ? navigation->topViewController() : shown);
    }

    // What is wrong with the end of the conversation screen on top of this Device: its newest row shows
    // whole between the bar and the write box (the table's bottom edge when it has none); "" when it does,
    // or when no conversation screen shows or it has no row.
    static std::string conversationEndProblem() {
        const auto screen = conversationOnTop();
        if (!screen || !screen->containerTVC()) return "";
        auto table = screen->containerTVC()->tableView();
        const int rows = table->numberOfRows(0);
        if (rows == 0) return "";
        const platform::ui::Rect row = table->convertToWindow(table->rectForRow({0, rows - 1}));
        const platform::ui::Rect shown = table->convertToWindow(table->bounds());
        const platform::ui::Rect writeBox = screen->bottomView()->convertToWindow(screen->bottomView()->bounds());
        const double top = shown.minY() + table->contentInset().top;
        const double bottom = std::min(shown.maxY() - table->contentInset().bottom, writeBox.minY());
        const auto at = [](double y) { return std::to_string(static_cast<int>(std::lround(y))); };
        if (row.maxY() > bottom + 0.5) {
            return "the newest row, " + at(row.minY()) + " to " + at(row.maxY()) + ", runs under the write box at " + at(bottom);
        }
        if (row.minY() < top - 0.5) {
            return "the newest row, " + at(row.minY()) + " to " + at(row.maxY()) + ", starts above the table at " + at(top);
        }
        return "";
    }

    // The ids the chat screens show on purpose, each whole: the group's on its information screen, and the
    // message's on the message information screen while it shows.
    std::vector<std::string> idsShownOnPurpose() {
        std::vector<std::string> ids;
        if (!infoTeam_.empty()) ids.push_back(infoTeam_);
        onMain([&] {
            if (auto info = navigation ? std::dynamic_pointer_cast<ChatInfoMessageTVC>(navigation->topViewController()) : nullptr) {
                if (info->message().messageId) ids.push_back(*info->message().messageId);
            }
        });
        return ids;
    }

    // The failures reported so far in this walk.
    static int problems() {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    }

    void play() {
        // The walk's phones speak Italian, as the community's do.
        for (const char* member : {"A", "B", "C"}) pinLocale(world.device(member), "it-IT", "Europe/Rome");
        const auto& folder = walkFolder();
        std::filesystem::create_directories(folder);
        std::string index = "# The chat screens walk" + (walkPart().empty() ? "" : ": " + walkPart()) +
                            "\n\nOne picture per step of A's screen, on a fresh World with members A, B and C signed in "
                            "and the chat engine started.\n\n";
        const auto all = steps();
        for (size_t i = 0; i < all.size(); ++i) {
            const int problemsBefore = problems();
            all[i].action();
            robot.drain();
            std::string number = std::to_string(i + 1);
            if (number.size() < 2) number.insert(0, "0");
            const std::string file = number + "-" + all[i].name + ".png";
            const nlohmann::json data = shownData();
            const std::vector<std::string> ids = idsShownOnPurpose();
            std::string found;
            world.device(all[i].member).runAsMain([&] {
                // Wherever a conversation screen shows, it shows its end: no step scrolls it elsewhere.
                if (const std::string end = conversationEndProblem(); !end.empty()) {
                    ADD_FAILURE() << file << ": " << end;
                    found += (found.empty() ? ": " : "; ") + end;
                }
                for (const std::string& problem :
                     screen_checks::writeCheckedScreen(platform::ui::Application::current(), folder / file, data, ids)) {
                    ADD_FAILURE() << file << ": " << problem;
                    found += (found.empty() ? ": " : "; ") + problem;
                }
            });
            const bool failed = problems() > problemsBefore;
            index += "- `" + file + "`: " + all[i].description + (failed ? " **Problem found" + found + "**" : "") + "\n";
            // Replaced whole after every step: a walk ended midway leaves the index of the steps it played.
            if (auto error = platform::writeFileAtomically(folder / "index.md", platform::bytesOf(index), 0644,
                                                           platform::Durability::Process)) {
                ADD_FAILURE() << "index.md not written: " << error->text();
            }
            std::printf("chat screens walk: %s %s\n", file.c_str(), failed ? "FAILED" : "ok");
            if (HasFatalFailure()) return;
        }
    }

private:

    std::shared_ptr<ChatMessagesVC> conversation_;
    // B's conversation screen with A.
    std::shared_ptr<ChatMessagesVC> bScreen_;
    std::string listTeam_;
    std::string infoTeam_;
    std::shared_ptr<ChatGroupInfoVC> groupInfo_;
};

TEST_F(ChatScreensWalk, Plays) { play(); }

}  // namespace
}  // namespace tandivo::chat::test

int main(int argc, char** argv) {
    using namespace tandivo::chat::test;
    // Each step's line reaches a pipe as the step ends.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const char* usage = "usage: chat_engine_ui_walk [--part list|conversation] [folder] | -h | --help";
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && (arguments.front() == "--help" || arguments.front() == "-h")) {
        std::printf("%s\n"
                    "  [folder]                play the whole walk into folder (build/screens/chat_engine_ui)\n"
                    "  --part <part> [folder]  play one part, %s or %s, alone on a World of its own into folder\n"
                    "                          (build/screens/chat_engine_ui/<part>)\n"
                    "  -h, --help              list these options and stop\n",
                    usage, kListPart, kConversationPart);
        return 0;
    }
    if (!arguments.empty() && arguments.front() == "--part") {
        walkPart() = arguments.size() > 1 ? arguments[1] : "";
        if (walkPart() != kListPart && walkPart() != kConversationPart) {
            std::fprintf(stderr, "chat_engine_ui_walk --part: no part \"%s\"; the parts are %s, %s\n%s\n",
                         walkPart().c_str(), kListPart, kConversationPart, usage);
            return 2;
        }
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    // At most the folder, never an option: the test framework's are not the walk's.
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i == 0 && !arguments[i].empty() && arguments[i].front() != '-') continue;
        std::fprintf(stderr, "chat_engine_ui_walk: unexpected argument \"%s\"\n%s\n", arguments[i].c_str(), usage);
        return 2;
    }
    walkFolder() = !arguments.empty() ? std::filesystem::path(arguments.front())
                                      : std::filesystem::path("build/screens/chat_engine_ui") / walkPart();
    // The engine's statements and snapshots go to stderr only when asked, as the executable's trace does
    // (scripts/run --trace sets TANDIVO_TRACE=1).
    const char* trace = std::getenv("TANDIVO_TRACE");
    tandivo::chat::showChatTrace(trace && std::string_view(trace) == "1");
    int frameworkArguments = 1;
    ::testing::InitGoogleTest(&frameworkArguments, argv);
    return RUN_ALL_TESTS();
}
