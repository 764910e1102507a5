#pragma once
// The holder of a document attachment: its address, its file type ("PDF", "PPT", "XLS" or "OTHER") and
// its bytes. Only a "PDF" is shown (through MyTD_Pdf); any document's bytes can be previewed as a PDF's
// first page. Made and dropped by its caller; show from the main queue, previews from any thread with a
// Device current.
#include <optional>
#include <string>

#include "platform/foundation/bytes.h"
#include "platform/media/image.h"

namespace platform::ui {
class ViewController;
}

namespace tandivo {

class MyTD_Document {
public:
    explicit MyTD_Document(std::string type) : fileType(std::move(type)) {}

    void setFromData(platform::Bytes bytes) { data = std::move(bytes); }
    void setFromUrl(std::string address) { url = std::move(address); }
    const std::optional<platform::Bytes>& getData() const { return data; }

    // The first page of the bytes read as a PDF, whatever the file type, drawn into a white 400 × 600
    // picture; none without bytes or when they are no PDF. The bytes pass through "temp_<now in ms>.pdf"
    // in the documents folder, removed at once.
    std::optional<platform::media::Image> getThumbnail() const;
    // A "PDF": a new MyTD_Pdf with the bytes, shown on the presenter with the current time in ms as its id
    // and no completion. Any other type shows nothing.
    void showDocument(platform::ui::ViewController& presenter) const;
    // The last path component of url.
    std::string getFileName() const { return extractFile(url); }
    static std::string extractFile(const std::string& address);

    std::string url;
    std::string fileType;
    std::optional<platform::Bytes> data;
};

}  // namespace tandivo
