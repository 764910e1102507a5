#pragma once
// A recording stand-in for the system picker of photos and movies: it keeps how it was set up, and the
// test plays the user (userPicks, userCancels), which the delegate hears. The camera source needs a Device
// with a camera: without one its presentation is refused. Main queue only.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/image_picker_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class ImagePickerController : public ViewController {
public:
    enum class SourceType { PhotoLibrary, Camera, SavedPhotosAlbum };
    enum class VideoQuality { High, Medium, Low };

    ImagePickerController();

    SourceType sourceType() const { return sourceType_; }
    void setSourceType(SourceType type) { sourceType_ = type; }
    const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
    void setMediaTypes(std::vector<std::string> types) { mediaTypes_ = std::move(types); }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
    VideoQuality videoQuality() const { return videoQuality_; }
    void setVideoQuality(VideoQuality quality) { videoQuality_ = quality; }
    void setDelegate(std::weak_ptr<ImagePickerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Whether this Device offers the source (the camera only when it has one).
    static bool isSourceTypeAvailable(SourceType type);
    std::string presentationProblem(ViewController& presenter) override;

    // The user's side, played by tests.
    void userPicks(const PickedMedia& picked);
    void userCancels();

protected:
    void loadView() override;

private:
    SourceType sourceType_ = SourceType::PhotoLibrary;
    std::vector<std::string> mediaTypes_{PickedMedia::kImageType};
    bool allowsEditing_ = false;
    VideoQuality videoQuality_ = VideoQuality::Medium;
    std::weak_ptr<ImagePickerDelegate> delegate_;
};

}  // namespace platform::ui
