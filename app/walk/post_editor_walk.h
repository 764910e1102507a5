#pragma once
// The screens walk's post editor: a member of her own (Edie, on the phone "edie") fills a new post on
// the editor pushed over a plain stack: the empty editor, the event layout with its date, three pictures
// picked and captioned through the media picker, the save uploading them one at a time, the post
// published, and the question before leaving unsaved changes. Made on the walk's World before its steps
// run; Edie registers in the first step, so the walk's earlier steps never see her. Each step runs on
// Edie's phone.
#include <memory>
#include <string>
#include <vector>

#include "app/walk/screens_walk_area.h"
#include "platform/media/image.h"

namespace platform {
class Device;
class World;
}  // namespace platform

namespace tandivo {
class MyPostModifierViewController;
}

namespace tandivo::app {

class PostEditorWalk : public ScreensWalkArea {
public:
    explicit PostEditorWalk(platform::World& world);
    ~PostEditorWalk() override;
    PostEditorWalk(const PostEditorWalk&) = delete;
    PostEditorWalk& operator=(const PostEditorWalk&) = delete;

    std::vector<ScreensWalkStep> steps() override;

private:
    struct Screens;

    // On Edie's main queue: Edie registered, started and shown a plain stack; answers "" or the problem.
    std::string startMember();
    // Pushes a new editor over the stack's root.
    void openEditor();
    // Selects the editor's row of field, row, as a tap does; answers "" or the problem.
    std::string tapField(int field, int row = 0);
    // On the one-choice picker on top: ticks row and saves.
    std::string choose(int row);
    // On the text editor on top: replaces the text and saves.
    std::string write(const std::string& text);
    // Adds a picture of that colour with caption through the media picker.
    std::string addPicture(const std::string& caption, int width, int height, platform::media::Rgba colour);

    platform::World& world_;
    std::shared_ptr<platform::Device> phone_;
    std::unique_ptr<Screens> screens_;
};

}  // namespace tandivo::app
