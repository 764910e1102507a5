#pragma once
// The screens walk's conversation part: two members, each on a phone of their own in the walk's World,
// who chat on the conversation screen (a sent text and its ticks, the chats badge, the incoming row, the
// growing bar, offline), a private group with a third member and a notice, and a history that lives in
// the cloud only, paged back. Made on the walk's World before its steps run; each step names the phone
// it runs on and shows.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens_walk.h"

namespace platform {
class Device;
class World;
}  // namespace platform

namespace tandivo::app {

class ConversationWalk {
public:
    explicit ConversationWalk(platform::World& world);
    ~ConversationWalk();
    ConversationWalk(const ConversationWalk&) = delete;
    ConversationWalk& operator=(const ConversationWalk&) = delete;

    // The members registered, started and sharing their conversations; answers "" or the problem.
    std::string start();
    std::vector<ScreensWalkStep> steps();

private:
    struct Member;
    struct Screens;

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
