#pragma once
// The holder of a PDF to read: its bytes, its address or the name of a resource file of the application
// ("name.ext"). Showing it makes a new copy in the documents folder and presents the PDF reader screen
// for it. Made and dropped by its caller; show from the main queue.
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"

namespace platform::ui {
class ViewController;
}

namespace tandivo {

class MyTD_Pdf {
public:
    // Called once: no error when the reader screen has been presented, else why nothing was shown.
    using Completion = std::function<void(const std::optional<platform::Error>& error)>;
    // The most an address may deliver.
    static constexpr int64_t kMaxDownloadBytes = 100 * 1024 * 1024;

    void setFromData(platform::Bytes bytes) { data = std::move(bytes); }
    void setFromUrl(std::string address) { url = std::move(address); }
    void setFromResource(std::string name) { resourceName = std::move(name); }
    // When set, bytes that do not open as a PDF fail like an unreadable source instead of presenting the
    // reader's placeholder.
    void setOnlyReadable(bool only) { onlyReadable = only; }
    const std::optional<platform::Bytes>& getData() const { return data; }

    // The source, first match wins: a resource name, an address (read through the data layer's
    // downloader, on the main queue's time, never blocking it), the bytes. The completion (may be empty)
    // gets the generic error when there is no source, the source cannot be read, the presenter is gone,
    // the copy cannot be written or (only readable) the bytes are no PDF; nothing is presented then. The
    // id is not used.
    void showPdf(platform::ui::ViewController& presenter, const std::string& id, Completion completion) const;
    // Writes the bytes to a new "<now in ms>.pdf" in the documents folder and presents MyPdfReaderViewController
    // for it, animated, from the presenter itself.
    static void showPdfFromData(const platform::Bytes& bytes, platform::ui::ViewController& presenter,
                                const std::string& id, Completion completion);

    std::optional<platform::Bytes> data;
    std::string url;
    std::string resourceName;
    bool onlyReadable = false;
};

}  // namespace tandivo
