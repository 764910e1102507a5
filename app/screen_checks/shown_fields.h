#pragma once
// The data a screens walk's screens are given to show, as the word check takes it (known_words.h): the
// texts of the fields screens show of the stored records (names, titles, texts, addresses), never the codes
// stored beside them (a message's status "SENT", a conversation's type "PRIVATE_GROUP", a message type
// "TEXT"), which are no words a member may read. Any thread; a value.
#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tandivo::screen_checks {

// The texts held under one of fields, at any depth of records, as an array.
nlohmann::json shownFields(const nlohmann::json& records, const std::set<std::string>& fields);

// The fields the application's screens show of its records: members' names and places, conversation names,
// titles, descriptions and texts of messages and posts, captions, file sizes and addresses.
const std::set<std::string>& applicationShownFields();
// The fields the chat engine's screens show of its records: names, texts and addresses.
const std::set<std::string>& chatShownFields();
// The fields the chat engine's message information screen shows of the one message it was given: besides
// the names and text, its type, language, channel and the members' ids, codes as they are stored.
const std::set<std::string>& chatMessageInfoShownFields();

}  // namespace tandivo::screen_checks
