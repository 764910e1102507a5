#pragma once
// The viewers' copies of PDF bytes: each a new file of the current Device's documents folder, never one
// that already exists (a suffix is added when two copies share a name). Any thread with a Device current.
#include <filesystem>
#include <string>

#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"

namespace tandivo {

// "<stem>.pdf" (or "<stem>-1.pdf" and so on) with the bytes; on failure logs "Pdf was not successfully
// saved." and answers the error.
platform::Result<std::filesystem::path> writeNewPdfCopy(const std::string& stem, const platform::Bytes& bytes);

}  // namespace tandivo
