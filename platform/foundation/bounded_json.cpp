#include "platform/foundation/bounded_json.h"

#include <string>

#include <nlohmann/json.hpp>

namespace platform {
namespace {

// Hands visit each bracket and comma of text that stands outside its texts (a bracket inside a text is a
// letter, whatever escapes it), with its place, until visit answers false. Exact for JSON; text that is not
// JSON the parser refuses anyway.
template <class Visit>
void walkStructure(std::string_view text, Visit visit) {
    bool inText = false;
    bool escaped = false;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (inText) {
            const bool ends = !escaped && c == '"';
            escaped = !escaped && c == '\\';
            inText = !ends;
        } else if (c == '"') {
            inText = true;
        } else if (c == '[' || c == '{' || c == ']' || c == '}' || c == ',') {
            if (!visit(at, c)) return;
        }
    }
}

// Whether the arrays and objects of text open at most maxDepth deep.
bool nestedWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool within = true;
    walkStructure(text, [&](size_t, char c) {
        if (c == '[' || c == '{') within = ++depth <= maxDepth;
        else if (c == ']' || c == '}') --depth;
        return within;
    });
    return within;
}

}  // namespace

nlohmann::json parseBoundedJson(std::string_view text, int maxDepth) {
    if (!nestedWithin(text, maxDepth)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, false);
}

nlohmann::json parseBoundedJson(const Bytes& bytes, int maxDepth) {
    return parseBoundedJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), maxDepth);
}

nlohmann::json parseTornJson(std::string_view text, int depth) {
    std::string open;         // the brackets open where the walk stands
    size_t cut = std::string_view::npos;
    std::string openAtCut;    // and where it last found a comma at depth
    walkStructure(text, [&](size_t at, char c) {
        if (c == '[' || c == '{') open += c;
        if ((c == ']' || c == '}') && !open.empty()) open.pop_back();
        if (c == ',' && open.size() == static_cast<size_t>(depth)) {
            cut = at;
            openAtCut = open;
        }
        return open.size() <= static_cast<size_t>(kMaxJsonDepth);
    });
    if (cut == std::string_view::npos) return nlohmann::json(nlohmann::json::value_t::discarded);
    std::string whole(text.substr(0, cut));
    for (auto bracket = openAtCut.rbegin(); bracket != openAtCut.rend(); ++bracket) whole += *bracket == '[' ? ']' : '}';
    return parseBoundedJson(whole);
}

}  // namespace platform
