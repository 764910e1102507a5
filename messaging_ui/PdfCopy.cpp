/*
 * Saves PDF bytes in two steps that share one result, so a failure in either reaches the same log
 * line and the caller.
 */
#include "messaging_ui/PdfCopy.h"

#include "platform/foundation/files.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"

namespace tandivo {

platform::Result<std::filesystem::path> writeNewPdfCopy(const std::string& stem, const platform::Bytes& bytes) {
    const auto folder = platform::Device::current().documentsFolder();
    // Starts without a path and with only the folder's error, if any.
    platform::Result<std::filesystem::path> copy{std::nullopt, platform::ensureFolder(folder)};
    if (copy.ok()) copy = platform::writeNewFile(folder, stem, ".pdf", bytes);
    if (!copy.ok()) platform::systemLog("Pdf was not successfully saved.");
    return copy;
}

}  // namespace tandivo
