#include "posts/MyTD_Section_Details.h"

namespace tandivo {

const MyTD_RecordDescriptor<MyTD_Section_Details>& MyTD_Section_Details::descriptor() {
    using R = MyTD_Section_Details;
    static const MyTD_RecordDescriptor<R> described("MyTD_Section_Details", MyTD_RecordKind::Field, {
        record::identifier("sectionId", &R::sectionId),
    });
    return described;
}

}  // namespace tandivo
