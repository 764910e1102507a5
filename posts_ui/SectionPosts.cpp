/*
 * Sorts posts for display and turns a table's section index into its post and row count. Both
 * lookups share one bounds check, so an index past either end gives no post and no rows.
 */
#include "posts_ui/SectionPosts.h"

#include <algorithm>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "posts/MyTD_Posts_Manager.h"
#include "posts_ui/MyPostRowPlan.h"

namespace tandivo {

void SectionPosts::sortNewestFirst(std::vector<MyTD_Post>& posts) {
    std::stable_sort(posts.begin(), posts.end(), [](const MyTD_Post& a, const MyTD_Post& b) {
        return a.details.timestamp_creation > b.details.timestamp_creation;
    });
}

const MyTD_Post* SectionPosts::at(const std::vector<MyTD_Post>& posts, int index) {
    if (index < 0 || static_cast<size_t>(index) >= posts.size()) return nullptr;
    // Points into the caller's vector, so it holds only until that vector is changed.
    return &posts[static_cast<size_t>(index)];
}

int SectionPosts::rowsFollowingPost(const std::vector<MyTD_Post>& posts, int index) {
    const MyTD_Post* post = at(posts, index);
    if (!post) return 0;
    // Only requests the update; the count below is taken from the post as the list holds it now.
    if (auto manager = MyTandivo::dataManager().postsManager()) manager->synchPost(post->details.postId);
    return static_cast<int>(MyPostRowPlan::of(*post).size());
}

}  // namespace tandivo
