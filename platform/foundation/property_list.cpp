/*
 * Turns an XML property list into a JSON value and answers typed lookups on its top-level keys.
 * PropertyList::parse hands the text to a Parser, a recursive descent over one cursor, pos_, that
 * moves past what has been read. There document() unwraps <plist>, element() picks a conversion by
 * tag name, and dict() and array() call element() again for what they hold. The first error
 * travels back up and ends the parse, so no partly read list comes out.
 */
#include "platform/foundation/property_list.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include <unicode/utf8.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/files.h"

namespace platform {
namespace {

// Deeper nesting than any configuration needs; keeps a hostile file from exhausting the stack.
constexpr int kMaxDepth = 64;

Error malformed(const std::string& why) {
    return Error{kPropertyListErrorDomain, static_cast<int64_t>(PropertyListError::Malformed),
                 "Malformed property list: " + why};
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Text content with XML's five named entities and numeric character references resolved.
std::optional<std::string> decodeText(std::string_view raw) {
    // One pass, and decoded output is not scanned again: "&amp;lt;" becomes the text "&lt;", not
    // "<".
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        const size_t end = raw.find(';', i);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view name = raw.substr(i + 1, end - i - 1);
        if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            // For "&#x41;" the name is "#x41": hex is true, digits is "41", cp becomes 65 and "A"
            // is appended.
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            uint32_t cp = 0;
            auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
            // ptr must reach the end, or "12z" would pass as 12; a number too large for 32 bits
            // shows in ec. Zero, surrogates and values past 0x10FFFF are not characters XML text
            // may hold, and U8_APPEND_UNSAFE checks none of this itself.
            if (ec != std::errc() || ptr != digits.data() + digits.size() || digits.empty() || cp == 0 ||
                cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                return std::nullopt;
            }
            char encoded[U8_MAX_LENGTH];
            int32_t length = 0;
            U8_APPEND_UNSAFE(encoded, length, static_cast<UChar32>(cp));
            out.append(encoded, static_cast<size_t>(length));
        } else {
            return std::nullopt;
        }
        i = end;
    }
    return out;
}

class Parser {
public:
    // Keeps a view, so the characters must outlive the parser. One parser reads one document,
    // since pos_ is not set back.
    explicit Parser(std::string_view text) : text_(text) {}

    // The value may stand inside <plist> or be the root element itself. <plist> holds exactly one
    // value: at a second one closeTag("plist") finds an opening tag and fails.
    Result<nlohmann::json> document() {
        skipMisc();
        Tag tag;
        if (auto error = openTag(tag)) return Result<nlohmann::json>::failure(*error);
        nlohmann::json value;
        if (tag.name == "plist") {
            if (tag.selfClosing) return fail("<plist/> holds no value");
            skipMisc();
            Tag inner;
            if (auto error = openTag(inner)) return Result<nlohmann::json>::failure(*error);
            if (auto error = element(inner, value, 1)) return Result<nlohmann::json>::failure(*error);
            skipMisc();
            if (auto error = closeTag("plist")) return Result<nlohmann::json>::failure(*error);
        } else if (auto error = element(tag, value, 1)) {
            return Result<nlohmann::json>::failure(*error);
        }
        skipMisc();
        if (pos_ != text_.size()) return fail("text after the end of the document");
        return Result<nlohmann::json>::success(std::move(value));
    }

private:
    struct Tag {
        std::string name;
        bool selfClosing = false;
    };

    static Result<nlohmann::json> fail(const std::string& why) { return Result<nlohmann::json>::failure(malformed(why)); }

    // pos_ never passes text_.size(), which substr() needs in order not to throw; at the very end
    // it gives an empty view, which matches no prefix used here.
    bool startsWith(std::string_view prefix) const { return text_.substr(pos_, prefix.size()) == prefix; }

    // Blanks, comments, the XML declaration and the document type between elements.
    void skipMisc() {
        for (;;) {
            while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
            // "<!--" must be tried before "<!", or a comment would end at the first '>' inside it.
            std::string_view close;
            if (startsWith("<!--")) close = "-->";
            else if (startsWith("<?")) close = "?>";
            else if (startsWith("<!")) close = ">";
            else return;
            const size_t end = text_.find(close, pos_ + 2);
            pos_ = end == std::string_view::npos ? text_.size() : end + close.size();
        }
    }

    // Reads an opening tag and leaves pos_ just past its '>'. Attributes are dropped: <plist
    // version="1.0"> gives the name "plist".
    OptionalError openTag(Tag& tag) {
        if (pos_ >= text_.size() || text_[pos_] != '<' || startsWith("</")) return malformed("expected an element");
        const size_t end = text_.find('>', pos_);
        if (end == std::string_view::npos) return malformed("unterminated tag");
        std::string_view inside = text_.substr(pos_ + 1, end - pos_ - 1);
        tag.selfClosing = !inside.empty() && inside.back() == '/';
        if (tag.selfClosing) inside.remove_suffix(1);
        size_t nameEnd = 0;
        while (nameEnd < inside.size() && !isSpace(inside[nameEnd])) ++nameEnd;
        tag.name = std::string(inside.substr(0, nameEnd));
        if (tag.name.empty()) return malformed("element without a name");
        pos_ = end + 1;
        return std::nullopt;
    }

    OptionalError closeTag(std::string_view name) {
        const std::string expected = "</" + std::string(name);
        if (!startsWith(expected)) return malformed("expected </" + std::string(name) + ">");
        size_t at = pos_ + expected.size();
        while (at < text_.size() && isSpace(text_[at])) ++at;
        // Blanks may stand before the '>'. Anything else means a longer name: "</dictionary>"
        // starts with "</dict" but is refused here at the 'i'.
        if (at >= text_.size() || text_[at] != '>') return malformed("unterminated </" + std::string(name) + ">");
        pos_ = at + 1;
        return std::nullopt;
    }

    // The text up to the closing tag of name (no child elements), entities resolved.
    OptionalError textContent(const Tag& tag, std::string& out) {
        if (tag.selfClosing) {
            out.clear();
            return std::nullopt;
        }
        // The text ends at the first '<' of any kind, and closeTag() then demands the right
        // closing tag there, so a child element or a comment inside the text is an error.
        const size_t end = text_.find('<', pos_);
        if (end == std::string_view::npos) return malformed("unterminated <" + tag.name + ">");
        auto decoded = decodeText(text_.substr(pos_, end - pos_));
        if (!decoded) return malformed("bad character reference in <" + tag.name + ">");
        out = std::move(*decoded);
        pos_ = end;
        return closeTag(tag.name);
    }

    // Called with pos_ just past the opening tag; success leaves it past the whole element. depth
    // is 1 at the outermost value, so 64 levels are read and the 65th is refused before it
    // recurses.
    OptionalError element(const Tag& tag, nlohmann::json& value, int depth) {
        if (depth > kMaxDepth) return malformed("nested too deeply");
        if (tag.name == "dict") return dict(tag, value, depth);
        if (tag.name == "array") return array(tag, value, depth);
        if (tag.name == "true" || tag.name == "false") {
            value = tag.name == "true";
            // <true></true> is taken as well as <true/>, but with nothing between the tags, not
            // even a blank.
            return tag.selfClosing ? std::nullopt : closeTag(tag.name);
        }
        std::string text;
        if (tag.name == "string") {
            if (auto error = textContent(tag, text)) return error;
            value = std::move(text);
            return std::nullopt;
        }
        if (tag.name == "integer") {
            if (auto error = textContent(tag, text)) return error;
            std::string_view digits = trimmed(text);
            // std::from_chars takes a leading '-' but no '+', so " +42 " is cut to "42" first.
            // Numbers outside int64_t fail through ec.
            if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
            int64_t number = 0;
            auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
            if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) {
                return malformed("not an integer: \"" + text + "\"");
            }
            value = number;
            return std::nullopt;
        }
        if (tag.name == "real") {
            if (auto error = textContent(tag, text)) return error;
            // strtod() needs a terminating zero, which a view does not promise, hence the copy. It
            // does not clear errno on success, so errno is zeroed before the call; "1e999" then
            // shows as ERANGE.
            const std::string digits(trimmed(text));
            char* end = nullptr;
            errno = 0;
            const double number = std::strtod(digits.c_str(), &end);
            if (digits.empty() || end != digits.c_str() + digits.size() || errno == ERANGE) {
                return malformed("not a real: \"" + text + "\"");
            }
            value = number;
            return std::nullopt;
        }
        return malformed("unsupported element <" + tag.name + ">");
    }

    OptionalError dict(const Tag& tag, nlohmann::json& value, int depth) {
        value = nlohmann::json::object();
        if (tag.selfClosing) return std::nullopt;
        for (;;) {
            skipMisc();
            // Any closing tag ends the loop, and closeTag() checks that it is the right one:
            // "</array>" here is an error.
            if (startsWith("</")) return closeTag("dict");
            Tag keyTag;
            if (auto error = openTag(keyTag)) return error;
            if (keyTag.name != "key") return malformed("expected <key> in <dict>, found <" + keyTag.name + ">");
            std::string key;
            if (auto error = textContent(keyTag, key)) return error;
            skipMisc();
            Tag valueTag;
            // A key followed directly by "</dict>" fails here, and the message names the key in
            // place of openTag()'s general one.
            if (auto error = openTag(valueTag)) return malformed("key \"" + key + "\" has no value");
            nlohmann::json item;
            if (auto error = element(valueTag, item, depth + 1)) return error;
            // A repeated key overwrites: the last value in the text wins.
            value[key] = std::move(item);
        }
    }

    OptionalError array(const Tag& tag, nlohmann::json& value, int depth) {
        value = nlohmann::json::array();
        if (tag.selfClosing) return std::nullopt;
        for (;;) {
            skipMisc();
            if (startsWith("</")) return closeTag("array");
            Tag itemTag;
            if (auto error = openTag(itemTag)) return error;
            nlohmann::json item;
            if (auto error = element(itemTag, item, depth + 1)) return error;
            value.push_back(std::move(item));
        }
    }

    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

// The parser takes any supported element as the root; the dictionary is demanded here, since the
// lookups use values_ as an object.
Result<PropertyList> PropertyList::parse(std::string_view text) {
    auto parsed = Parser(text).document();
    if (!parsed.ok()) return Result<PropertyList>::failure(*parsed.error);
    if (!parsed.value->is_object()) return Result<PropertyList>::failure(malformed("the top-level value is not a <dict>"));
    return Result<PropertyList>::success(PropertyList(std::move(*parsed.value)));
}

// Whatever keeps readFile() from giving contents answers NotFound; a file that was read but does
// not parse answers Malformed from parse().
Result<PropertyList> PropertyList::read(const std::filesystem::path& path) {
    auto contents = readFile(path);
    if (!contents) {
        return Result<PropertyList>::failure(Error{kPropertyListErrorDomain,
                                                   static_cast<int64_t>(PropertyListError::NotFound),
                                                   "No property list at " + path.string()});
    }
    return parse(textOf(*contents));
}

std::optional<std::string> PropertyList::string(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<bool> PropertyList::boolean(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (it->is_boolean()) return it->get<bool>();
    // The parser stores integers as int64_t, so get() loses nothing. A real does not count:
    // <real>1</real> answers nothing here or in integer().
    if (it->is_number_integer()) return it->get<int64_t>() != 0;
    return std::nullopt;
}

std::optional<int64_t> PropertyList::integer(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    return std::nullopt;
}

}  // namespace platform
