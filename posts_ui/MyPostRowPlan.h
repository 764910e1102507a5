#pragma once
// Which rows a post shows in a list of posts (the news feed, the post lists, the sponsor news): a header,
// then the title, the message and the first attachment when the post has them, then the footer; the rows
// above its attachments on its own page; and the message as a list shows it. Stateless; any thread.
#include <cstddef>
#include <string>
#include <vector>

#include "posts/MyTD_Post.h"

namespace tandivo {

class MyPostRowPlan {
public:
    enum class Part { Header, Title, Message, Media, Footer };
    // Longer messages are cut to this many UTF-16 units, then "...".
    static constexpr size_t kMessagePreviewUnits = 200;

    MyPostRowPlan() = delete;

    // The parts of post, one per row, in row order.
    static std::vector<Part> of(const MyTD_Post& post);
    // The same without the attachment: a post's own page lists every attachment in a section of its own.
    static std::vector<Part> ofPage(const MyTD_Post& post);
    // The message whole up to kMessagePreviewUnits units; a longer one cut at the last character boundary
    // at or below that many units, followed by "...", so a cut never splits a character.
    static std::string messagePreview(const std::string& message);
};

}  // namespace tandivo
