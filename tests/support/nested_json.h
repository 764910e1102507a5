#pragma once
// JSON text nested far deeper than the system writes, as a crafted kept file or message holds it, and the
// forms of record that carry it with a good check, for the tests of the readers' depth bound. Built as
// text: the JSON library copies and writes such a value by recursion, which is what the bound prevents.
#include <string>
#include <string_view>

#include "platform/foundation/checked_records.h"

namespace tandivo::test {

// value inside depth arrays (100,000 take some 200 KB).
inline std::string nestedArrays(int depth, std::string_view value = "1") {
    return std::string(depth, '[') + std::string(value) + std::string(depth, ']');
}

// value inside depth objects, each the member "a" of the next.
inline std::string nestedObjects(int depth, std::string_view value = "1") {
    std::string text;
    text.reserve(static_cast<size_t>(depth) * 6 + value.size());
    for (int i = 0; i < depth; ++i) text += "{\"a\":";
    return text.append(value).append(static_cast<size_t>(depth), '}');
}

// A checked record's line (without its line break) for an object's JSON text, as checkedRecordLine makes
// one of the object.
inline std::string checkedLineOf(std::string object) {
    const std::string check = platform::recordChecksum(object);
    object.pop_back();
    return object + ",\"check\":\"" + check + "\"}";
}

// A journal's line for a record's text, its line break included.
inline std::string journalLineOf(const std::string& record) { return platform::recordChecksum(record) + " " + record + "\n"; }

}  // namespace tandivo::test
