#pragma once
// The screens walk's post page: an author and a reader, each on a phone of their own in the walk's World.
// In its first step the author publishes, as the editor does, a post with its discussion and three
// attachments in storage (a picture, a PDF, a video) and a post with no title; the reader opens the first
// from the news page, makes it a favourite (and meets the refusal offline), opens its picture and its
// discussion, comes back to the feed, then opens the post without title; the author sees the edit button
// on the same page. Made on the walk's World before its steps run; each step names the phone it runs on.
#include <memory>
#include <string>
#include <vector>

#include "app/walk/screens_walk_area.h"

namespace platform {
class World;
}

namespace tandivo::app {

class PostPageWalk : public ScreensWalkArea {
public:
    explicit PostPageWalk(platform::World& world);
    ~PostPageWalk() override;
    PostPageWalk(const PostPageWalk&) = delete;
    PostPageWalk& operator=(const PostPageWalk&) = delete;

    // The members registered and started, each phone's news page shown; answers "" or the problem.
    std::string start() override;
    std::vector<ScreensWalkStep> steps() override;

private:
    struct Member;

    std::string addMember(Member& member, const std::string& phoneName, const std::string& firstname);
    // The author's post in the members' section with the attachments' files uploaded first; answers ""
    // or the problem, and the post's id in postId.
    std::string publish(const std::string& title, const std::string& message, bool withFiles, std::string& postId);
    // Both posts, by the author, a World second apart; the reader's feed reloaded.
    std::string publishPosts();
    // The reader's page of the post, pushed from the news page's row below the post's header.
    std::string openFromFeed(const std::string& postId);

    platform::World& world_;
    std::unique_ptr<Member> author_;
    std::unique_ptr<Member> reader_;
    std::string postId_;
    std::string untitledId_;
    std::string discussionId_;
};

}  // namespace tandivo::app
