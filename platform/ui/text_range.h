#pragma once
// A range of text in UTF-16 code units, as text inputs and their delegates speak of edits.
#include <cstddef>

namespace platform::ui {

struct TextRange {
    size_t location = 0;
    size_t length = 0;
    size_t end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

}  // namespace platform::ui
