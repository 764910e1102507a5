#pragma once
// A post's attachments (posts/<pid>/main/medias), keyed in a dictionary by each attachment's own mediaId.
// The list order is the order of insertion, and the screens show the first attachment as the post's
// preview. A plain value collection (MyTD_RecordCollection) without a lock: one thread works on it at a
// time, and it is handed to another thread as a copy.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/MyTD_RecordCollection.h"
#include "posts/MyTD_Post_Main_Media.h"

namespace tandivo {

struct MyTD_Post_Main_Medias
    : MyTD_RecordCollection<MyTD_Post_Main_Medias, MyTD_Post_Main_Media, &MyTD_Post_Main_Media::mediaId> {
    using Collection =
        MyTD_RecordCollection<MyTD_Post_Main_Medias, MyTD_Post_Main_Media, &MyTD_Post_Main_Media::mediaId>;
    static constexpr std::string_view kRecordName = "MyTD_Post_Main_Medias";
    // The local store's form gives each attachment its place in the list under this key, since a
    // dictionary keeps its keys sorted, not in insertion order.
    static constexpr const char* kListPositionKey = "list_position";

    // The collection's forms, with the order kept through the local store: in DATA_FOR_DATABASE each
    // attachment also carries its place, and a dictionary whose attachments all carry one is put back in
    // that order. The cloud's forms carry none, so its key order stands.
    void setFromDictionary(const nlohmann::json& dictionary);
    nlohmann::json getDictionary(std::string_view mode) const;
    nlohmann::json getDictionary(const MyTD_RecordOutput& output) const;
    void setFromJson(std::string_view json);
    std::string getJson(std::string_view mode) const;

    // The first attachment of that id (exact text), or nullptr; valid until the list changes.
    MyTD_Post_Main_Media* getByMediaId(std::string_view mediaId);
    const MyTD_Post_Main_Media* getByMediaId(std::string_view mediaId) const;
    // A known id takes all ten fields of the given attachment and keeps its place; a new one is appended.
    // Answers the attachment in the list.
    MyTD_Post_Main_Media& insertUpdateMedia(const MyTD_Post_Main_Media& media);
    // The largest sequence; 0 for an empty list.
    int64_t getMaxSequence() const;

    bool operator==(const MyTD_Post_Main_Medias&) const = default;
};

}  // namespace tandivo
