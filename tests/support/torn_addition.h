#pragma once
// The files an addition to a checked list leaves where the disk tears its write, for the tests that a torn
// addition costs no record written before it.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/foundation/checked_records.h"

namespace tandivo::test {

struct TornAddition {
    std::string text;  // the file as the tear left it
    bool whole;        // torn before the addition's first byte or after its last: the file as written
    bool addedWhole;   // the added record's line written whole, its check with it
};

// The addition of one record that took a list's file from before to after (written over before's last line),
// torn after each of its bytes, the first tear before it wrote any: the bytes of the old end it had not reached
// yet are still there. None when before does not end as a list does.
inline std::vector<TornAddition> additionTornAtEveryByte(const std::string& before, const std::string& after) {
    std::vector<TornAddition> tears;
    if (!before.ends_with(platform::kCheckedListEnd)) return tears;
    for (size_t at = before.size() - platform::kCheckedListEnd.size(); at <= after.size(); ++at) {
        std::string text = after.substr(0, at) + (at < before.size() ? before.substr(at) : "");
        const bool whole = text == before || text == after;
        // All but the line break after the record and the list's last line, "]}\n".
        tears.push_back({std::move(text), whole, at >= after.size() - 4});
    }
    return tears;
}

}  // namespace tandivo::test
