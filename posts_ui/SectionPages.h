#pragma once
// A list's reading of several sections' stored posts a page at a time, newest first: the newest page at the
// first reading, the next as the member reaches the last post shown, and at each later showing or pull only
// the posts down to the oldest read (which hold every change among them and every post since). Each read is
// a range of each section's index, so a long history costs what the member has scrolled through. Main
// queue only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "posts/MyTD_Post.h"
#include "posts/MyTD_PostsPage.h"
#include "posts/MyTD_Section.h"

namespace tandivo {

class SectionPages {
public:
    // The rows read of each section at a time (and the others of the oldest one's millisecond).
    static constexpr int kPageSize = 20;

    // The sections' posts down to the oldest read, or their newest page at the first reading; none when
    // the data layer is not started.
    std::vector<MyTD_Post> read(const std::vector<std::string>& sectionIds);
    // The page before the oldest read, pages of hidden posts only passed over; none at the sections' start.
    std::vector<MyTD_Post> older(const std::vector<std::string>& sectionIds);
    bool olderMayRemain() const { return olderMayRemain_; }
    // The list's cell of section comes into view with shown posts listed: whether it asks for the next page
    // (the last post, more may remain, none asked yet). The list reads it after the table's layout.
    bool asksOlderAt(int section, size_t shown);
    // The next page appended to shown, all older than every post there; answers whether any came.
    bool appendOlder(const std::vector<std::string>& sectionIds, std::vector<MyTD_Post>& shown);
    // The ids of the sections, in their order.
    static std::vector<std::string> idsOf(const std::vector<MyTD_Section>& sections);

private:
    // The rows created before `before` (the newest without it) down to a time all sections were read to:
    // each section's page, the posts older than a section that has more cut off to come with the next page.
    static MyTD_PostsPage pageOf(const std::vector<std::string>& sectionIds, std::optional<int64_t> before);

    std::optional<int64_t> readDownTo_;
    bool olderMayRemain_ = true;
    bool olderAsked_ = false;
};

}  // namespace tandivo
