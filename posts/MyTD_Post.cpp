/*
 * Supplies the post type names, their localized text and the descriptor that ties the three parts
 * of a post to their record keys.
 */
#include "posts/MyTD_Post.h"

#include "platform/foundation/string_tables.h"

namespace tandivo {

std::vector<std::string> MyTD_Post::getAllPostType() { return {"TYPE_NORMAL", "TYPE_EVENT"}; }

std::string MyTD_Post::getPostTypeDescription(const std::string& postType) {
    return platform::localizedString(postType == "TYPE_EVENT" ? "strlocPostCreator_Type_Event"
                                                              : "strlocPostCreator_Type_Normal");
}

const MyTD_RecordDescriptor<MyTD_Post>& MyTD_Post::descriptor() {
    // Built once, on the first call, with thread-safe initialisation; the returned reference stays
    // valid for later callers.
    static const MyTD_RecordDescriptor<MyTD_Post> described("MyTD_Post", MyTD_RecordKind::Holder, {
        record::part("details", &MyTD_Post::details),
        record::part("counters", &MyTD_Post::counters),
        record::part("main", &MyTD_Post::main),
    });
    return described;
}

}  // namespace tandivo
