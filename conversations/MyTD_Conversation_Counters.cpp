#include "conversations/MyTD_Conversation_Counters.h"

namespace tandivo {

const MyTD_RecordDescriptor<MyTD_Conversation_Counters>& MyTD_Conversation_Counters::descriptor() {
    using R = MyTD_Conversation_Counters;
    static const MyTD_RecordDescriptor<R> described("MyTD_Conversation_Counters", MyTD_RecordKind::Field, {
        record::counter("counter_messages", &R::counter_messages),
        record::timestamp("timestamp_update", &R::timestamp_update, kStampedOnCreationAndUpdate),
    });
    return described;
}

}  // namespace tandivo
