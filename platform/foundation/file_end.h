#pragma once
// Adding to a kept file's end in place, for an owner whose file ends with a line it writes over: what it
// costs is by what is added, not by what the file holds. Stateless; any thread.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/foundation/error.h"

namespace platform {

// Writes replacement over the last end.size() bytes of path, which holds size bytes ending with end, and
// syncs it to disk: what an owner that adds to a file's end in place writes, at a cost by what it adds, not
// by what the file holds. Answers false, writing nothing, when the file is not as its owner left it
// (missing, another size or end, a link, or a file with a second name): the owner then writes it whole. A
// failed write puts end back and cuts what went past it; where it cannot, the file's size or end is no
// longer what its owner left, and the next call answers false.
Result<bool> replaceFileEnd(const std::filesystem::path& path, uint64_t size, std::string_view end, std::string_view replacement);

}  // namespace platform
