/*
 * Turns an invitation's creation stamp into a date and a row label, and tells the record code
 * which members take part in dictionaries.
 */
#include "conversations/MyTD_Invitation.h"

#include "core/MyTD_Utils.h"

namespace tandivo {

// Zero is the stamp's default, so details that were never stamped give no date and an empty label.
std::optional<int64_t> MyTD_Invitation::timestamp_creation_asDate() const {
    if (details.timestamp_creation <= 0) return std::nullopt;
    return MyTD_Utils::getDateFromTimestamp(details.timestamp_creation);
}

std::string MyTD_Invitation::timestamp_creation_asString() const {
    const auto date = timestamp_creation_asDate();
    return date ? MyTD_Utils::timeFromNowToString(*date) : "";
}

const MyTD_RecordDescriptor<MyTD_Invitation>& MyTD_Invitation::descriptor() {
    using R = MyTD_Invitation;
    static const MyTD_RecordDescriptor<R> described("MyTD_Invitation", MyTD_RecordKind::Holder, {
        record::part("details", &R::details),
        record::local(&R::status),
    });
    return described;
}

}  // namespace tandivo
