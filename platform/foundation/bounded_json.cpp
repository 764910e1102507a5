#include "platform/foundation/bounded_json.h"

#include <nlohmann/json.hpp>

namespace platform {
namespace {

// Whether the arrays and objects of text open at most maxDepth deep. Exact for JSON (a bracket inside a
// text is no nesting); text that is not JSON the parser refuses anyway.
bool nestedWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inText = false;
    bool escaped = false;
    for (const char c : text) {
        if (inText) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

nlohmann::json parseBoundedJson(std::string_view text, int maxDepth) {
    if (!nestedWithin(text, maxDepth)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, false);
}

nlohmann::json parseBoundedJson(const Bytes& bytes, int maxDepth) {
    return parseBoundedJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), maxDepth);
}

}  // namespace platform
