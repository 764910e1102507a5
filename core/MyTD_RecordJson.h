#pragma once
// JSON text of the records: how getJson writes a dictionary and how setFromJson reads one back. Stateless;
// any thread.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tandivo {

class MyTD_RecordJson {
public:
    MyTD_RecordJson() = delete;

    // The parsed text, or null when it is not JSON: a record then fills from nothing (a field record ends
    // reset, a holder unchanged, a collection empty). No error is reported.
    static nlohmann::json parse(std::string_view text);
    // Compact UTF-8 JSON. A text that is not UTF-8 is written with U+FFFD for each invalid sequence, and
    // the line "Error: <reason>" goes to the system log.
    static std::string dump(const nlohmann::json& dictionary);
};

}  // namespace tandivo
