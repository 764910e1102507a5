#include "platform/foundation/checked_records.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/foundation/bounded_json.h"

namespace platform {
namespace {

constexpr size_t kDigits = 16;
constexpr std::string_view kCheckField = ",\"check\":\"";
constexpr std::string_view kCheckEnd = "\"}";
constexpr std::string_view kListEnd = kCheckedListEnd.substr(0, kCheckedListEnd.size() - 1);  // the line without its break

std::string jsonText(const nlohmann::json& json) { return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// A record or head as an older version wrote it, without a check. One that holds a check member all the
// same is a newer one whose check took damage: its members are proved by nothing, and it is refused.
nlohmann::json olderRecordOf(const std::string& text) {
    auto parsed = parseBoundedJson(text);
    if (parsed.is_object() && parsed.contains("check")) return nlohmann::json(nlohmann::json::value_t::discarded);
    return parsed;
}

// The head's members from its line without the list's opening: its object's members, then its check (a
// head an older version wrote has none). Discarded when the check does not match.
nlohmann::json headOf(std::string_view start) {
    const std::string_view checkName = kCheckField.substr(1);
    const size_t at = start.rfind(checkName);
    const std::string_view check = at == std::string_view::npos ? std::string_view() : start.substr(at + checkName.size());
    if (check.size() != kDigits + 1 || check.back() != '"' || check.find_first_not_of("0123456789abcdef") != kDigits) {
        return olderRecordOf(std::string(start) + "}");
    }
    // The object's text: its members without the check, as it was written before the check joined them.
    std::string text(start.substr(0, at));
    if (text.back() == ',') text.pop_back();
    text += '}';
    if (recordChecksum(text) != check.substr(0, kDigits)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return parseBoundedJson(text);
}

}  // namespace

std::string recordChecksum(std::string_view text) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    char out[kDigits + 1];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

std::string checkedRecordLine(const nlohmann::json& record) {
    std::string text = jsonText(record);
    const std::string check = recordChecksum(text);
    text.pop_back();
    return text.append(kCheckField).append(check).append(kCheckEnd);
}

nlohmann::json checkedRecordOf(std::string_view line) {
    const size_t at = line.rfind(kCheckField);
    const std::string_view check = at == std::string_view::npos ? std::string_view() : line.substr(at + kCheckField.size());
    if (check.size() != kDigits + kCheckEnd.size() || check.substr(kDigits) != kCheckEnd ||
        check.substr(0, kDigits).find_first_not_of("0123456789abcdef") != std::string_view::npos) {
        return olderRecordOf(std::string(line));
    }
    std::string text(line.substr(0, at));
    text += '}';
    if (check.substr(0, kDigits) != recordChecksum(text)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return parseBoundedJson(text);
}

std::string checkedListText(const nlohmann::json& head, std::string_view list, size_t count,
                            const std::function<nlohmann::json(size_t)>& record) {
    std::string text = jsonText(head);
    const std::string check = recordChecksum(text);
    text.pop_back();
    if (text.size() > 1) text += ',';
    text.append(kCheckField.substr(1)).append(check).append("\",\"").append(list).append("\":[\n");
    for (size_t i = 0; i < count; ++i) {
        text += checkedRecordLine(record(i));
        text += i + 1 < count ? ",\n" : "\n";
    }
    return text.append(kCheckedListEnd);
}

bool checkedListOutgrown(size_t stale, size_t live) {
    // Past half: a list written anew costs its live records, after at least half as many changes, so each
    // change pays for two of them at the most, and the list holds half again what stands. The 64 spare a
    // small list, whose stale records cost little, from being written whole at nearly every change.
    constexpr size_t kSlack = 64;
    return stale > live / 2 + kSlack;
}

std::string checkedListAddition(const std::vector<nlohmann::json>& records, bool first) {
    std::string text;
    for (const auto& record : records) {
        if (!first) text += ",\n";
        first = false;
        text += checkedRecordLine(record);
        text += '\n';
    }
    return text.append(kCheckedListEnd);
}

CheckedListRead readCheckedList(std::string_view text, std::string_view list,
                                const std::function<bool(const nlohmann::json& head)>& head,
                                const std::function<bool(const nlohmann::json& record)>& record) {
    const std::string headEnd = "\"" + std::string(list) + "\":[";
    CheckedListRead read;
    bool headSeen = false, endSeen = false;
    // Written whole, a list ends with a line break: without it, the disk tore the write, even where every
    // record survived.
    const bool ended = !text.empty() && text.back() == '\n';
    while (!text.empty()) {
        const size_t newline = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(std::min(newline + 1, text.size()));
        if (!line.empty() && line.back() == ',') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line == kListEnd) {
            endSeen = true;
            continue;
        }
        if (line.front() == '{' && line.size() >= headEnd.size() && line.substr(line.size() - headEnd.size()) == headEnd) {
            std::string_view start = line.substr(0, line.size() - headEnd.size());
            if (start.back() == ',') start.remove_suffix(1);
            const auto members = headOf(start);
            if (members.is_object() && head(members)) {
                headSeen = true;
            } else {
                ++read.unreadable;
            }
            continue;
        }
        const auto parsed = checkedRecordOf(line);
        if (!parsed.is_object() || !record(parsed)) ++read.unreadable;
    }
    read.whole = headSeen && endSeen && ended;
    return read;
}

}  // namespace platform
