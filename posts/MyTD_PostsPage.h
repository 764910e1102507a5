#pragma once
// A page of a section's shown posts as the store reads it, newest first, with where the next one starts.
#include <cstdint>
#include <optional>
#include <vector>

#include "posts/MyTD_Post.h"

namespace tandivo {

struct MyTD_PostsPage {
    std::vector<MyTD_Post> posts;
    // The creation time of the oldest row the page read, hidden or not: the next page is of those before it.
    // None when the page read no row.
    std::optional<int64_t> oldestTime;
    // Whether rows may remain before oldestTime.
    bool more = false;
};

}  // namespace tandivo
