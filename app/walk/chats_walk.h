#pragma once
// The screens walk's chats part: four members on phones of their own, each with the application's tab bar
// on the chats tab. Tess creates the group "Team" with a picture, inviting Ugo, Vera and Walt; Ugo's open
// tab shows the invitation, Ugo and Walt accept, Tess writes and Ugo's row counts it; then Tess's settings
// of the group as its administrator, the group editor, and Walt's settings as a member. Made on the
// walk's World before its steps run; each step names the phone it runs on and shows.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/walk/screens_walk_area.h"

namespace platform {
class World;
}  // namespace platform

namespace tandivo::app {

class ChatsWalk : public ScreensWalkArea {
public:
    explicit ChatsWalk(platform::World& world);
    ~ChatsWalk() override;
    ChatsWalk(const ChatsWalk&) = delete;
    ChatsWalk& operator=(const ChatsWalk&) = delete;

    // The members registered, started and shown their chats tabs; answers "" or the problem.
    std::string start() override;
    std::vector<ScreensWalkStep> steps() override;

private:
    struct Member;

    std::string addMember(Member& member, const std::string& firstname, const std::string& lastname);
    // The member's screen on top of the chats tab's stack.
    template <class Screen>
    std::shared_ptr<Screen> top(Member& member);
    // The member answers the first invitation of the chats tab; answers "" or the problem.
    std::string answerFirstInvitation(Member& member, bool accept);
    std::string openSettings(Member& member);
    // Ugo's counter of his one conversation set to count (none: counted again from what his phone holds),
    // and his list shown again.
    std::string showUgosUnread(std::optional<int64_t> count);

    platform::World& world_;
    std::unique_ptr<Member> tess_;
    std::unique_ptr<Member> ugo_;
    std::unique_ptr<Member> vera_;
    std::unique_ptr<Member> walt_;
};

}  // namespace tandivo::app
