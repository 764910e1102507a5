#pragma once
// What the message table's rows share: the day header, the sender's name, the link colours, the status
// icon, the image size, and the balloon layout (day header, name, balloon with its content, time and
// status) that every message row measures and lays out with. Made and reused by the message table; main
// queue only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_engine/ChatMessage.h"
#include "chat_engine/ChatMessageComponents.h"
#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

namespace tandivo::chat {

class ChatMessagesTVC;

// Message id to the links found in its text.
using ChatRowComponents = std::map<std::string, ChatMessageComponents>;

class ChatMessageCell : public platform::ui::TableViewCell {
public:
    static constexpr int kMessageLabelTag = 10;
    static constexpr int kBalloonTag = 50;
    static constexpr double kImageSide = 200;

    ChatMessageCell();

    // The day header of a row whose day difference is d: nil unless d > 0 or row 0; else by the days from
    // the message to now: "today", "yesterday", the weekday up to 7, "dd MMM" beyond.
    static std::optional<std::string> formatDateMessage(int64_t d, const ChatMessage& message, int row);
    // What the row's date label shows: "" on the day of the row before (or today, for row 0).
    static std::string dayHeader(const std::vector<ChatMessage>& messages, int row);
    // The sender's full name, or the sender's id when the name is blank or "(null)".
    static std::string displayUserOfMessage(const ChatMessage& message);
    // The message's text in the label's font, its web links blue and chat links brown. Links whose ranges
    // do not fit the text are not applied.
    static void attributedString(platform::ui::Label& label, const ChatMessage& message,
                                 const ChatRowComponents& rowComponents);
    // The icon of the message's status; statuses without one clear the view. With marks, the clock and the
    // ticks are drawn in that colour, so they read on a coloured balloon as its text does; the failed mark
    // keeps its red disc, whose white sign reads on any balloon.
    static void setStatusImage(const ChatMessage& message, platform::ui::ImageView& statusImage,
                               std::optional<platform::ui::Color> marks = std::nullopt);
    // 200 wide, as high as the picture's ratio gives up to 200; 200 × 200 without a usable size.
    static platform::ui::Size computeImageSize(const ChatMessage& message);

    // The message this cell was last configured with.
    const std::string& shownMessageId() const { return shownMessageId_; }

    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
    void layoutSubviews() override;

protected:
    // The views of a balloon row; name and status are null for rows without them.
    struct RowParts {
        platform::ui::Label* dateLabel = nullptr;
        platform::ui::Label* usernameLabel = nullptr;
        platform::ui::View* balloon = nullptr;
        platform::ui::View* content = nullptr;
        platform::ui::Label* timeLabel = nullptr;
        platform::ui::ImageView* statusImageView = nullptr;
    };
    virtual RowParts parts() const = 0;
    virtual bool outgoing() const = 0;
    // The colour the status marks take on this row's balloon; nothing keeps the icons' own colours.
    virtual std::optional<platform::ui::Color> statusMarksColor() const { return std::nullopt; }
    // The content's size within the widest balloon content.
    virtual platform::ui::Size contentSize(double maxWidth) const = 0;

    // The shared text of every row: day header, time, and the message it shows.
    void configureCommon(const ChatMessage& message, const std::vector<ChatMessage>& messages, int row);
    // A text row: the balloon and text in the side's colours, the table's recognisers on the text, its links
    // coloured, then configureCommon.
    void configureText(platform::ui::View& balloon, platform::ui::Label& messageLabel, const ChatMessage& message,
                       const std::vector<ChatMessage>& messages, int row, ChatMessagesTVC& viewController,
                       const ChatRowComponents& rowComponents);
    // Views made for the parts, added in their place.
    std::shared_ptr<platform::ui::Label> makeDateLabel();
    std::shared_ptr<platform::ui::Label> makeUsernameLabel();
    std::shared_ptr<platform::ui::View> makeBalloon();
    std::shared_ptr<platform::ui::Label> makeTimeLabel();
    std::shared_ptr<platform::ui::ImageView> makeStatusImageView();
    std::shared_ptr<platform::ui::Label> makeMessageLabel();
    std::shared_ptr<platform::ui::ImageView> makeMessageImageView();
    // Adds the table's tap and long press to view once.
    void attachRecognizers(platform::ui::View& view, ChatMessagesTVC& viewController);

    std::string shownMessageId_;

private:
    // Places the parts at width (when apply) and answers the row's height.
    double layoutRow(double width, bool apply) const;
    bool recognizersAttached_ = false;
};

}  // namespace tandivo::chat
