#pragma once
// What the conversation screen's text and media message cells share: the message they show, a bubble on
// the side of its direction with the text, the sender's name (incoming group cells), the time text and,
// on outgoing cells, the delivery marks. Every fill recomputes every view from the message, so a reused
// cell shows nothing of its former message. Made by the screen's table registrations; main queue only.
#include <memory>
#include <string>

#include "conversations/MyTD_Message.h"
#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class ActivityIndicator;
class ImageView;
class Label;
}  // namespace platform::ui

namespace tandivo {

class MyMessageBaseCell : public platform::ui::TableViewCell {
public:
    enum class Direction { Out, InGroup, InOneToOne };

    const MyTD_Message& getMessage() const { return message_; }
    Direction direction() const { return direction_; }

    // Outgoing cells: the spinner and the ticks of MessageDeliveryMarks; the error mark stays hidden.
    void updateFlags(const MyTD_Message& message);

    // The message's time as its rows show it.
    static std::string timeText(const MyTD_Message& message);

    std::shared_ptr<platform::ui::Label> textView() const { return textView_; }
    std::shared_ptr<platform::ui::Label> timeLabel() const { return timeLabel_; }
    // nullptr but on incoming group cells.
    std::shared_ptr<platform::ui::Label> sender() const { return sender_; }
    // nullptr but on outgoing cells.
    std::shared_ptr<platform::ui::ActivityIndicator> sentActivityIndicator() const { return sentActivityIndicator_; }
    std::shared_ptr<platform::ui::ImageView> sentFlag1() const { return sentFlag1_; }
    std::shared_ptr<platform::ui::ImageView> sentFlag2() const { return sentFlag2_; }
    std::shared_ptr<platform::ui::ImageView> sentFlagError() const { return sentFlagError_; }

    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
    void layoutSubviews() override;

protected:
    explicit MyMessageBaseCell(Direction direction);

    // Keeps the message and fills the text, the sender's name, the time and the delivery marks.
    void fill(const MyTD_Message& message, const std::string& text);
    // What stands above the text in the bubble (a media cell's thumbnail); nothing here.
    virtual platform::ui::Size attachmentSize() const { return {}; }
    virtual void placeAttachment(platform::ui::Rect /*frame*/) {}

private:
    struct Geometry {
        platform::ui::Rect bubble;
        platform::ui::Rect sender;
        platform::ui::Rect attachment;
        platform::ui::Rect text;
        platform::ui::Rect time;
    };
    Geometry geometry(double width) const;

    Direction direction_;
    MyTD_Message message_;
    std::shared_ptr<platform::ui::View> bubble_;
    std::shared_ptr<platform::ui::Label> textView_;
    std::shared_ptr<platform::ui::Label> timeLabel_;
    std::shared_ptr<platform::ui::Label> sender_;
    std::shared_ptr<platform::ui::ActivityIndicator> sentActivityIndicator_;
    std::shared_ptr<platform::ui::ImageView> sentFlag1_;
    std::shared_ptr<platform::ui::ImageView> sentFlag2_;
    std::shared_ptr<platform::ui::ImageView> sentFlagError_;
};

}  // namespace tandivo
