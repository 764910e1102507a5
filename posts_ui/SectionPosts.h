#pragma once
// The posts of several sections as the lists of posts show them: put newest first by creation time (posts
// created at the same time keep the sections' order), and the post of a table section. Stateless; main queue
// only.
#include <vector>

#include "posts/MyTD_Post.h"

namespace tandivo {

class SectionPosts {
public:
    SectionPosts() = delete;

    static void sortNewestFirst(std::vector<MyTD_Post>& posts);
    // The post at index of posts, or nullptr past either end.
    static const MyTD_Post* at(const std::vector<MyTD_Post>& posts, int index);
    // The rows of the post at index of posts (0 past either end), once the posts manager is asked to keep
    // that post current: the lists that follow the posts they show.
    static int rowsFollowingPost(const std::vector<MyTD_Post>& posts, int index);
};

}  // namespace tandivo
