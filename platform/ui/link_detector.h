#pragma once
// Finds the addresses a text view makes tappable: http://, https://, mailto: and tel: only (any case),
// each starting a word and running to the next space, without the punctuation that ends a sentence.
// Other schemes ("javascript:", "file:", ...) are never links. Pure functions, any thread.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/text_range.h"

namespace platform::ui {

struct DetectedLink {
    TextRange range;      // UTF-16
    std::string address;  // as written
    bool operator==(const DetectedLink&) const = default;
};

class LinkDetector {
public:
    static std::vector<DetectedLink> detect(std::u16string_view text);
    // Whether the whole of address is one address of the four kinds above.
    static bool isOpenable(std::string_view address);
};

}  // namespace platform::ui
