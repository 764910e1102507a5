/*
 * Opens a file into a record holding its path and shared pages, or answers only the error;
 * originController is left empty for the caller to set.
 */
#include "platform/ui/pdf_viewer_document.h"

namespace platform::ui {

Result<PdfViewerDocument> PdfViewerDocument::open(std::filesystem::path file) {
    auto opened = media::PdfDocument::open(file);
    if (!opened.ok()) return {std::nullopt, opened.error};
    PdfViewerDocument document;
    document.file = std::move(file);
    document.pages = std::make_shared<const media::PdfDocument>(std::move(*opened.value));
    return {std::move(document), std::nullopt};
}

}  // namespace platform::ui
