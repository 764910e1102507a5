/*
 * Merges the stored posts of several sections into one list that grows downwards in time. The time
 * read down to is the state everything turns on: a first read goes through the paging path and
 * sets it, later reads fetch again everything from it upwards, and each older page starts below
 * it. A second flag keeps a list from asking for the same page twice, from the moment a cell asks
 * until the page is appended.
 */
#include "posts_ui/SectionPages.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "posts/MyTD_Posts_Manager.h"
#include "posts_ui/SectionPosts.h"

namespace tandivo {

MyTD_PostsPage SectionPages::pageOf(const std::vector<std::string>& sectionIds, std::optional<int64_t> before) {
    MyTD_PostsPage merged;
    const auto postsManager = MyTandivo::dataManager().postsManager();
    if (!postsManager) return merged;
    // Every section is read whole down to cut: those without more to their start, those with more to their
    // oldest row (the latest of these), since each page holds its oldest millisecond whole.
    std::optional<int64_t> cut;
    std::optional<int64_t> oldestOfAll;
    for (const std::string& sectionId : sectionIds) {
        MyTD_PostsPage page = postsManager->getPostsOfSectionPage(sectionId, before, kPageSize);
        // A section without an oldest time gave no rows, so it must not influence the cut.
        if (!page.oldestTime) continue;
        if (page.more) {
            merged.more = true;
            // The latest bound wins. Say A has more and was read to 500, B has more and was read
            // to 300, and C ended at 100: the cut is 500, because A's posts below 500 are still
            // unread.
            cut = std::max(cut.value_or(*page.oldestTime), *page.oldestTime);
        }
        oldestOfAll = std::min(oldestOfAll.value_or(*page.oldestTime), *page.oldestTime);
        merged.posts.insert(merged.posts.end(), std::make_move_iterator(page.posts.begin()),
                            std::make_move_iterator(page.posts.end()));
    }
    merged.oldestTime = cut ? cut : oldestOfAll;
    if (cut) {
        // The rows dropped here are not lost: the page reports the cut as its oldest time, so the
        // next page begins just below it and reads them again. Keeping them would list them ahead
        // of unread, newer posts of another section.
        std::erase_if(merged.posts, [&](const MyTD_Post& post) { return post.details.timestamp_creation < *cut; });
    }
    SectionPosts::sortNewestFirst(merged.posts);
    return merged;
}

std::vector<MyTD_Post> SectionPages::read(const std::vector<std::string>& sectionIds) {
    if (!readDownTo_) {
        // An earlier read that found nothing leaves this false with no time set; without the reset
        // the loop in older would not run, and posts arriving later would stay out of the list.
        olderMayRemain_ = true;
        return older(sectionIds);
    }
    std::vector<MyTD_Post> posts;
    const auto postsManager = MyTandivo::dataManager().postsManager();
    if (!postsManager) return posts;
    for (const std::string& sectionId : sectionIds) {
        auto since = postsManager->getPostsOfSectionSince(sectionId, *readDownTo_);
        posts.insert(posts.end(), std::make_move_iterator(since.begin()), std::make_move_iterator(since.end()));
    }
    SectionPosts::sortNewestFirst(posts);
    return posts;
}

std::vector<MyTD_Post> SectionPages::older(const std::vector<std::string>& sectionIds) {
    std::vector<MyTD_Post> read;
    // A page can come back empty although more remain. Each pass moves the bound down, and the
    // loop ends at the first page with a post or when no section has more.
    while (read.empty() && olderMayRemain_) {
        MyTD_PostsPage page = pageOf(sectionIds, readDownTo_);
        olderMayRemain_ = page.more;
        // A page without a time keeps the old bound; clearing it would make the next read start
        // from the newest posts again.
        if (page.oldestTime) readDownTo_ = page.oldestTime;
        read = std::move(page.posts);
    }
    return read;
}

bool SectionPages::asksOlderAt(int section, size_t shown) {
    // section counts from 0: with 20 posts shown, section 19 asks and section 18 does not.
    if (!olderMayRemain_ || olderAsked_ || static_cast<size_t>(section) + 1 < shown) return false;
    olderAsked_ = true;
    return true;
}

bool SectionPages::appendOlder(const std::vector<std::string>& sectionIds, std::vector<MyTD_Post>& shown) {
    // Cleared even if nothing comes, so that a later cell can ask again while more may remain.
    olderAsked_ = false;
    auto read = older(sectionIds);
    shown.insert(shown.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    return !read.empty();
}

std::vector<std::string> SectionPages::idsOf(const std::vector<MyTD_Section>& sections) {
    std::vector<std::string> ids;
    for (const MyTD_Section& section : sections) ids.push_back(section.details.sectionId);
    return ids;
}

}  // namespace tandivo
