#include "posts/MyTD_Post.h"

namespace tandivo {

const MyTD_RecordDescriptor<MyTD_Post>& MyTD_Post::descriptor() {
    static const MyTD_RecordDescriptor<MyTD_Post> described("MyTD_Post", MyTD_RecordKind::Holder, {
        record::part("details", &MyTD_Post::details),
        record::part("main", &MyTD_Post::main),
    });
    return described;
}

}  // namespace tandivo
