#pragma once
// Records of a kept file that each carry a check of their own text, so that a byte the disk changed costs
// that record only, even where the file still reads as JSON. A record is one line: a JSON object (with at
// least one member) whose last member is "check", the checksum of the object's text without it. A list of
// them is one JSON document as well: a head line `{<the head's members>,"check":"<its check>","<list>":[`
// (the head's object checked as a record is), the records one a line, each but the last followed by a comma,
// and a last line `]}`; each line is read alone, so damage costs only the lines it touches. The check
// detects torn or damaged text, not deliberate change. Stateless; any thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {

// 16 hex digits of text's checksum.
std::string recordChecksum(std::string_view text);

// record (an object with at least one member) as one line ending with its check, with no line break.
// Invalid UTF-8 in its texts is replaced rather than refused.
std::string checkedRecordLine(const nlohmann::json& record);

// The record a line holds; a discarded value (is_discarded) when its check does not match or it is no JSON.
// A line that does not end with a check is one an older version wrote (or one whose check is what the disk
// changed, the record before it still as written): read as it is.
nlohmann::json checkedRecordOf(std::string_view line);

// A list of count records, record(i) giving each, after head's members (an object).
std::string checkedListText(const nlohmann::json& head, std::string_view list, size_t count,
                            const std::function<nlohmann::json(size_t)>& record);

// A list's last line as checkedListText ends it.
inline constexpr std::string_view kCheckedListEnd = "]}\n";

// What an owner writes over a list's last line (kCheckedListEnd) to add records at the list's end without
// writing it anew (first: the list holds no record yet). The list stays one document readCheckedList reads,
// and every byte before its last line stays as it was (a comma that follows a record stands on a line of its
// own), so that a write torn anywhere costs no record written before it, only the list's end, which tells it.
std::string checkedListAddition(const std::vector<nlohmann::json>& records, bool first);

// Whether a list an owner adds to, holding stale records (replaced or ended since) besides the live ones, is
// worth writing anew with the live ones alone: once the stale ones pass half as many as the live, and 64.
bool checkedListOutgrown(size_t stale, size_t live);

// What reading a list found besides its records.
struct CheckedListRead {
    size_t unreadable = 0;  // lines that are not records its owner could use, head lines included
    bool whole = true;      // its head line and last line were there
    bool damaged() const { return !whole || unreadable > 0; }
};

// Reads the lines of text as checkedListText writes them: head gets the head's members (the list and the
// check left out) when its check matches (a head an older version wrote, without one, as it is), record each
// record whose check matches, in order; each answers whether its owner could use it.
CheckedListRead readCheckedList(std::string_view text, std::string_view list,
                                const std::function<bool(const nlohmann::json& head)>& head,
                                const std::function<bool(const nlohmann::json& record)>& record);

}  // namespace platform
