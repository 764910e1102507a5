/*
 * Gives the shared collection's look-up and merge post-specific names; the two getPostById
 * overloads differ only in whether the row may be changed.
 */
#include "users/MyTD_User_Private_Posts.h"

namespace tandivo {

MyTD_User_Private_Post* MyTD_User_Private_Posts::getPostById(std::string_view postId) { return getById(postId); }

const MyTD_User_Private_Post* MyTD_User_Private_Posts::getPostById(std::string_view postId) const {
    return getById(postId);
}

MyTD_User_Private_Post& MyTD_User_Private_Posts::insertUpdatePost(const MyTD_User_Private_Post& row) {
    return insertUpdate(row);
}

}  // namespace tandivo
