#include "posts/MyTD_Post_Main_Medias.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tandivo {

void MyTD_Post_Main_Medias::setFromDictionary(const nlohmann::json& dictionary) {
    Collection::setFromDictionary(dictionary);
    if (!dictionary.is_object()) return;
    // The collection took one attachment per mapping value, in this same key order.
    std::vector<int64_t> positions;
    for (const auto& entry : dictionary.items()) {
        if (!entry.value().is_object()) continue;
        const auto position = entry.value().find(kListPositionKey);
        if (position == entry.value().end() || !position->is_number_integer()) return;
        positions.push_back(position->get<int64_t>());
    }
    std::vector<size_t> order(elements.size());
    for (size_t index = 0; index < order.size(); ++index) order[index] = index;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return positions[a] < positions[b]; });
    std::vector<MyTD_Post_Main_Media> placed;
    placed.reserve(order.size());
    for (const size_t index : order) placed.push_back(std::move(elements[index]));
    elements = std::move(placed);
}

nlohmann::json MyTD_Post_Main_Medias::getDictionary(std::string_view mode) const {
    return getDictionary(MyTD_RecordOutput{recordModeFromText(mode)});
}

nlohmann::json MyTD_Post_Main_Medias::getDictionary(const MyTD_RecordOutput& output) const {
    nlohmann::json dictionary = Collection::getDictionary(output);
    if (output.mode != MyTD_RecordMode::Database) return dictionary;
    // For equal ids the later attachment wins its key, and so its place.
    for (size_t index = 0; index < elements.size(); ++index) {
        dictionary[elements[index].mediaId][kListPositionKey] = static_cast<int64_t>(index);
    }
    return dictionary;
}

void MyTD_Post_Main_Medias::setFromJson(std::string_view json) { setFromDictionary(MyTD_RecordJson::parse(json)); }

std::string MyTD_Post_Main_Medias::getJson(std::string_view mode) const {
    return MyTD_RecordJson::dump(getDictionary(mode));
}

MyTD_Post_Main_Media* MyTD_Post_Main_Medias::getByMediaId(std::string_view mediaId) { return getById(mediaId); }

const MyTD_Post_Main_Media* MyTD_Post_Main_Medias::getByMediaId(std::string_view mediaId) const {
    return getById(mediaId);
}

MyTD_Post_Main_Media& MyTD_Post_Main_Medias::insertUpdateMedia(const MyTD_Post_Main_Media& media) {
    return insertUpdate(media);
}

int64_t MyTD_Post_Main_Medias::getMaxSequence() const { return getMaxOf(&MyTD_Post_Main_Media::sequence); }

}  // namespace tandivo
