#pragma once
// The member's post rows (users/<uid>/private/posts), keyed in a dictionary by each row's own postId. A
// plain value collection (MyTD_RecordCollection) without a lock: one thread works on it at a time, and it
// is handed to another thread as a copy.
#include <string_view>

#include "core/MyTD_RecordCollection.h"
#include "users/MyTD_User_Private_Post.h"

namespace tandivo {

struct MyTD_User_Private_Posts
    : MyTD_RecordCollection<MyTD_User_Private_Posts, MyTD_User_Private_Post, &MyTD_User_Private_Post::postId> {
    static constexpr std::string_view kRecordName = "MyTD_User_Private_Posts";

    // The first row of that post id (exact text), or nullptr; valid until the list changes.
    MyTD_User_Private_Post* getPostById(std::string_view postId);
    const MyTD_User_Private_Post* getPostById(std::string_view postId) const;
    // A known post id takes all the row's values; a new one is appended. Answers the row in the list.
    MyTD_User_Private_Post& insertUpdatePost(const MyTD_User_Private_Post& row);
};

}  // namespace tandivo
