// A's own messages under orders of what A and the members do, drawn from seeds, and known orders that once
// went wrong. A writes (answered, its answer lost, or landing after a member's receipt), loses its link and
// gets it back, goes away, runs the conversation's handler or watches its screen (again: a new screen for
// the old one), restarts the engine, and is killed wherever the work of the steps before stands (between
// two parts of a catch-up too), then starts again online or offline; A's clock is moved ahead of or behind
// the cloud's (a case of the shared table), and A writes while cut off before a kill or a restart. B and C
// answer, receive, read from the list, open the conversation by every road and stay on it, open another
// conversation (or A's again) modally over the other tab and close it, go back to their lists, let the
// conversation go on their phones, and are taken out of the group. Before the run every member has
// received half of A's long history while A's phone was off, and none the newer half, so that A's
// catch-ups come in several parts. After each step, wherever its work stands, no place of A's phone shows
// a tick below what it showed before; at the end the cloud holds what the run's model says, and A's store,
// memory and screen the cloud's status of every message, the history's among them; and message by message
// every member's store and phone hold each of the run's messages that member's copy in the cloud holds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/server.h"
#include "tests/support/chat_ticks_fixture.h"
#include "tests/support/moved_clock.h"

namespace tandivo::chat::test {
namespace {

enum class Step {
    Send,
    Lost,
    Late,
    Drop,
    Back,
    Run,
    Away,
    Watch,
    Restart,
    Kill,
    KillOffline,
    Receive,
    Tap,
    Notification,
    Contact,
    Modal,
    Host,
    Other,
    Again,
    Close,
    Idle,
    Out,
    Answer,
    Clock,
    OfflineKill,
    OfflineRestart
};

const char* nameOf(Step step) {
    switch (step) {
        case Step::Send: return "send";
        case Step::Lost: return "lost";
        case Step::Late: return "late";
        case Step::Drop: return "drop";
        case Step::Back: return "back";
        case Step::Run: return "run";
        case Step::Away: return "away";
        case Step::Watch: return "watch";
        case Step::Restart: return "restart";
        case Step::Kill: return "kill";
        case Step::KillOffline: return "killoff";
        case Step::Receive: return "recv";
        case Step::Tap: return "tap";
        case Step::Notification: return "notif";
        case Step::Contact: return "contact";
        case Step::Modal: return "modal";
        case Step::Host: return "host";
        case Step::Other: return "other";
        case Step::Again: return "again";
        case Step::Close: return "close";
        case Step::Idle: return "idle";
        case Step::Out: return "out";
        case Step::Answer: return "answer";
        case Step::Clock: return "clock";
        case Step::OfflineKill: return "offkill";
        case Step::OfflineRestart: return "offrestart";
    }
    return "";
}

bool byMember(Step step) {
    return step == Step::Late || (step >= Step::Receive && step <= Step::Answer) || step == Step::OfflineKill ||
           step == Step::OfflineRestart;
}

// One step of an order: what happens, which member does it when a member does, for a kill the number
// of events A's handler sends after which it lands (none: once everything the step before set going
// has settled), and for a clock moved the case of the shared table of moved clocks.
struct Played {
    Step step;
    std::string member = "B";
    std::optional<int> after = std::nullopt;
    size_t clock = 0;
};

// A run: the conversation, where A is at the start, and the order played: drawn from seed when empty.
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
// The test log shows a run by its name, not as raw bytes.
void PrintTo(const TicksRun& run, std::ostream* out) { *out << nameOf(run); }

// The steps an order draws from: sends three times as often as the rest, and twice as often the steps that
// bring the states the ticks and the messages once went wrong in (a kill, a modal over another tab, a member
// taken out, a member's answer, A's clock moved, a write while cut off followed by a kill or a restart). A
// group has no modal road (it opens as a picked group) and a one-to-one nobody to take out.
std::vector<Step> drawnSteps(bool group) {
    std::vector<Step> steps = {Step::Send,   Step::Send,        Step::Kill,        Step::KillOffline,
                               Step::Other,  group ? Step::Out : Step::Again,     Step::Answer,
                               Step::Clock,  Step::OfflineKill, Step::OfflineRestart};
    for (int step = static_cast<int>(Step::Send); step <= static_cast<int>(Step::OfflineRestart); ++step) {
        const auto kind = static_cast<Step>(step);
        const bool modalRoad = kind == Step::Modal || kind == Step::Host || kind == Step::Again;
        if ((group && modalRoad) || (!group && kind == Step::Out)) continue;
        steps.push_back(kind);
    }
    return steps;
}
constexpr int kStepsPerRun = 14;
// A's messages in the conversation before the run, in two parts (received by every member, and by none):
// each more than one catch-up part.
constexpr int kHistoryPart = 150;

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

std::vector<Played> drawnOrder(const TicksRun& run, const std::vector<std::string>& members) {
    Draw draw(run.seed);
    const auto steps = drawnSteps(run.group);
    std::vector<Played> order;
    for (int i = 0; i < kStepsPerRun; ++i) {
        Played played{steps[draw.below(steps.size())], members[draw.below(members.size())]};
        // A kill lands anywhere from the first event A's phone sends to well past two catch-up parts.
        const auto events = draw.below(2 * ChatConversationHandler::kStatusReadsPerPart + 2);
        if (played.step == Step::Kill || played.step == Step::KillOffline) {
            if (events > 0) played.after = static_cast<int>(events - 1);
        }
        // A clock moved takes one of the table's cases off the cloud's (the first is in step).
        const auto clock = 1 + draw.below(tandivo::test::movedClocks().size() - 1);
        if (played.step == Step::Clock) played.clock = static_cast<size_t>(clock);
        order.push_back(played);
    }
    return order;
}

class ChatTickOrdersTest : public ChatTicksFixture, public ::testing::WithParamInterface<TicksRun> {
protected:
    // What the run did that decides the cloud's status of each message, written independently of the code.
    struct Model {
        bool delivered = false;    // the server took it
        std::set<std::string> received;
        std::set<std::string> read;
        int32_t cloud = 100;       // what the members' receipts and readings have raised it to so far
    };

    void SetUp() override {
        ChatTicksFixture::SetUp();
        run_ = GetParam();
        if (run_.group) group_ = createTeam();
        conversation_ = group_.value_or("B");
        members_ = run_.group ? std::vector<std::string>{"B", "C"} : std::vector<std::string>{"B"};
        // A's phone hears nothing of the history until it starts as the run's place has it.
        leave("B");
        handlerAB.reset();
        placeHistory();
        mode_ = run_.mode;
        comeBack();
    }

    platform::Device& deviceOf(const std::string& member) { return member == "B" ? b : c; }
    // The conversation's id on a member's phone.
    std::string theirs() const { return group_.value_or("A"); }

    // A's history: 2 × kHistoryPart messages, delivered while A's phone was off, read by nobody. Every member
    // received the older part meanwhile: at 100 in A's store, raised and stamped in A's copy, marked
    // received in each member's copy, so that A's phone has all their receipts to catch up. The newer part
    // no member's phone has received yet: its first receipt of them raises them all at once.
    void placeHistory() {
        const int64_t first = world.world().nowMs() - 1000 * 2 * kHistoryPart;
        const std::string channel = group_ ? "group" : "direct";
        nlohmann::json ours = nlohmann::json::object();
        nlohmann::json theirs = nlohmann::json::object();
        std::vector<ChatMessage> stored;
        for (int n = 0; n < 2 * kHistoryPart; ++n) {
            const bool received = n < kHistoryPart;
            const std::string id = "h" + std::to_string(1000 + n);
            const int64_t date = first + 1000 * n;
            const nlohmann::json message = {{"type", "text"},      {"text", "prima " + std::to_string(n)},
                                            {"sender", "A"},       {"sender_fullname", "A Name"},
                                            {"recipient", conversation_}, {"timestamp", date},
                                            {"channel_type", channel}};
            ours[id] = message;
            ours[id]["status"] = received ? 250 : 100;
            if (received) ours[id]["status_timestamp"] = date + 500;
            theirs[id] = message;
            theirs[id]["status"] = received ? 200 : 100;
            theirs[id]["conversationId"] = this->theirs();
            ids_.push_back(id);
            Model& model = model_[id];
            model.delivered = true;
            if (received) model.received = std::set<std::string>(members_.begin(), members_.end());
            model.cloud = received ? 250 : 100;
            ChatMessage kept;
            kept.messageId = id;
            kept.setConversationId(conversation_);
            kept.sender = "A";
            kept.recipient = conversation_;
            kept.text = message["text"].get<std::string>();
            kept.status = ChatMessage::kStatusSent;
            kept.date = date;
            kept.mtype = ChatMessage::kTypeText;
            kept.channel_type = group_ ? ChatMessage::kChannelGroup : ChatMessage::kChannelDirect;
            stored.push_back(std::move(kept));
        }
        onMain(*sender, [&] {
            for (const auto& message : stored) ASSERT_TRUE(ChatDB::getSharedInstance().insertMessage(message));
        });
        ChatFixture::place("apps/chat/users/A/messages/" + conversation_, ours);
        const nlohmann::json& newest = ours["h" + std::to_string(1000 + 2 * kHistoryPart - 1)];
        for (const auto& member : members_) {
            ChatFixture::place("apps/chat/users/" + member + "/messages/" + this->theirs(), theirs);
            ChatFixture::place("apps/chat/users/" + member + "/conversations/" + this->theirs(),
                               {{"recipient", conversation_}, {"sender", "A"}, {"sender_fullname", "A Name"},
                                {"last_message_text", newest["text"]}, {"timestamp", newest["timestamp"]},
                                {"status", 2}, {"channel_type", channel}, {"is_new", true}});
        }
        world.drain();
    }

    // ---- A ----

    // A's phone as its place has it, started now: the conversation's handler connected (running), or its
    // screen shown (watching). What the start sets going (the catch-up) is left running.
    void comeBack() {
        if (mode_ == SenderMode::Watching) {
            showScreen();
        } else if (mode_ == SenderMode::Running) {
            std::shared_ptr<ChatConversationHandler> handler;
            const auto group = group_ ? groupOn(*sender, *group_) : std::nullopt;
            onMain(*sender, [&] {
                auto manager = ChatManager::getInstance();
                handler = group ? manager->getConversationHandlerForGroup(*group)
                                : manager->getConversationHandlerForRecipient(ChatUser("B", "B Name"));
                handler->connect();
            });
            follow(handler);
        }
    }

    // A new conversation screen, the window's root in place of the one before; what it sets going runs on.
    void showScreen() {
        const auto group = group_ ? groupOn(*sender, *group_) : std::nullopt;
        std::shared_ptr<ChatMessagesVC> screen;
        onMain(*sender, [&] {
            auto scene = std::dynamic_pointer_cast<platform::ui::NavigationController>(
                ChatStoryboard::catalog()->instantiate(ChatStoryboard::kConversationNavigationScene));
            screen = std::dynamic_pointer_cast<ChatMessagesVC>(scene->topViewController());
            if (group) {
                screen->group = group;
            } else {
                screen->recipient = ChatUser("B", "Bruno Bson");
            }
            platform::ui::Application::current().mainWindow()->setRootViewController(scene);
        });
        letScreenGo();
        screen_ = screen;
        follow(screen_->conversationHandler());
    }

    // The screen A watched is no longer the test's: the window let it go when another root came.
    void letScreenGo() {
        if (!screen_) return;
        // A message added within the render throttle leaves the screen's timer armed.
        if (*lastAdded_ && world.world().nowMs() - **lastAdded_ < ChatMessagesVC::kRenderThrottleMs) {
            reached_.insert("a screen let go with its render timer armed");
        }
        screen_.reset();
    }

    void follow(std::shared_ptr<ChatConversationHandler> handler) {
        handler_ = std::move(handler);
        auto events = std::make_shared<std::vector<int32_t>>();
        auto byId = std::make_shared<std::map<std::string, std::vector<int32_t>>>();
        events_ = byId;
        heardCount_ = events;
        const auto added = lastAdded_;
        onMain(*sender, [&] {
            for (int event : {ChatConversationHandler::kEventMessageAdded, ChatConversationHandler::kEventMessageChanged}) {
                handler_->observeEvent(event, [byId, events, added, event](const ChatMessage& message) {
                    (*byId)[message.messageId.value_or("")].push_back(message.status);
                    events->push_back(message.status);
                    if (event == ChatConversationHandler::kEventMessageAdded) *added = platform::Device::current().world().nowMs();
                });
            }
        });
    }

    void setPlace(SenderMode mode) {
        if (mode == SenderMode::Watching) {
            showScreen();
        } else if (mode_ == SenderMode::Watching) {
            // Back from the screen: the handler the screen used stays with the manager, listening.
            onMain(*sender, [&] {
                platform::ui::Application::current().mainWindow()->setRootViewController(
                    platform::ui::ViewController::create<platform::ui::ViewController>());
            });
            letScreenGo();
        }
        if (mode == SenderMode::Away) {
            leave(conversation_);
            handler_.reset();
            events_.reset();
        } else if (mode == SenderMode::Running && mode_ == SenderMode::Away) {
            mode_ = mode;
            comeBack();
        }
        mode_ = mode;
    }

    // A writes a message. answerLost: the server takes it and A's link drops before the answer comes back.
    void send(bool answerLost) {
        world.advance(1000);  // one message a second, each newer than the last
        auto handler = handler_ ? handler_ : receiveOn(*sender, group_, "B");
        const std::string id = sentBy(*sender, handler, "messaggio " + std::to_string(ids_.size() + 1));
        ids_.push_back(id);
        ordered_.push_back(id);
        if (answerLost && linkUp_) {
            ASSERT_TRUE(world.waitFor([&] { return serverValue(cloudPath(conversation_, id)).is_object(); }));
            cutLink();
        }
        settle();
        if (mode_ == SenderMode::Away) leave(conversation_);
    }

    void cutLink() {
        linkUp_ = false;
        world.world().setReachable(*sender, false);
    }
    void restoreLink() {
        linkUp_ = true;
        world.world().setReachable(*sender, true);
    }

    // A's phone is killed once its handler has sent `after` more events (or everything has settled), and
    // starts again: everything in memory ends, unsent writes among it; files stay.
    void kill(std::optional<int> after, bool offline) {
        const size_t heard = heardCount_ ? heardCount_->size() : 0;
        if (after) {
            world.waitFor([&] { return heardCount_ && heardCount_->size() >= heard + static_cast<size_t>(*after); });
        } else {
            world.drain();
        }
        if (handler_ && heardCount_ && heardCount_->size() > heard && storeBehindTheCloud() > 0) {
            reached_.insert("a kill with receipts heard and not all stored");
        }
        // The window lets go of the screen with its Device.
        screen_.reset();
        handler_.reset();
        events_.reset();
        heardCount_.reset();
        world.dropDevice("A");
        sender = &world.device("A");
        // The phone's clock stands where it was moved: set before the application starts again.
        if (clock_) clock_->beforeStart(*sender);
        restoreLink();
        startSession(*sender, "A");
        pinLocale(*sender, "en-GB", "Europe/Rome");
        if (offline) cutLink();
        startEngine(*sender, "A");
        comeBack();
    }

    // How many of A's messages the cloud holds above what A's store holds.
    int storeBehindTheCloud() {
        int behind = 0;
        for (const auto& id : ids_) {
            const auto cloud = cloudStatus(conversation_, id);
            const auto stored = storedMessage(*sender, id);
            if (cloud && stored && *cloud > stored->status && *cloud >= ChatMessage::kStatusSent) ++behind;
        }
        return behind;
    }

    void restart() {
        if (mode_ == SenderMode::Watching) {
            onMain(*sender, [&] {
                platform::ui::Application::current().mainWindow()->setRootViewController(
                    platform::ui::ViewController::create<platform::ui::ViewController>());
            });
            letScreenGo();
        }
        handler_.reset();
        events_.reset();
        heardCount_.reset();
        startEngine(*sender, "A");
        comeBack();
    }

    // A's clock moved off the cloud's, as the shared table's case has it, from now on (through kills too).
    void moveClock(size_t which) {
        tandivo::test::MovedClock clock = tandivo::test::movedClocks()[which];
        clock.sinceStart = true;
        clock_ = clock;
        sender->setClockSkew(clock.skewMs);
    }

    // A's link drops, the member answers, A writes (the write waits for the link); then A's phone is killed
    // (the write dies with it) or its engine starts again (the write goes out once the link is back), and
    // A's link comes back.
    void writeOfflineThen(const std::string& member, bool killed) {
        cutLink();
        answer(member);
        send(false);
        if (killed) {
            kill(std::nullopt, false);
        } else {
            restart();
            restoreLink();
        }
    }

    // ---- the members ----

    // The member opens the conversation (which reads it) and writes into it, and stays on it.
    void answer(const std::string& member) {
        if (!current(member)) return;
        memberStep(Step::Contact, member);
        settle();
        world.advance(1000);
        auto& device = deviceOf(member);
        std::shared_ptr<ChatConversationHandler> handler;
        onMain(device, [&] {
            auto manager = ChatManager::getInstance();
            if (auto held = manager->handlers.find(theirs()); held != manager->handlers.end()) handler = held->second;
        });
        ASSERT_TRUE(handler) << member << " has the conversation open";
        answers_.push_back(sentBy(device, handler, "risposta " + std::to_string(answers_.size() + 1)));
        settle();
    }

    // The id of the message the handler sends with text: the one it holds that it did not hold before (the
    // newest held need not be it, the phone's clock standing behind the cloud's).
    std::string sentBy(platform::Device& device, const std::shared_ptr<ChatConversationHandler>& handler,
                       const std::string& text) {
        std::string id;
        onMain(device, [&] {
            std::set<std::string> before;
            for (const auto& message : handler->messages()) before.insert(message.messageId.value_or(""));
            handler->sendTextMessage(text, {});
            for (const auto& message : handler->messages()) {
                if (!before.contains(message.messageId.value_or(""))) id = message.messageId.value_or("");
            }
        });
        return id;
    }

    bool current(const std::string& member) {
        if (!group_) return true;
        return serverValue("apps/chat/groups/" + *group_ + "/members/" + member).is_number();
    }
    bool holds(const std::string& member, const std::string& id) {
        return serverValue("apps/chat/users/" + member + "/messages/" + theirs() + "/" + id).is_object();
    }

    void closeOpen(const std::string& member) {
        if (!open_[member]) return;
        open_[member] = false;
        backToTheList(deviceOf(member));
    }

    // Every message the member holds, received (and read too when reading).
    void markHeld(const std::string& member, bool reading) {
        for (const auto& id : ids_) {
            if (!model_[id].delivered || !holds(member, id)) continue;
            model_[id].received.insert(member);
            if (reading) model_[id].read.insert(member);
        }
    }

    void memberStep(Step step, const std::string& member) {
        // One taken out of the group does nothing the run's messages could count.
        if (!current(member)) return;
        auto& device = deviceOf(member);
        if (step == Step::Receive) {
            // The phone receives whatever it shows; what the step before set going runs on beside it.
            receiveWithoutSettling(device);
            markHeld(member, false);
        } else if (step == Step::Close) {
            closeOpen(member);
            return;
        } else if (step == Step::Idle) {
            // The phone lets the conversation go: it receives nothing more until the member comes back to it.
            closeOpen(member);
            onMain(device, [&] {
                auto manager = ChatManager::getInstance();
                if (auto held = manager->handlers.find(theirs()); held != manager->handlers.end()) held->second->dispose();
                manager->removeConversationHandler(theirs());
            });
            listening_[member] = false;
            return;
        } else if (step == Step::Other || step == Step::Again) {
            if (presentedOn_[&device] != Presented::Nothing) open_[member] = false;
            if (open_[member]) reached_.insert("a modal opened and closed over an open conversation");
            lookElsewhereAndBack(device, step == Step::Again ? "A" : (member == "B" ? "C" : "B"));
            // Another conversation (A's one-to-one with the member, in a group) leaves this one as it was;
            // this one, opened even for a moment, is read as it opens.
            if (step == Step::Other || group_) return;
            markHeld(member, true);
        } else if (step == Step::Tap) {
            closeOpen(member);
            readFromTheList(device, theirs());
            markHeld(member, true);
        } else {
            closeOpen(member);
            const Road road = step == Step::Notification ? Road::Notification
                              : step == Step::Modal      ? Road::Modal
                              : step == Step::Host       ? Road::Host
                                                         : Road::Contact;
            // What the opening sets going runs on: a kill may land in it.
            openAndStay(device, group_, "A", road, false);
            opening_ = true;
            open_[member] = true;
            markHeld(member, true);
        }
        listening_[member] = true;
    }

    // The member's phone connects its handler of the conversation and marks what it holds received.
    void receiveWithoutSettling(platform::Device& device) {
        std::shared_ptr<ChatConversationHandler> handler;
        const auto group = group_ ? groupOn(device, *group_) : std::nullopt;
        onMain(device, [&] {
            auto manager = ChatManager::getInstance();
            handler = group ? manager->getConversationHandlerForGroup(*group)
                            : manager->getConversationHandlerForRecipient(ChatUser("A", "A Name"));
            handler->connect();
        });
        memberHandlers_.push_back(handler);
    }

    // A takes the member out of the group, once what the members did has reached the backend. Cut off, A's
    // phone asks nothing: the member stays.
    void takeOut(const std::string& member) {
        settle();
        if (!group_ || !linkUp_ || !current(member)) return;
        std::set<int32_t> statuses;
        for (const auto& id : ids_) {
            if (auto cloud = cloudStatus(conversation_, id)) statuses.insert(*cloud);
        }
        if (statuses.contains(100) && statuses.contains(250)) reached_.insert("a member taken out with messages at 100 and 250");
        const auto group = groupOn(*sender, *group_);
        ASSERT_TRUE(group);
        onMain(*sender, [&] { ChatManager::getInstance()->removeMember(member, *group, [](const platform::OptionalError&) {}); });
        settle();
    }

    // A's write is taken while A is cut off, the member receives it, then A's link returns: the write's
    // answer lands after the receipt raised the message (when A was not cut off before).
    void sendAnsweredLate(const std::string& member) {
        const bool wasUp = linkUp_;
        send(true);
        memberStep(Step::Receive, member);
        settle();
        if (wasUp) restoreLink();
    }

    void play(const Played& played) {
        switch (played.step) {
            case Step::Send: send(false); break;
            case Step::Lost: send(true); break;
            case Step::Late: sendAnsweredLate(played.member); break;
            case Step::Drop: cutLink(); break;
            case Step::Back: restoreLink(); break;
            case Step::Run: setPlace(SenderMode::Running); break;
            case Step::Away: setPlace(SenderMode::Away); break;
            case Step::Watch: setPlace(SenderMode::Watching); break;
            case Step::Restart: restart(); break;
            case Step::Kill: kill(played.after, false); break;
            case Step::KillOffline: kill(played.after, true); break;
            case Step::Out: takeOut(played.member); break;
            case Step::Answer: answer(played.member); break;
            case Step::Clock: moveClock(played.clock); break;
            case Step::OfflineKill: writeOfflineThen(played.member, true); break;
            case Step::OfflineRestart: writeOfflineThen(played.member, false); break;
            default: memberStep(played.step, played.member); break;
        }
    }

    // ---- the model ----

    // Whether one of A's messages may still reach the server: one not there yet, with A's link up.
    bool mayArrive() {
        if (!linkUp_) return false;
        return std::any_of(ordered_.begin(), ordered_.end(), [&](const std::string& id) { return !model_[id].delivered; });
    }

    // Everything set going settles; messages the server took since are delivered, and then received by the
    // members listening and read by those who have the conversation open; each message is raised to what
    // the members now in the group who hold it have done (left as it is when none does).
    void settle() {
        world.drain();
        opening_ = false;
        for (const auto& id : ids_) {
            Model& model = model_[id];
            if (!model.delivered && cloudStatus(conversation_, id).value_or(0) >= ChatMessage::kStatusSent) {
                model.delivered = true;
                for (const auto& member : members_) {
                    if (!holds(member, id)) continue;
                    if (listening_[member]) model.received.insert(member);
                    if (open_[member]) markHeld(member, true);
                }
            }
            if (!model.delivered) continue;
            bool anyone = false;
            bool allRead = true;
            bool allReceived = true;
            for (const auto& member : members_) {
                if (!current(member) || !holds(member, id)) continue;
                anyone = true;
                allRead = allRead && model.read.contains(member);
                allReceived = allReceived && (model.received.contains(member) || model.read.contains(member));
            }
            if (anyone) model.cloud = std::max(model.cloud, allRead ? 300 : allReceived ? 250 : 100);
        }
    }

    // Message by message, the run's messages (A's and the members') as each phone holds them against its
    // member's copy in the cloud: each one there is in the store, held, and on A's screen; none stands seen
    // on its sender's phone unless A holds it. The members then open the conversation, which reads it.
    void expectEveryMessageHeld() {
        // The screen renders what arrived within its throttle once it has passed.
        world.advance(ChatMessagesVC::kRenderThrottleMs);
        std::vector<std::string> run = ordered_;
        run.insert(run.end(), answers_.begin(), answers_.end());
        const auto ours = serverValue("apps/chat/users/A/messages/" + conversation_);
        for (const auto& id : run) {
            if (!ours.contains(id)) continue;
            SCOPED_TRACE("A's " + id);
            EXPECT_TRUE(storedMessage(*sender, id)) << "A's store";
            EXPECT_TRUE(heldStatus(*sender, handler_, id)) << "A's memory";
            EXPECT_TRUE(shownCell(*sender, *screen_, id)) << "A's screen";
        }
        for (const auto& member : members_) {
            const auto copy = serverValue("apps/chat/users/" + member + "/messages/" + theirs());
            for (const auto& id : answers_) {
                if (!copy.contains(id) || copy[id].value("sender", "") != member || copy[id].value("status", 0) != 300) continue;
                EXPECT_TRUE(storedMessage(*sender, id)) << id << " seen on " << member << "'s phone, never held by A";
            }
        }
        for (const auto& member : members_) {
            if (!current(member)) continue;
            auto& device = deviceOf(member);
            openAndStay(device, group_, "A");
            const auto copy = serverValue("apps/chat/users/" + member + "/messages/" + theirs());
            std::shared_ptr<ChatConversationHandler> handler;
            onMain(device, [&] {
                auto manager = ChatManager::getInstance();
                if (auto held = manager->handlers.find(theirs()); held != manager->handlers.end()) handler = held->second;
            });
            ASSERT_TRUE(handler) << member << " opened the conversation";
            for (const auto& id : run) {
                if (!copy.contains(id)) continue;
                SCOPED_TRACE(member + "'s " + id);
                EXPECT_TRUE(storedMessage(device, id)) << "the store";
                bool held = false;
                onMain(device, [&] { held = handler->findMessageInMemoryById(id).has_value(); });
                EXPECT_TRUE(held) << "memory";
            }
        }
    }

    // Every place A's phone shows the run's own messages now; no tick below what that place showed before.
    void sample(const std::string& after) {
        for (const auto& id : ordered_) {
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
    SenderMode mode_ = SenderMode::Away;
    std::optional<std::string> group_;
    std::string conversation_;
    std::vector<std::string> members_;
    std::vector<std::string> ids_;      // the history's, then the run's
    std::vector<std::string> ordered_;  // the run's
    std::vector<std::string> answers_;  // the members' messages of the run
    std::optional<tandivo::test::MovedClock> clock_;  // where A's clock was last moved
    std::map<std::string, Model> model_;
    std::map<std::string, bool> listening_;
    std::map<std::string, bool> open_;
    std::map<std::string, std::map<std::string, int>> highest_;
    std::set<std::string> reached_;
    std::shared_ptr<ChatConversationHandler> handler_;
    std::vector<std::shared_ptr<ChatConversationHandler>> memberHandlers_;
    std::shared_ptr<ChatMessagesVC> screen_;
    std::shared_ptr<std::map<std::string, std::vector<int32_t>>> events_;
    std::shared_ptr<std::vector<int32_t>> heardCount_;
    bool linkUp_ = true;
    bool opening_ = false;  // a member's phone opened a conversation and has not settled since
    // When A's handler last announced an added message (World time).
    std::shared_ptr<std::optional<int64_t>> lastAdded_ = std::make_shared<std::optional<int64_t>>();
};

// Whether the step goes on beside what the steps before set going: a kill, a member's receipt, A's writes
// and A's link. The others wait for it to settle: A changing place once its phone has shown what the one
// before set going, and the members' steps when one of A's messages may still arrive meanwhile (the
// run's model must know what a message arriving found) or a member's phone is still opening a
// conversation.
bool landsInTheWork(Step step) {
    return step == Step::Kill || step == Step::KillOffline || step == Step::Receive || step <= Step::Back;
}

TEST_P(ChatTickOrdersTest, TheSendersTicksEndAsTheCloudSaysAndNeverGoDown) {
    std::vector<Played> order = run_.order.empty() ? drawnOrder(run_, members_) : run_.order;
    std::ostringstream played;
    for (size_t i = 0; i < order.size(); ++i) {
        Played step = order[i];
        // A known order's member outside a direct conversation is its one other member.
        if (std::find(members_.begin(), members_.end(), step.member) == members_.end()) step.member = members_.front();
        if (!landsInTheWork(step.step) && (!byMember(step.step) || mayArrive() || opening_)) settle();
        played << (i ? " " : "") << nameOf(step.step) << (byMember(step.step) ? step.member : "")
               << (step.after ? "@" + std::to_string(*step.after) : "");
        SCOPED_TRACE(played.str());
        play(step);
        // Wherever the work stands: no place goes down at any moment.
        sample(played.str());
    }
    RecordProperty("order", played.str());
    SCOPED_TRACE(played.str());

    // The link comes back and A looks at the conversation.
    restoreLink();
    settle();
    if (!screen_) {
        showScreen();
        mode_ = SenderMode::Watching;
        settle();
    }
    sample("the end");
    std::string reached;
    for (const auto& state : reached_) reached += (reached.empty() ? "" : "; ") + state;
    RecordProperty("reached", reached);
    for (const auto& id : ids_) {
        SCOPED_TRACE(id);
        const auto cloud = cloudStatus(conversation_, id);
        const Model& model = model_[id];
        if (model.delivered) {
            EXPECT_EQ(cloud, model.cloud) << "the cloud";
        }
        // Not in the cloud: a write that died with the phone, shown as failed.
        const int ticks = cloud ? ticksOfStatus(*cloud) : 0;
        const auto stored = storedMessage(*sender, id);
        ASSERT_TRUE(stored);
        const auto held = heldStatus(*sender, handler_, id);
        const bool ours = std::find(ordered_.begin(), ordered_.end(), id) != ordered_.end();
        EXPECT_EQ(ticksOfStatus(stored->status), ticks) << "the store";
        if (ours) {
            EXPECT_EQ(ticksOfStatus(held.value_or(0)), ticks) << "memory";
            EXPECT_EQ(shownTicks(*sender, *screen_, id), ticks) << "the screen";
        }
        // Two ticks stand for 250 and 300 alike: the statuses themselves agree with the cloud's as well.
        if (cloud) {
            EXPECT_EQ(stored->status, *cloud) << "the store's status";
            if (held) {
                EXPECT_EQ(*held, *cloud) << "memory's status";
            }
        }
    }
    expectEveryMessageHeld();
}

// A whole number from the environment, or fallback.
uint64_t numberFromEnvironment(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    return std::strtoull(text, nullptr, 10);
}

// The suite's sample: TANDIVO_TICKS_ORDERS orders (8 by default) of each conversation and place of A, the
// first drawn from seed TANDIVO_TICKS_FIRST_SEED (1 by default). Many more, as a bench of the class:
//   TANDIVO_TICKS_ORDERS=250 TANDIVO_TICKS_FIRST_SEED=1001 build/test/tests/chat_engine_ui_tests
//       --gtest_filter='Orders/ChatTickOrdersTest.*' --gtest_brief=1   (one command line)
// A failure's name carries its seed, its "order" property the steps it played, and its "reached"
// property the states of the class the order reached.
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

INSTANTIATE_TEST_SUITE_P(Orders, ChatTickOrdersTest, ::testing::ValuesIn(ticksRuns()),
                         [](const auto& named) { return nameOf(named.param); });

// Orders that once went wrong, played in every conversation and place of A.
std::vector<TicksRun> knownRuns() {
    using S = Step;
    const std::vector<std::pair<std::string, std::vector<Played>>> known = {
        // The server took m1 but its answer was lost; m2 waits for the link; the phone is killed. After the
        // restart m1 is not the newest held message, yet the cloud holds it at 100.
        {"LostAnswerSendKill", {{S::Lost}, {S::Send}, {S::Kill}}},
        {"LostSendSendKillRestart", {{S::Lost}, {S::Send}, {S::Send}, {S::Kill}, {S::Restart}}},
        // The answer of a write comes back after a member received it (and another read it).
        {"AnswerAfterReceipt", {{S::Late, "B"}, {S::Tap, "B"}, {S::Late, "C"}}},
        // Read through every road that opens a conversation.
        {"EveryRoadReads",
         {{S::Send}, {S::Modal, "B"}, {S::Send}, {S::Notification, "C"}, {S::Send}, {S::Contact, "B"}, {S::Send},
          {S::Host, "B"}, {S::Send}, {S::Tap, "C"}}},
        // A screen let go on the test's thread with its render timer armed: its end ran outside any Device.
        {"ScreenLetGoWithItsTimerArmed",
         {{S::Back}, {S::Run}, {S::Kill}, {S::Tap, "B"}, {S::Lost}, {S::Away}, {S::Send}, {S::Send}, {S::Drop},
          {S::Send}, {S::Kill}, {S::Send}, {S::Watch}, {S::Watch}}},
        // Receipts of the whole history heard while A was away; A is killed between two parts of its
        // catch-up, after the first.
        {"KillBetweenCatchUpParts", {{S::Away}, {S::Receive, "B"}, {S::Receive, "C"}, {S::Watch}, {S::Kill, "B", 50}}},
        // A conversation open in the chat tab, a modal over the other tab opened and closed: read again.
        {"ModalClosedOverAnOpenConversation",
         {{S::Contact, "B"}, {S::Contact, "C"}, {S::Other, "B"}, {S::Again, "C"}, {S::Send}, {S::Send}}},
        // The last member who had not received or read taken out, with messages at 100 and 250.
        {"MembersTakenOut",
         {{S::Receive, "B"}, {S::Receive, "C"}, {S::Send}, {S::Idle, "C"}, {S::Send}, {S::Out, "C"}, {S::Send},
          {S::Tap, "B"}, {S::Idle, "B"}, {S::Send}, {S::Out, "B"}, {S::Send}}},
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

INSTANTIATE_TEST_SUITE_P(KnownOrders, ChatTickOrdersTest, ::testing::ValuesIn(knownRuns()),
                         [](const auto& named) { return nameOf(named.param); });

}  // namespace
}  // namespace tandivo::chat::test
