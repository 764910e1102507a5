/*
 * Previews a document by way of a short-lived PDF copy on disk and hands documents of type "PDF"
 * to MyTD_Pdf for showing.
 */
#include "messaging_ui/MyTD_Document.h"

#include <filesystem>

#include "core/MyTD_Utils.h"
#include "messaging_ui/MyTD_Pdf.h"
#include "messaging_ui/PdfCopy.h"

namespace tandivo {

std::optional<platform::media::Image> MyTD_Document::getThumbnail() const {
    if (!data) return std::nullopt;
    auto copy = writeNewPdfCopy("temp_" + MyTD_Utils::getCurrentTimestampString(), *data);
    if (!copy.ok()) return std::nullopt;
    auto thumbnail = MyTD_Utils::getPdfThumbnail(*copy.value);
    // Removed before the thumbnail's result is looked at, so a failed preview leaves no copy
    // behind either.
    MyTD_Utils::removeFile(*copy.value);
    return std::move(thumbnail.value);
}

void MyTD_Document::showDocument(platform::ui::ViewController& presenter) const {
    if (fileType != "PDF") return;
    MyTD_Pdf pdf;
    // Without bytes the holder stays without a source, and showPdf then logs a failure and
    // presents nothing.
    if (data) pdf.setFromData(*data);
    pdf.showPdf(presenter, MyTD_Utils::getCurrentTimestampString(), nullptr);
}

std::string MyTD_Document::extractFile(const std::string& address) {
    // For example, "files/report.pdf" gives "report.pdf", and an address ending in a slash gives
    // an empty name.
    return std::filesystem::path(address).filename().string();
}

}  // namespace tandivo
