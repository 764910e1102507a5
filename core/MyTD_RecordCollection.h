#pragma once
// The operations of a collection record: an ordered list of element records which a dictionary keys by
// each element's own identifier field. `struct MyTD_Message_Recipients
// : MyTD_RecordCollection<MyTD_Message_Recipients, MyTD_Message_Recipient, &MyTD_Message_Recipient::userId>`
// with a static kRecordName. A plain copyable value without a lock: one thread works on a collection at a
// time, and a collection handed to another thread is handed over as a copy.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/MyTD_RecordJson.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTD_Utils.h"
#include "platform/foundation/log.h"

namespace tandivo {

template <class Self, class Element, std::string Element::*Id>
class MyTD_RecordCollection {
public:
    // In insertion order.
    std::vector<Element> elements;

    // Empties the list, then appends one element per mapping value, in the dictionary's key order. The key
    // itself is not kept: an element's identifier is its own id field inside the value ("null" gives "").
    // Values that are not mappings are no elements and are skipped.
    void setFromDictionary(const nlohmann::json& dictionary) {
        elements.clear();
        if (!dictionary.is_object()) return;
        for (const auto& entry : dictionary.items()) {
            if (!entry.value().is_object()) continue;
            Element element;
            element.setFromDictionary(entry.value());
            elements.push_back(std::move(element));
        }
    }

    // Each element's dictionary under its identifier (for equal identifiers the later element wins). In
    // the server modes an element without identifier is left out, with a log line, so that one bad element
    // cannot make a whole multi-path update fail.
    nlohmann::json getDictionary(std::string_view mode) const {
        return getDictionary(MyTD_RecordOutput{recordModeFromText(mode)});
    }
    nlohmann::json getDictionary(const MyTD_RecordOutput& output) const {
        const std::string label = std::string(Self::kRecordName) + ":getDictionary";
        MyTD_Utils::logCurrentMethod(label);
        nlohmann::json dictionary = nlohmann::json::object();
        for (const Element& element : elements) {
            const std::string& id = element.*Id;
            if (id.empty() && isServerMode(output.mode)) {
                platform::systemLog(label + " left out an element without identifier");
                continue;
            }
            dictionary[id] = element.getDictionary(output);
        }
        return dictionary;
    }

    void setFromJson(std::string_view json) { setFromDictionary(MyTD_RecordJson::parse(json)); }
    std::string getJson(std::string_view mode) const { return MyTD_RecordJson::dump(getDictionary(mode)); }

    // The first element whose identifier equals id exactly, or nullptr. Valid until the list changes.
    Element* getById(std::string_view id) { return find(elements, id); }
    const Element* getById(std::string_view id) const { return find(elements, id); }

    // An element with the same identifier takes the new values through its copy and keeps its place;
    // otherwise the element is appended. Answers the element in the list.
    Element& insertUpdate(const Element& element) {
        if (Element* found = getById(element.*Id)) {
            found->copy(element);
            return *found;
        }
        elements.push_back(element);
        return elements.back();
    }

    // The largest value of a time field over the elements (the first of equal maxima); 0 when empty.
    int64_t getMaxOf(int64_t Element::*field) const {
        int64_t best = 0;
        for (const Element& element : elements) {
            if (element.*field > best) best = element.*field;
        }
        return best;
    }

    // The elements whose time field holds exactly time, in list order.
    std::vector<Element> getAllAt(int64_t Element::*field, int64_t time) const {
        std::vector<Element> found;
        for (const Element& element : elements) {
            if (element.*field == time) found.push_back(element);
        }
        return found;
    }

    bool operator==(const MyTD_RecordCollection&) const = default;

private:
    template <class List>
    static auto find(List& list, std::string_view id) -> decltype(&list.front()) {
        for (auto& element : list) {
            if (element.*Id == id) return &element;
        }
        return nullptr;
    }
};

}  // namespace tandivo
