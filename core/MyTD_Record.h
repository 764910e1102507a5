#pragma once
// The operations every field and holder record keeps, derived from the record's descriptor: reset, fill
// from a dictionary or JSON text, write a dictionary or JSON text in a serialisation mode, copy, print.
// A record is a plain copyable value: `struct MyTD_Constant : MyTD_Record<MyTD_Constant> { ... }` with a
// static descriptor(). No lock: one thread fills a record, then hands it (or a copy) on.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/MyTD_RecordDescriptor.h"
#include "core/MyTD_RecordJson.h"
#include "core/MyTD_RecordMode.h"
#include "platform/foundation/log.h"

namespace tandivo {

template <class Self>
class MyTD_Record {
public:
    // Every member to its default: texts "", numbers 0, parts new and empty, unless the record's own
    // member initialisers say otherwise. A default-constructed record is already reset.
    void reset() { Self::descriptor().reset(self()); }

    // Field records reset, then take each known key by its merge rule; holders pass each present part on
    // and keep the others. Unknown keys are ignored; anything but a mapping fills from nothing.
    void setFromDictionary(const nlohmann::json& dictionary) { Self::descriptor().fill(self(), dictionary); }

    // The record's keys and values for the mode (a mode text: DATA_FOR_DATABASE, DATA_FOR_SERVER_...).
    nlohmann::json getDictionary(std::string_view mode) const {
        return getDictionary(MyTD_RecordOutput{recordModeFromText(mode)});
    }
    nlohmann::json getDictionary(const MyTD_RecordOutput& output) const {
        return Self::descriptor().write(self(), output);
    }

    // setFromDictionary of the parsed text; a text that does not parse fills from nothing.
    void setFromJson(std::string_view json) { setFromDictionary(MyTD_RecordJson::parse(json)); }
    // getDictionary of the mode as compact JSON; "" when it cannot be written.
    std::string getJson(std::string_view mode) const { return MyTD_RecordJson::dump(getDictionary(mode)); }

    // Takes the fields the record's copy names from other, value by value, without merge rules.
    void copy(const Self& other) { Self::descriptor().copy(self(), other); }

    // "<class name>: <DATA_FOR_DATABASE JSON>" in the system log, secret fields masked.
    void printOnLog() const {
        const MyTD_RecordOutput output{MyTD_RecordMode::Database, /*maskSecrets=*/true};
        platform::systemLog(Self::descriptor().name() + ": " + MyTD_RecordJson::dump(getDictionary(output)));
    }

    // Counter records: merges the one counter or timestamp named by key by that field's own rule (a
    // counter takes 0, a timestamp does not). Any other key changes nothing and answers false.
    bool setSingleCounter(std::string_view key, const nlohmann::json& value) {
        return Self::descriptor().setField(self(), key, value);
    }

    bool operator==(const MyTD_Record&) const = default;

private:
    Self& self() { return static_cast<Self&>(*this); }
    const Self& self() const { return static_cast<const Self&>(*this); }
};

}  // namespace tandivo
