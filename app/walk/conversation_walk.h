#pragma once
// The screens walk's conversation part: two members, each on a phone of their own in the walk's World,
// who chat on the conversation screen (a sent text and its ticks, the chats badge, the incoming row, the
// growing bar, offline), a private group with a third member and a notice, and a history that lives in
// the cloud only, paged back; then media opened, picked and sent, and members' profiles opened from the
// screen (conversation_walk_media.cpp). Made on the walk's World before its steps run; each step names
// the phone it runs on and shows.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/walk/screens_walk_area.h"

namespace platform {
class Device;
class World;
}  // namespace platform
namespace platform::ui {
class NavigationController;
}

namespace tandivo {
class MyAppTabBarController;
class MyConversationChatViewController;
}  // namespace tandivo

namespace tandivo::app {

class ConversationWalk : public ScreensWalkArea {
public:
    explicit ConversationWalk(platform::World& world);
    ~ConversationWalk() override;
    ConversationWalk(const ConversationWalk&) = delete;
    ConversationWalk& operator=(const ConversationWalk&) = delete;

    // The members registered, started and sharing their conversations; answers "" or the problem.
    std::string start() override;
    std::vector<ScreensWalkStep> steps() override;

private:
    // Long enough for the screens' short timers: the end of a merge and the overlay's fade.
    static constexpr int64_t kSettleMs = 500;

    struct Member {
        std::shared_ptr<platform::Device> phone;
        std::string uid;
        std::shared_ptr<platform::ui::NavigationController> stack;
        std::shared_ptr<MyAppTabBarController> tabBar;
        std::shared_ptr<MyConversationChatViewController> screen;
    };

    // Opening a received picture, the sender's sheet and the profiles, then the media picker, what it
    // sends and the media list.
    std::vector<ScreensWalkStep> mediaSteps();
    std::vector<ScreensWalkStep> memberSteps();
    std::vector<ScreensWalkStep> pickerSteps();

    // Registers, logs in and starts a member on a new phone.
    std::string addMember(const std::string& phoneName, const std::string& firstname, const std::string& lastname);
    // The conversation in the cloud and on each member's phone, followed there.
    void share(const std::string& conversationId, const std::string& type, const std::vector<Member*>& members,
               bool followed = true);
    // A text sent by member through the messages manager; answers "" or the problem.
    std::string sendText(Member& member, const std::string& conversationId, const std::string& text);
    void openConversation(Member& member, const std::string& conversationId);

    platform::World& world_;
    std::unique_ptr<Member> ana_;
    std::unique_ptr<Member> bob_;
    std::unique_ptr<Member> cleo_;
};

}  // namespace tandivo::app
