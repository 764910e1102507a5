/*
 * Converts the event date of a post and describes its content fields, with the attachments nested
 * as a part.
 */
#include "posts/MyTD_Post_Main.h"

namespace tandivo {

int64_t MyTD_Post_Main::eventDate_AsDate() const { return MyTD_Utils::getDateFromTimestamp(event_date); }

const MyTD_RecordDescriptor<MyTD_Post_Main>& MyTD_Post_Main::descriptor() {
    using R = MyTD_Post_Main;
    // event_date is declared as a plain number, not a timestamp, so it carries no stamping tag as
    // timestamp_update does.
    static const MyTD_RecordDescriptor<R> described("MyTD_Post_Main", MyTD_RecordKind::Field, {
        record::text("title", &R::title),
        record::text("message", &R::message),
        record::number("event_date", &R::event_date),
        record::timestamp("timestamp_update", &R::timestamp_update, kStampedOnCreationAndUpdate),
        record::part("medias", &R::medias),
    });
    return described;
}

}  // namespace tandivo
