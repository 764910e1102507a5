#pragma once
// The description of one record type, from which every record operation is derived: for each dictionary
// key the member it fills, with its merge rule, the modes in which a timestamp goes out as the server-
// timestamp placeholder, whether reset keeps it, whether copy takes it and whether the log may show it.
// Each record type builds one in its static descriptor(); immutable afterwards, so any thread may read it.
//
//     record::identifier("constantId", &MyTD_Constant_Details::constantId),
//     record::timestamp("timestamp_update", &MyTD_Constant_Details::timestamp_update, kStampedOnCreationAndUpdate),
//     record::part("details", &MyTD_Constant::details),
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/MyTD_RecordMode.h"
#include "core/MyTD_Utils.h"

namespace tandivo {

// A field record resets itself before it takes a dictionary; a holder passes each present part on and
// keeps the parts the dictionary does not name.
enum class MyTD_RecordKind { Field, Holder };

// One described member. Made by the builders in namespace record and refined with the modifiers below.
template <class R>
struct MyTD_RecordMember {
    enum class Role { Field, Part, Local };

    std::string key;  // the dictionary key; empty for local-only members
    Role role = Role::Field;
    MyTD_RecordModes placeholderIn;
    bool isSecret = false;
    bool isCopied = true;
    bool isKeptOnReset = false;
    bool isOnlyInDatabase = false;
    // target.member = source.member (reset from the defaults, copy from another record)
    std::function<void(R& target, const R& source)> assign;
    // Merges a dictionary value into the member (fields, parts)
    std::function<void(R& record, const nlohmann::json& value)> take;
    // The member's dictionary value; nothing when it has none (fields, parts)
    std::function<std::optional<nlohmann::json>(const R& record, const MyTD_RecordOutput& output)> value;

    // Never shown by printOnLog (push tokens, pass values): a text that holds something reads "<secret>".
    MyTD_RecordMember secret() && { isSecret = true; return std::move(*this); }
    // Left alone by copy (a copy takes only the fields its record names).
    MyTD_RecordMember notCopied() && { isCopied = false; return std::move(*this); }
    // Left alone by reset, so setFromDictionary keeps it when the dictionary lacks its key.
    MyTD_RecordMember keptOnReset() && { isKeptOnReset = true; return std::move(*this); }
    // Written only in DATA_FOR_DATABASE (parts that stay on the device).
    MyTD_RecordMember onlyInDatabase() && { isOnlyInDatabase = true; return std::move(*this); }
};

template <class R>
class MyTD_RecordDescriptor {
public:
    using Member = MyTD_RecordMember<R>;

    // name: the class name, which starts every log label of the record.
    MyTD_RecordDescriptor(std::string name, MyTD_RecordKind kind, std::vector<Member> members)
        : name_(std::move(name)), kind_(kind), members_(std::move(members)) {}

    // Also logs "<name>:setFromDictionary:<n>" for the position of each key it visits.
    MyTD_RecordDescriptor tracingKeyPositions() && {
        traceKeyPositions_ = true;
        return std::move(*this);
    }

    const std::string& name() const { return name_; }

    void reset(R& record) const {
        static const R defaults{};
        for (const Member& member : members_) {
            if (!member.isKeptOnReset) member.assign(record, defaults);
        }
    }

    void fill(R& record, const nlohmann::json& dictionary) const {
        MyTD_Utils::logCurrentMethod(name_ + ":setFromDictionary");
        if (kind_ == MyTD_RecordKind::Field) reset(record);
        if (!dictionary.is_object()) return;
        int position = 0;
        for (auto entry = dictionary.begin(); entry != dictionary.end(); ++entry, ++position) {
            if (traceKeyPositions_) {
                MyTD_Utils::logCurrentMethod(name_ + ":setFromDictionary:" + std::to_string(position));
            }
            const Member* member = find(entry.key());
            if (member != nullptr && member->take) member->take(record, entry.value());
        }
    }

    nlohmann::json write(const R& record, const MyTD_RecordOutput& output) const {
        MyTD_Utils::logCurrentMethod(name_ + ":getDictionary");
        nlohmann::json dictionary = nlohmann::json::object();
        for (const Member& member : members_) {
            if (!member.value) continue;
            if (member.isOnlyInDatabase && output.mode != MyTD_RecordMode::Database) continue;
            if (member.placeholderIn.contains(output.mode)) {
                dictionary[member.key] = serverTimestampPlaceholder();
                continue;
            }
            std::optional<nlohmann::json> value = member.value(record, output);
            if (!value) continue;
            if (member.isSecret && output.maskSecrets && !isEmptyText(*value)) value = "<secret>";
            dictionary[member.key] = std::move(*value);
        }
        return dictionary;
    }

    void copy(R& record, const R& other) const {
        for (const Member& member : members_) {
            if (member.role == Member::Role::Field && member.isCopied) member.assign(record, other);
        }
    }

    // Merges one field by its own rule; false when the key names no field.
    bool setField(R& record, std::string_view key, const nlohmann::json& value) const {
        const Member* member = find(key);
        if (member == nullptr || member->role != Member::Role::Field) return false;
        member->take(record, value);
        return true;
    }

private:
    static bool isEmptyText(const nlohmann::json& value) {
        return value.is_string() && value.get_ref<const std::string&>().empty();
    }

    const Member* find(std::string_view key) const {
        for (const Member& member : members_) {
            if (!member.key.empty() && member.key == key) return &member;
        }
        return nullptr;
    }

    std::string name_;
    MyTD_RecordKind kind_;
    std::vector<Member> members_;
    bool traceKeyPositions_ = false;
};

// The member builders. Each rule names the merge helper of MyTD_Utils that setFromDictionary applies.
namespace record {
namespace detail {

template <class R, class T>
MyTD_RecordMember<R> field(std::string key, T R::*member,
                           std::function<T(const nlohmann::json&, const T&)> merge) {
    MyTD_RecordMember<R> described;
    described.key = std::move(key);
    described.assign = [member](R& target, const R& source) { target.*member = source.*member; };
    described.take = [member, merge = std::move(merge)](R& record, const nlohmann::json& value) {
        record.*member = merge(value, record.*member);
    };
    described.value = [member](const R& record, const MyTD_RecordOutput&) -> std::optional<nlohmann::json> {
        if constexpr (requires { (record.*member).has_value(); }) {
            if (!(record.*member).has_value()) return std::nullopt;
            return nlohmann::json(*(record.*member));
        } else {
            return nlohmann::json(record.*member);
        }
    };
    return described;
}

}  // namespace detail

// A free text or enumeration: any text is taken, "" and "null" included (setCorrectValue_String).
template <class R>
MyTD_RecordMember<R> text(std::string key, std::string R::*member) {
    return detail::field<R, std::string>(std::move(key), member, [](const nlohmann::json& value, const std::string& old) {
        return MyTD_Utils::setCorrectValue_String(value, old);
    });
}

// An identifier: "", "null" in any case and a missing value keep the current text
// (setCorrectValue_String_NotEmpty). The optional form has no value until one is taken, and is then
// written; it is meant to be combined with keptOnReset().
template <class R>
MyTD_RecordMember<R> identifier(std::string key, std::string R::*member) {
    return detail::field<R, std::string>(std::move(key), member, [](const nlohmann::json& value, const std::string& old) {
        return MyTD_Utils::setCorrectValue_String_NotEmpty(value, old);
    });
}
template <class R>
MyTD_RecordMember<R> identifier(std::string key, std::optional<std::string> R::*member) {
    return detail::field<R, std::optional<std::string>>(
        std::move(key), member, [](const nlohmann::json& value, const std::optional<std::string>& old) {
            return MyTD_Utils::setCorrectValue_String_NotEmpty(value, old);
        });
}

// A number where 0 is a value like any other: sizes, sequence numbers, some dates (setCorrectValue_Number).
template <class R, class Number>
    requires std::same_as<Number, int64_t> || std::same_as<Number, double>
MyTD_RecordMember<R> number(std::string key, Number R::*member) {
    return detail::field<R, Number>(std::move(key), member, [](const nlohmann::json& value, const Number& old) {
        return MyTD_Utils::setCorrectValue_Number(value, old);
    });
}

// A count. 0 is a real count, so a counter that drops to 0 in the cloud drops to 0 here too, also
// through setSingleCounter (setCorrectValue_Number).
template <class R>
MyTD_RecordMember<R> counter(std::string key, int64_t R::*member) {
    return number(std::move(key), member);
}

// Milliseconds since 1970, where 0 means "not known" and never replaces a time (setCorrectValue_Number_Not0);
// written as the server-timestamp placeholder in the modes of placeholderIn.
template <class R>
MyTD_RecordMember<R> timestamp(std::string key, int64_t R::*member, MyTD_RecordModes placeholderIn = {}) {
    MyTD_RecordMember<R> described =
        detail::field<R, int64_t>(std::move(key), member, [](const nlohmann::json& value, const int64_t& old) {
            return MyTD_Utils::setCorrectValue_Number_Not0(value, old);
        });
    described.placeholderIn = placeholderIn;
    return described;
}

// A nested record or collection under its own key. A present mapping goes to the part's own
// setFromDictionary; any other value counts as absent and leaves the part as it is.
template <class R, class Part>
MyTD_RecordMember<R> part(std::string key, Part R::*member) {
    MyTD_RecordMember<R> described;
    described.key = std::move(key);
    described.role = MyTD_RecordMember<R>::Role::Part;
    described.assign = [member](R& target, const R& source) { target.*member = source.*member; };
    described.take = [member](R& record, const nlohmann::json& value) {
        if (value.is_object()) (record.*member).setFromDictionary(value);
    };
    described.value = [member](const R& record, const MyTD_RecordOutput& output) -> std::optional<nlohmann::json> {
        return (record.*member).getDictionary(output);
    };
    return described;
}

// A part that may be absent (a holder assembled from what is stored): an absent part is left out of the
// dictionary, and a present mapping makes it (from its reset values) before it takes the mapping.
template <class R, class Part>
MyTD_RecordMember<R> part(std::string key, std::optional<Part> R::*member) {
    MyTD_RecordMember<R> described;
    described.key = std::move(key);
    described.role = MyTD_RecordMember<R>::Role::Part;
    described.assign = [member](R& target, const R& source) { target.*member = source.*member; };
    described.take = [member](R& record, const nlohmann::json& value) {
        if (!value.is_object()) return;
        if (!(record.*member)) (record.*member).emplace();
        (record.*member)->setFromDictionary(value);
    };
    described.value = [member](const R& record, const MyTD_RecordOutput& output) -> std::optional<nlohmann::json> {
        if (!(record.*member)) return std::nullopt;
        return (record.*member)->getDictionary(output);
    };
    return described;
}

// A member kept only on the device (a message's local status): reset gives its default, nothing else
// touches it.
template <class R, class T>
MyTD_RecordMember<R> local(T R::*member) {
    MyTD_RecordMember<R> described;
    described.role = MyTD_RecordMember<R>::Role::Local;
    described.assign = [member](R& target, const R& source) { target.*member = source.*member; };
    return described;
}

}  // namespace record
}  // namespace tandivo
