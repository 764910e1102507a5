#pragma once
// The medium the media picker builds: the MyTD_Media record handed to the caller, and whether its file or
// caption changed on the picker. The picker screen owns one and calls it from the main queue only.
#include <cstdint>
#include <optional>
#include <string>

#include "core/MyTD_Media.h"
#include "platform/foundation/bytes.h"
#include "platform/media/image.h"

namespace platform::ui {
struct PickedDocument;
}

namespace tandivo {

class MyTD_Video;

class MediaPickerSelection {
public:
    // The longer side of a picture's or video's thumbnail, in pixels.
    static constexpr int kThumbnailLongSide = 400;
    // Whole documents are held in memory, so a larger one is refused before it is read.
    static constexpr int64_t kDefaultMaxDocumentBytes = 100 * 1024 * 1024;

    struct Size {
        double width = 0;
        double height = 0;
        bool operator==(const Size&) const = default;
    };

    // record is the picker's own copy; modify says it edits an existing attachment.
    MediaPickerSelection(MyTD_Media record, bool modify, int64_t maxDocumentBytes = kDefaultMaxDocumentBytes);

    // The thumbnail size for a picture of width × height points: 400 on the longer side, the other side
    // from the ratio in single precision (3000 × 2000 gives 400 × 266.67, drawn as 267 pixels).
    static Size thumbnailSize(double width, double height);

    // Each save replaces the file and thumbnail of the record and marks the data changed; false (and the
    // record untouched) when no thumbnail could be made.
    bool saveImage(const platform::media::Image& image);
    // A movie without a readable poster frame gets a drawn placeholder, so the record always has a
    // thumbnail to send with it.
    bool saveVideo(const MyTD_Video& video);
    bool saveDocument(platform::Bytes bytes, const std::string& type, const std::string& fileName);

    // The document picker's answer: the toolkit's copy is read, its original name is only the caption of a
    // PDF. A PDF, JPEG, PNG or BMP file; an image is stored as PNG. False (record untouched) for any
    // other kind, an unreadable file, one over the size cap, a picture that does not decode or a PDF
    // whose first page cannot be drawn.
    bool pickDocument(const platform::ui::PickedDocument& document);

    // The caption editor's answer: none changes nothing; a different text replaces the caption.
    void setCaption(const std::optional<std::string>& caption);

    bool hasData() const { return record_.data.has_value(); }
    bool hasChanges() const { return dataChanged_ || captionChanged_; }
    // Whether leaving now would lose something: in modify mode a change, otherwise a chosen medium.
    bool isSomethingToSave() const { return modify_ ? hasChanges() : hasData(); }
    bool isToModify() const { return modify_; }
    const MyTD_Media& media() const { return record_; }

private:
    bool storeThumbnailed(const platform::media::Image& source, const std::string& type, platform::Bytes data);
    void store(const std::string& type, platform::Bytes data, platform::Bytes thumbnail);

    MyTD_Media record_;
    bool modify_ = false;
    int64_t maxDocumentBytes_ = kDefaultMaxDocumentBytes;
    bool dataChanged_ = false;
    bool captionChanged_ = false;
};

}  // namespace tandivo
