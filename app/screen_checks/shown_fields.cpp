/*
 * Gathers strings out of nested JSON records by the name of the field holding them, into one flat
 * array. The field sets are built on first call and handed out by reference after that.
 */
#include "app/screen_checks/shown_fields.h"

#include <nlohmann/json.hpp>

namespace tandivo::screen_checks {
namespace {

void collect(const nlohmann::json& value, const std::set<std::string>& fields, bool shown, nlohmann::json& found) {
    if (value.is_string()) {
        if (shown) found.push_back(value);
        return;
    }
    // An object's keys decide afresh, whatever the object itself lay under, while an array passes
    // its own standing on. With "text" listed, {"text": ["a", "b"]} gives both strings, but
    // {"text": {"status": "SENT"}} gives none.
    if (value.is_object()) {
        for (const auto& [key, child] : value.items()) collect(child, fields, fields.count(key) > 0, found);
    } else if (value.is_array()) {
        for (const auto& child : value) collect(child, fields, shown, found);
    }
}

}  // namespace

const std::set<std::string>& applicationShownFields() {
    static const std::set<std::string> fields = {
        "firstname", "lastname",    "nickname", "email",           "city",        "affiliation",   "name",
        "title",     "description", "message",  "text",            "caption",     "last_message_text",
        "file_size", "file_url",    "image_url", "thumbnail_url",  "sender_fullname", "recipient_fullname"};
    return fields;
}

const std::set<std::string>& chatShownFields() {
    static const std::set<std::string> fields = {"firstname", "lastname", "fullname", "email", "name", "text",
                                                 "sender_fullname", "recipient_fullname", "imageurl"};
    return fields;
}

const std::set<std::string>& chatMessageInfoShownFields() {
    static const std::set<std::string> fields = [] {
        // A copy, so the codes added here stay out of chatShownFields.
        std::set<std::string> made = chatShownFields();
        made.insert({"type", "subtype", "language", "channel_type", "sender", "recipient"});
        return made;
    }();
    return fields;
}

nlohmann::json shownFields(const nlohmann::json& records, const std::set<std::string>& fields) {
    nlohmann::json found = nlohmann::json::array();
    // Starts as not shown: a string under no key at all is left out.
    collect(records, fields, false, found);
    return found;
}

}  // namespace tandivo::screen_checks
