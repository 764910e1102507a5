#include "posts/MyTD_Post_Main.h"

namespace tandivo {

const MyTD_RecordDescriptor<MyTD_Post_Main>& MyTD_Post_Main::descriptor() {
    using R = MyTD_Post_Main;
    static const MyTD_RecordDescriptor<R> described("MyTD_Post_Main", MyTD_RecordKind::Field, {
        record::text("title", &R::title),
    });
    return described;
}

}  // namespace tandivo
