// The ticks of A's own messages as the cloud's history makes them: read from the list before any receipt,
// read by opening from a notification or modally from a host's contact screen, in a group of three, and
// under orders of sends (answered, answers lost, answers landing after a receipt), receipts, readings
// through every road that opens a conversation, lost links, restarts and kills, with A away, running or
// watching the conversation: orders drawn from seeds, and known orders that once went wrong.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chat_engine_ui/ChatMessagesTVC.h"
#include "chat_engine_ui/ChatTextMessageRightCell.h"
#include "chat_engine_ui/ChatUIManager.h"
#include "platform/cloud/database/server.h"
#include "platform/ui/application.h"
#include "platform/ui/bundle_images.h"
#include "platform/ui/image_view.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/support/chat_list_fixture.h"

namespace tandivo::chat::test {
namespace {

enum class SenderMode { Away, Running, Watching };

const char* nameOf(SenderMode mode) {
    switch (mode) {
        case SenderMode::Away: return "Away";
        case SenderMode::Running: return "Running";
        case SenderMode::Watching: return "Watching";
    }
    return "";
}

// What each status shows on the sender's row, written out: no tick, one, or two.
int ticksOfStatus(int32_t status) {
    switch (status) {
        case 100: return 1;
        case 250:
        case 300: return 2;
        default: return 0;
    }
}

class ChatTicksFixture : public ChatListFixture {
protected:
    platform::Device* sender = &a;

    std::string cloudPath(const std::string& conversation, const std::string& id) const {
        return "apps/chat/users/A/messages/" + conversation + "/" + id;
    }
    std::optional<int32_t> cloudStatus(const std::string& conversation, const std::string& id) {
        const auto status = serverValue(cloudPath(conversation, id) + "/status");
        if (!status.is_number()) return std::nullopt;
        return status.get<int32_t>();
    }

    // A's conversation screen on A's phone, the window's root.
    std::shared_ptr<ChatMessagesVC> watch(const std::optional<std::string>& groupId) {
        const auto group = groupId ? groupOn(*sender, *groupId) : std::nullopt;
        return openConversation(*sender, [&](ChatMessagesVC& screen) {
            if (group) {
                screen.group = group;
            } else {
                screen.recipient = ChatUser("B", "Bruno Bson");
            }
        });
    }

    // The ticks screen's row of the message shows: 0 (none, the clock or the failed mark), 1 or 2; -1 when
    // the screen shows no row of it.
    int shownTicks(platform::Device& device, ChatMessagesVC& screen, const std::string& id) {
        int row = -1;
        onMain(device, [&] {
            const auto& held = screen.conversationHandler()->messages();
            for (size_t i = 0; i < held.size() && row < 0; ++i) {
                if (held[i].messageId == id) row = static_cast<int>(i);
            }
        });
        if (row < 0) return -1;
        tandivo::test::UiRobot on{world, device};
        auto cell = std::dynamic_pointer_cast<ChatTextMessageRightCell>(on.shownCell(screen.containerTVC()->tableView(), {0, row}));
        int ticks = -1;
        onMain(device, [&] {
            if (!cell || cell->shownMessageId() != id) return;
            const auto image = cell->statusImageView->image();
            ticks = 0;
            if (!image) return;
            if (chatTableMarkProblem(*image, platform::ui::BundleImages::named("chat_check.png")) == "") ticks = 1;
            if (chatTableMarkProblem(*image, platform::ui::BundleImages::named("chat_double_check.png")) == "") ticks = 2;
        });
        return ticks;
    }

    std::optional<int32_t> heldStatus(platform::Device& device, const std::shared_ptr<ChatConversationHandler>& handler,
                                      const std::string& id) {
        std::optional<int32_t> status;
        onMain(device, [&] {
            if (auto held = handler->findMessageInMemoryById(id)) status = held->status;
        });
        return status;
    }

    // The id of the newest message A's handler holds.
    std::string newestId(const std::shared_ptr<ChatConversationHandler>& handler) {
        std::string id;
        onMain(*sender, [&] { id = handler->messages().back().messageId.value_or(""); });
        return id;
    }

    // A sends text to B and the send settles: the message's id.
    std::string sendFromAToB(const std::string& text) {
        onMain([&] { handlerAB->sendTextMessage(text, {}); });
        world.drain();
        return newestId(handlerAB);
    }

    // A's handler of the conversation stops listening and leaves the manager: nothing on A's phone hears
    // the conversation until it is opened again.
    void leave(const std::string& conversation) {
        onMain(*sender, [&] {
            auto manager = ChatManager::getInstance();
            if (auto handler = manager->handlers.find(conversation); handler != manager->handlers.end()) handler->second->dispose();
            manager->removeConversationHandler(conversation);
        });
        world.drain();
    }

    // device's handler of the conversation (the group's, or the direct one with userId) connected, as
    // when the member opened it earlier in the session: from now on it marks what arrives received.
    std::shared_ptr<ChatConversationHandler> receiveOn(platform::Device& device, const std::optional<std::string>& groupId,
                                                       const std::string& userId) {
        std::shared_ptr<ChatConversationHandler> handler;
        if (groupId) {
            auto group = groupOn(device, *groupId);
            EXPECT_TRUE(group) << "the group is not known on " << device.name();
            if (!group) return nullptr;
            onMain(device, [&] { handler = ChatManager::getInstance()->getConversationHandlerForGroup(*group); });
        } else {
            handler = handlerOn(device, userId);
        }
        connect(device, handler);
        return handler;
    }

    // The member on device taps the conversation's row in its list (shown on first use), reads, and goes
    // back to the list.
    void readFromTheList(platform::Device& device, const std::string& conversation) {
        auto shown = listOn(device);
        tandivo::test::UiRobot on{world, device};
        const int row = rowIn(device, shown, conversation);
        ASSERT_GE(row, 0) << conversation << " is not in the list of " << device.name();
        ASSERT_TRUE(on.tapRow(shown->tableView(), {ChatConversationsVC::kConversationsSection, row}));
        backToTheList(device);
    }

    // The roads besides a row's tap that open a conversation and stay on it.
    enum class Road { Notification, Contact, Modal };

    // The member on device opens the conversation by road and stays on it: it is read as it opens, and
    // what arrives meanwhile is read at once. A notification goes through the engine's move to the chat
    // tab, a picked contact (or group) through the list's opening, a host's contact screen presents it
    // modally over the other tab (a group has no modal road: it opens as a picked group).
    void openAndStay(platform::Device& device, const std::optional<std::string>& groupId, const std::string& userId,
                     Road road = Road::Contact) {
        auto shown = listOn(device);
        auto hostTabs = tabsOn_[&device];
        std::optional<ChatGroup> group;
        if (groupId) group = groupOn(device, *groupId);
        const ChatUser user(userId, userId + " Name");
        onMain(device, [&] {
            if (road == Road::Notification) {
                ChatUIManager::moveToConversationViewWithUser(group ? std::nullopt : std::optional(user), group,
                                                              std::nullopt, std::nullopt);
            } else if (road == Road::Modal && !group) {
                hostTabs->setSelectedIndex(kOtherTab);
                ChatUIManager::getInstance().openConversationMessagesViewAsModalWith(user, *hostTabs->selectedViewController(),
                                                                                   std::nullopt, [] {});
                presentedOn_[&device] = true;
            } else if (group) {
                shown->openConversationWithUser(std::nullopt, group, std::nullopt, std::nullopt);
            } else {
                shown->openConversationWithUser(user);
            }
        });
        world.drain();
    }

    // The member on device goes back to its list (or closes the conversation it presented).
    void backToTheList(platform::Device& device) {
        auto shown = lists_[&device];
        if (!shown) return;
        onMain(device, [&] {
            if (presentedOn_[&device]) {
                tabsOn_[&device]->selectedViewController()->dismiss(false);
                tabsOn_[&device]->setSelectedIndex(kChatTab);
                presentedOn_[&device] = false;
            }
            shown->navigationController()->popToRoot(false);
        });
        world.drain();
    }

    // device's list in its host's tabs, shown on first use.
    std::shared_ptr<ChatConversationsVC> listOn(platform::Device& device) {
        auto& shown = lists_[&device];
        if (!shown) {
            shown = showListInTabs(device);
            tabsOn_[&device] = tabs;
        }
        return shown;
    }

    std::map<platform::Device*, std::shared_ptr<ChatConversationsVC>> lists_;
    std::map<platform::Device*, std::shared_ptr<platform::ui::TabBarController>> tabsOn_;
    std::map<platform::Device*, bool> presentedOn_;
};

// ---- read from the list before any receipt ----

class ChatReadFromTheListTest : public ChatTicksFixture, public ::testing::WithParamInterface<SenderMode> {};

TEST_P(ChatReadFromTheListTest, AMessageReadBeforeItsReceiptShowsTheDoubleTickOnTheSendersPhone) {
    const SenderMode mode = GetParam();
    std::shared_ptr<ChatMessagesVC> screen;
    if (mode == SenderMode::Watching) screen = watch(std::nullopt);
    const std::string id = sendFromAToB("ci sei?");
    if (mode == SenderMode::Away) {
        leave("B");
        handlerAB.reset();
    }
    // B has not opened the conversation in this session: nothing on B's phone has marked it received.
    ASSERT_EQ(cloudStatus("B", id), 100);

    readFromTheList(b, "A");

    // Seen first, so the receipt B's screen writes afterwards raises nothing.
    EXPECT_EQ(cloudStatus("B", id), 300);
    EXPECT_EQ(serverValue("apps/chat/users/B/messages/A/" + id + "/status"), 200);
    if (!screen) screen = watch(std::nullopt);
    EXPECT_EQ(storedMessage(a, id)->status, 300);
    EXPECT_EQ(heldStatus(a, screen->conversationHandler(), id), 300);
    EXPECT_EQ(shownTicks(a, *screen, id), 2);
}

INSTANTIATE_TEST_SUITE_P(SenderModes, ChatReadFromTheListTest,
                         ::testing::Values(SenderMode::Away, SenderMode::Running, SenderMode::Watching),
                         [](const auto& named) { return std::string(nameOf(named.param)); });

// ---- opened from a notification ----

using ChatOpenedElsewhereTest = ChatTicksFixture;

TEST_F(ChatOpenedElsewhereTest, AConversationOpenedFromANotificationIsReadAsItOpens) {
    auto screen = watch(std::nullopt);
    const std::string id = sendFromAToB("ci sei?");
    receiveOn(b, std::nullopt, "A");
    ASSERT_EQ(cloudStatus("B", id), 250);
    ASSERT_EQ(serverValue("apps/chat/users/B/conversations/A/is_new"), true);

    // Nothing else arrives: only the opening can read it.
    openAndStay(b, std::nullopt, "A");

    EXPECT_EQ(serverValue("apps/chat/users/B/conversations/A/is_new"), false);
    EXPECT_EQ(cloudStatus("B", id), 300);
    EXPECT_EQ(storedMessage(a, id)->status, 300);
    EXPECT_EQ(heldStatus(a, screen->conversationHandler(), id), 300);
    EXPECT_EQ(shownTicks(a, *screen, id), 2);
}

TEST_F(ChatOpenedElsewhereTest, AConversationOpenedModallyFromAHostsContactScreenIsReadAsItOpensAndLeftUnreadOnceClosed) {
    auto screen = watch(std::nullopt);
    const std::string id = sendFromAToB("ci sei?");
    receiveOn(b, std::nullopt, "A");
    ASSERT_EQ(cloudStatus("B", id), 250);

    // B's host shows its own contact screen, never the chat list, and opens the conversation from it.
    std::shared_ptr<platform::ui::ViewController> contacts;
    onMain(b, [&] {
        contacts = platform::ui::ViewController::create<platform::ui::ViewController>();
        contacts->setTitle("Contatti");
        platform::ui::Application::current().mainWindow()->setRootViewController(contacts);
    });
    world.drain();
    onMain(b, [&] {
        ChatUIManager::getInstance().openConversationMessagesViewAsModalWith(ChatUser("A", "A Name"), *contacts,
                                                                           std::nullopt, [] {});
    });
    world.drain();

    EXPECT_EQ(serverValue("apps/chat/users/B/conversations/A/is_new"), false);
    EXPECT_EQ(cloudStatus("B", id), 300);
    EXPECT_EQ(storedMessage(a, id)->status, 300);
    EXPECT_EQ(shownTicks(a, *screen, id), 2);

    // Closed: what comes next is B's to read later.
    onMain(b, [&] { contacts->dismiss(false); });
    world.drain();
    const std::string next = sendFromAToB("e adesso?");
    EXPECT_EQ(serverValue("apps/chat/users/B/conversations/A/is_new"), true);
    EXPECT_EQ(cloudStatus("B", next), 250);
    EXPECT_EQ(shownTicks(a, *screen, next), 2);
}

// ---- a group of three ----

using ChatGroupTicksTest = ChatTicksFixture;

TEST_F(ChatGroupTicksTest, TwoTicksOnceEveryMemberHasReceivedAndStillTwoOnceEveryMemberHasRead) {
    const std::string team = createTeam();
    auto screen = watch(team);
    onMain([&] { screen->conversationHandler()->sendTextMessage("riunione alle 10", {}); });
    world.drain();
    const std::string id = newestId(screen->conversationHandler());
    const auto expectOnA = [&](int32_t status, int ticks) {
        EXPECT_EQ(cloudStatus(team, id), status);
        EXPECT_EQ(storedMessage(a, id)->status, status);
        EXPECT_EQ(heldStatus(a, screen->conversationHandler(), id), status);
        EXPECT_EQ(shownTicks(a, *screen, id), ticks);
    };
    expectOnA(100, 1);

    // B reads; C has not even received it: one tick still.
    readFromTheList(b, team);
    EXPECT_EQ(serverValue("apps/chat/users/B/messages/" + team + "/" + id + "/status"), 300);
    expectOnA(100, 1);

    // C's phone receives it: every member has.
    receiveOn(c, team, "C");
    EXPECT_EQ(serverValue("apps/chat/users/C/messages/" + team + "/" + id + "/status"), 200);
    expectOnA(250, 2);

    // Then C reads: every member has read.
    readFromTheList(c, team);
    expectOnA(300, 2);
}

// ---- random orders ----

enum class Step {
    Send,
    SendAnswerLost,
    SendAnsweredLate,
    CutLink,
    RestoreLink,
    Receive,
    ReadFromTheList,
    OpenFromNotification,
    OpenFromContact,
    OpenModal,
    Restart,
    Kill
};

const char* nameOf(Step step) {
    switch (step) {
        case Step::Send: return "send";
        case Step::SendAnswerLost: return "send-answer-lost";
        case Step::SendAnsweredLate: return "send-answered-late";
        case Step::CutLink: return "cut";
        case Step::RestoreLink: return "restore";
        case Step::Receive: return "receive";
        case Step::ReadFromTheList: return "tap-row";
        case Step::OpenFromNotification: return "open-notification";
        case Step::OpenFromContact: return "open-contact";
        case Step::OpenModal: return "open-modal";
        case Step::Restart: return "restart";
        case Step::Kill: return "kill";
    }
    return "";
}

bool byMember(Step step) {
    return step == Step::Receive || step == Step::ReadFromTheList || step == Step::OpenFromNotification ||
           step == Step::OpenFromContact || step == Step::OpenModal || step == Step::SendAnsweredLate;
}

// One step of an order: what happens, and which member does it when a member does.
struct Played {
    Step step;
    std::string member = "B";
};

// A run: the conversation, where A is, and the order played: drawn from seed when order is empty.
struct TicksRun {
    bool group;
    SenderMode mode;
    uint64_t seed;
    std::vector<Played> order;
    std::string name;
};

std::string nameOf(const TicksRun& run) {
    return std::string(run.group ? "Group" : "Direct") + nameOf(run.mode) +
           (run.order.empty() ? "Seed" + std::to_string(run.seed) : run.name);
}

// The steps a run draws from, sends three times as often as the rest.
constexpr Step kDrawn[] = {Step::Send,          Step::Send,          Step::Send,
                           Step::SendAnswerLost, Step::SendAnsweredLate, Step::CutLink,
                           Step::RestoreLink,    Step::Receive,       Step::ReadFromTheList,
                           Step::OpenFromNotification, Step::OpenFromContact, Step::OpenModal,
                           Step::Restart,        Step::Kill};
constexpr int kStepsPerRun = 12;

// A generator of its own, so a seed draws the same order on every library.
class Draw {
public:
    explicit Draw(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    uint64_t below(uint64_t bound) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state_ >> 33) % bound;
    }

private:
    uint64_t state_;
};

class ChatTicksOrderTest : public ChatTicksFixture, public ::testing::WithParamInterface<TicksRun> {
protected:
    // What the run did that decides the cloud's status of each message, written independently of the code.
    struct Model {
        bool delivered = false;
        bool uncertain = false;  // written while cut off when the phone was killed
        std::map<std::string, bool> received;
        std::map<std::string, bool> read;
    };

    void SetUp() override {
        ChatTicksFixture::SetUp();
        run_ = GetParam();
        if (run_.group) group_ = createTeam();
        conversation_ = group_.value_or("B");
        members_ = run_.group ? std::vector<std::string>{"B", "C"} : std::vector<std::string>{"B"};
        if (run_.mode == SenderMode::Away) leave("B");
        handlerAB.reset();
        comeBack();
    }

    platform::Device& deviceOf(const std::string& member) { return member == "B" ? b : c; }

    // A's phone as the mode has it between steps: its handler listening (running), the conversation on
    // screen (watching), or nothing listening (away).
    void comeBack() {
        if (run_.mode == SenderMode::Watching) {
            screen_ = watch(group_);
            follow(screen_->conversationHandler());
        } else if (run_.mode == SenderMode::Running) {
            follow(receiveOn(*sender, group_, "B"));
        }
    }

    void follow(std::shared_ptr<ChatConversationHandler> handler) {
        handler_ = std::move(handler);
        auto events = std::make_shared<std::map<std::string, std::vector<int32_t>>>();
        events_ = events;
        onMain(*sender, [&] {
            for (int event : {ChatConversationHandler::kEventMessageAdded, ChatConversationHandler::kEventMessageChanged}) {
                handler_->observeEvent(event, [events](const ChatMessage& message) {
                    (*events)[message.messageId.value_or("")].push_back(message.status);
                });
            }
        });
    }

    // A writes a message. answerLost: the server takes it and A's link drops before the answer comes back.
    void send(bool answerLost) {
        world.advance(1000);  // one message a second, each newer than the last
        auto handler = handler_ ? handler_ : receiveOn(*sender, group_, "B");
        const bool wentOut = linkUp_;
        std::string id;
        onMain(*sender, [&] {
            handler->sendTextMessage("messaggio " + std::to_string(ids_.size() + 1), {});
            id = handler->messages().back().messageId.value_or("");
        });
        if (answerLost && linkUp_) {
            // The server takes the write; the link drops before its answer reaches the phone.
            ASSERT_TRUE(world.waitFor([&] { return serverValue(cloudPath(conversation_, id)).is_object(); }));
            linkUp_ = false;
            world.world().setReachable(*sender, false);
        }
        world.drain();
        ids_.push_back(id);
        model_[id].delivered = wentOut;
        if (wentOut) arrived(id);
        if (run_.mode == SenderMode::Away) leave(conversation_);
    }

    // A message reached the cloud: members listening receive it. One with the conversation open reads it,
    // and with it everything the conversation holds: the row turning read reads the whole conversation.
    void arrived(const std::string& id) {
        for (const auto& member : members_) {
            if (listening_[member]) model_[id].received[member] = true;
            if (!open_[member]) continue;
            for (const auto& shown : ids_) {
                if (model_[shown].delivered) model_[shown].received[member] = model_[shown].read[member] = true;
            }
        }
    }

    void restoreLink() {
        if (linkUp_) return;
        linkUp_ = true;
        world.world().setReachable(*sender, true);
        world.drain();
        for (const auto& id : ids_) {
            if (!model_[id].delivered && !model_[id].uncertain) {
                model_[id].delivered = true;
                arrived(id);
            }
        }
    }

    void closeOpen(const std::string& member) {
        if (!open_[member]) return;
        open_[member] = false;
        backToTheList(deviceOf(member));
    }

    // A's write is taken while A is cut off, member receives it, then A's link returns: the write's answer
    // lands after the receipt raised the message (when A was not cut off before).
    void sendAnsweredLate(const std::string& member) {
        const bool wasUp = linkUp_;
        send(true);
        memberStep(Step::Receive, member);
        if (wasUp) restoreLink();
    }

    void memberStep(Step step, const std::string& member) {
        closeOpen(member);
        auto& device = deviceOf(member);
        const std::string theirs = group_.value_or("A");  // the conversation's id on the member's phone
        if (step == Step::Receive) {
            receiveOn(device, group_, "A");
            for (const auto& id : ids_) {
                if (model_[id].delivered) model_[id].received[member] = true;
            }
        } else if (step == Step::ReadFromTheList) {
            if (!std::any_of(ids_.begin(), ids_.end(), [&](const std::string& id) { return model_[id].delivered; })) {
                return;  // no row to tap yet
            }
            readFromTheList(device, theirs);
            for (const auto& id : ids_) {
                if (model_[id].delivered) model_[id].received[member] = model_[id].read[member] = true;
            }
        } else {
            // Opened and left open: read as it opens, and what arrives meanwhile is read at once.
            const Road road = step == Step::OpenFromNotification ? Road::Notification
                              : step == Step::OpenModal          ? Road::Modal
                                                                 : Road::Contact;
            openAndStay(device, group_, "A", road);
            open_[member] = true;
            for (const auto& id : ids_) {
                if (model_[id].delivered) model_[id].received[member] = model_[id].read[member] = true;
            }
        }
        listening_[member] = true;
    }

    void restart(bool kill) {
        screen_.reset();
        handler_.reset();
        events_.reset();
        if (kill) {
            // Everything in memory ends, unsent writes among it; files stay.
            for (const auto& id : ids_) {
                if (!model_[id].delivered) model_[id].uncertain = true;
            }
            world.dropDevice("A");
            sender = &world.device("A");
            linkUp_ = true;
            startSession(*sender, "A");
            pinLocale(*sender, "en-GB", "Europe/Rome");
        }
        startEngine(*sender, "A");
        comeBack();
    }

    void play(Step step, const std::string& member) {
        switch (step) {
            case Step::Send: send(false); break;
            case Step::SendAnswerLost: send(true); break;
            case Step::SendAnsweredLate: sendAnsweredLate(member); break;
            case Step::CutLink:
                linkUp_ = false;
                world.world().setReachable(*sender, false);
                world.drain();
                break;
            case Step::RestoreLink: restoreLink(); break;
            case Step::Receive:
            case Step::ReadFromTheList:
            case Step::OpenFromNotification:
            case Step::OpenFromContact:
            case Step::OpenModal: memberStep(step, member); break;
            case Step::Restart: restart(false); break;
            case Step::Kill: restart(true); break;
        }
    }

    // The cloud's status each message should end at, by the run's model.
    std::optional<int32_t> expectedCloud(const std::string& id) {
        const Model& model = model_[id];
        if (model.uncertain && !model.delivered) return std::nullopt;
        if (!model.delivered) return std::nullopt;
        bool allRead = true;
        bool allReceived = true;
        for (const auto& member : members_) {
            allRead = allRead && model.read.contains(member);
            allReceived = allReceived && (model.received.contains(member) || model.read.contains(member));
        }
        return allRead ? 300 : allReceived ? 250 : 100;
    }

    // Every place A's phone shows each message now; no tick below what that place showed before.
    void sample(const std::string& after) {
        for (const auto& id : ids_) {
            std::map<std::string, int> shown;
            if (auto stored = storedMessage(*sender, id)) shown["store"] = ticksOfStatus(stored->status);
            if (handler_) {
                if (auto held = heldStatus(*sender, handler_, id)) shown["memory"] = ticksOfStatus(*held);
            }
            if (screen_) {
                if (int ticks = shownTicks(*sender, *screen_, id); ticks >= 0) shown["screen"] = ticks;
            }
            for (const auto& [place, ticks] : shown) {
                int& highest = highest_[id][place];
                EXPECT_GE(ticks, highest) << "the " << place << " of " << id << " went down after " << after;
                highest = std::max(highest, ticks);
            }
            if (events_) {
                const auto& heard = (*events_)[id];
                for (size_t i = 1; i < heard.size(); ++i) {
                    EXPECT_GE(ticksOfStatus(heard[i]), ticksOfStatus(heard[i - 1]))
                        << "an event of " << id << " went down after " << after;
                }
            }
        }
    }

    TicksRun run_;
    std::optional<std::string> group_;
    std::string conversation_;
    std::vector<std::string> members_;
    std::vector<std::string> ids_;
    std::map<std::string, Model> model_;
    std::map<std::string, bool> listening_;
    std::map<std::string, bool> open_;
    std::map<std::string, std::map<std::string, int>> highest_;
    std::shared_ptr<ChatConversationHandler> handler_;
    std::shared_ptr<ChatMessagesVC> screen_;
    std::shared_ptr<std::map<std::string, std::vector<int32_t>>> events_;
    bool linkUp_ = true;
};

TEST_P(ChatTicksOrderTest, TheSendersTicksEndAsTheCloudSaysAndNeverGoDown) {
    std::vector<Played> order = run_.order;
    if (order.empty()) {
        Draw draw(run_.seed);
        for (int i = 0; i < kStepsPerRun; ++i) {
            const Step step = kDrawn[draw.below(std::size(kDrawn))];
            order.push_back({step, members_[draw.below(members_.size())]});
        }
    }
    std::ostringstream played;
    for (size_t i = 0; i < order.size(); ++i) {
        const Step step = order[i].step;
        // A known order's member outside a direct conversation is its one other member.
        const bool takesPart = std::find(members_.begin(), members_.end(), order[i].member) != members_.end();
        const std::string member = takesPart ? order[i].member : members_.front();
        played << (i ? " " : "") << nameOf(step) << (byMember(step) ? "(" + member + ")" : "");
        SCOPED_TRACE(played.str());
        play(step, member);
        sample(played.str());
    }
    RecordProperty("order", played.str());
    SCOPED_TRACE(played.str());

    // The link comes back and A looks at the conversation.
    restoreLink();
    if (!screen_) {
        screen_ = watch(group_);
        follow(screen_->conversationHandler());
    }
    sample("the end");
    for (const auto& id : ids_) {
        SCOPED_TRACE(id);
        const auto cloud = cloudStatus(conversation_, id);
        if (const auto expected = expectedCloud(id)) {
            EXPECT_EQ(cloud, expected) << "the cloud";
        }
        // Not in the cloud: a write that died with the phone, shown as failed.
        const int ticks = cloud ? ticksOfStatus(*cloud) : 0;
        ASSERT_TRUE(storedMessage(*sender, id));
        EXPECT_EQ(ticksOfStatus(storedMessage(*sender, id)->status), ticks) << "the store";
        EXPECT_EQ(ticksOfStatus(heldStatus(*sender, handler_, id).value_or(0)), ticks) << "memory";
        EXPECT_EQ(shownTicks(*sender, *screen_, id), ticks) << "the screen";
        // Two ticks stand for 250 and 300 alike: the statuses themselves agree with the cloud's as well.
        if (cloud) {
            EXPECT_EQ(storedMessage(*sender, id)->status, *cloud) << "the store's status";
            EXPECT_EQ(heldStatus(*sender, handler_, id).value_or(0), *cloud) << "memory's status";
        }
    }
}

// A whole number from the environment, or fallback.
uint64_t numberFromEnvironment(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    return std::strtoull(text, nullptr, 10);
}

// The suite's sample: TANDIVO_TICKS_ORDERS orders (8 by default) of each conversation and place of A, the
// first drawn from seed TANDIVO_TICKS_FIRST_SEED (1 by default). Many more, as a bench of the class:
//   TANDIVO_TICKS_ORDERS=250 TANDIVO_TICKS_FIRST_SEED=1001 build/test/chat_engine_ui_tests
//       --gtest_filter='Orders/ChatTicksOrderTest.*' --gtest_brief=1   (one command line)
// A failure's name carries its seed, and its "order" property the steps it played.
std::vector<TicksRun> ticksRuns() {
    const uint64_t orders = numberFromEnvironment("TANDIVO_TICKS_ORDERS", 8);
    const uint64_t first = numberFromEnvironment("TANDIVO_TICKS_FIRST_SEED", 1);
    std::vector<TicksRun> runs;
    for (bool group : {false, true}) {
        for (SenderMode mode : {SenderMode::Away, SenderMode::Running, SenderMode::Watching}) {
            for (uint64_t seed = first; seed < first + orders; ++seed) runs.push_back({group, mode, seed, {}, ""});
        }
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Orders, ChatTicksOrderTest, ::testing::ValuesIn(ticksRuns()),
                         [](const auto& named) { return nameOf(named.param); });

// Orders that once went wrong, played in every conversation and place of A.
std::vector<TicksRun> knownRuns() {
    const std::vector<std::pair<std::string, std::vector<Played>>> known = {
        // The server took m1 but its answer was lost; m2 waits for the link; the phone is killed. After the
        // restart m1 is not the newest held message, yet the cloud holds it at 100.
        {"LostAnswerSendKill", {{Step::SendAnswerLost}, {Step::Send}, {Step::Kill}}},
        // The answer of a write comes back after a member received it (and another read it).
        {"AnswerAfterReceipt", {{Step::SendAnsweredLate, "B"}, {Step::ReadFromTheList, "B"}, {Step::SendAnsweredLate, "C"}}},
        // Read through every road that opens a conversation.
        {"EveryRoadReads",
         {{Step::Send}, {Step::OpenModal, "B"}, {Step::Send}, {Step::OpenFromNotification, "C"}, {Step::Send},
          {Step::OpenFromContact, "B"}, {Step::Send}, {Step::ReadFromTheList, "C"}}},
    };
    std::vector<TicksRun> runs;
    for (const auto& [name, order] : known) {
        for (bool group : {false, true}) {
            for (SenderMode mode : {SenderMode::Away, SenderMode::Running, SenderMode::Watching}) {
                runs.push_back({group, mode, 0, order, name});
            }
        }
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(KnownOrders, ChatTicksOrderTest, ::testing::ValuesIn(knownRuns()),
                         [](const auto& named) { return nameOf(named.param); });

}  // namespace
}  // namespace tandivo::chat::test
