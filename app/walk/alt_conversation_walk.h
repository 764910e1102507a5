#pragma once
// The screens walk's second member and their one-to-one conversation with the demo member: Bruno
// Bianchi registered on a phone of his own, the conversation's info written into the cloud as its
// creation writes it, stored and followed on both phones, and Bruno's side of the chat (his texts, his
// reading). Lives for the walk; main queue of the walk's phone, the other phone driven from there.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/walk/screens_walk_area.h"

namespace tandivo {
class MyConversationViewController;
}

namespace platform {
class Device;
class World;
}  // namespace platform

namespace tandivo::app {

class AltConversationWalk {
public:
    static constexpr const char* kConversationId = "walk-alt-chat";

    explicit AltConversationWalk(platform::World& world) : world_(world) {}
    ~AltConversationWalk();
    AltConversationWalk(const AltConversationWalk&) = delete;
    AltConversationWalk& operator=(const AltConversationWalk&) = delete;

    // Registers Bruno, shares the conversation with the demo member (logged in on the current phone) and
    // lets Bruno write a few texts; answers "" or the problem.
    std::string prepare();
    // Bruno sends a text.
    void otherSends(const std::string& text);
    // Bruno reads every message of the conversation stored on his phone.
    void otherReadsAll();

    // From the screen (read when each step runs) on the walk's stack: Bruno's profile from the header, the
    // settings, the video button's connection alert (no session yet), then the attach sheet; the last step
    // closes what they opened.
    static std::vector<ScreensWalkStep> actionSteps(std::function<std::shared_ptr<MyConversationViewController>()> screen);

private:
    void onOther(const std::function<void()>& work);

    platform::World& world_;
    std::shared_ptr<platform::Device> other_;
};

}  // namespace tandivo::app
