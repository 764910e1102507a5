#pragma once
// The PDF document viewer's record of one document: its file, the opened pages (shared by every copy of
// the record) and the screen that asked for it, which the viewer only keeps for whoever wants to know.
// A plain value; main queue.
#include <filesystem>
#include <memory>

#include "platform/foundation/error.h"
#include "platform/media/pdf_document.h"

namespace platform::ui {

class ViewController;

struct PdfViewerDocument {
    std::filesystem::path file;
    std::shared_ptr<const media::PdfDocument> pages;
    std::weak_ptr<ViewController> originController;

    // The record of the file opened with no password; a missing file, no PDF or a password-protected one
    // answers the error.
    static Result<PdfViewerDocument> open(std::filesystem::path file);
};

}  // namespace platform::ui
