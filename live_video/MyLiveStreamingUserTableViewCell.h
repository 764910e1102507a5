#pragma once
// A row of the live session's participants list: a participant without a tile, by full name, with the
// state of its audio and video (the buttons only show it). Registered under kReuseIdentifier by the live
// session screen; main queue only.
#include <memory>
#include <string>

#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

namespace tandivo {

class MyLiveStreaming_Stream;

class MyLiveStreamingUserTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "bCellStreamIdentifier";
    static constexpr double kHeight = 30;

    MyLiveStreamingUserTableViewCell();

    // Shows element: its name once looked up (a late answer for an element no longer shown is dropped),
    // its flags at once.
    void setStream(const std::shared_ptr<MyLiveStreaming_Stream>& element);

    // The buttons only show state.
    void onClick_AudioButtonOn() {}
    void onClick_AudioButtonOff() {}
    void onClick_VideoButtonOn() {}
    void onClick_VideoButtonOff() {}

    std::shared_ptr<platform::ui::Label> userName() const { return userName_; }
    std::shared_ptr<platform::ui::Button> audioButtonOn() const { return audioButtonOn_; }
    std::shared_ptr<platform::ui::Button> audioButtonOff() const { return audioButtonOff_; }
    std::shared_ptr<platform::ui::Button> videoButtonOn() const { return videoButtonOn_; }
    std::shared_ptr<platform::ui::Button> videoButtonOff() const { return videoButtonOff_; }

    void layoutSubviews() override;
    std::string kindName() const override { return "MyLiveStreamingUserTableViewCell"; }

private:
    std::string shownStreamId_;
    std::shared_ptr<platform::ui::Label> userName_;
    std::shared_ptr<platform::ui::Button> audioButtonOn_;
    std::shared_ptr<platform::ui::Button> audioButtonOff_;
    std::shared_ptr<platform::ui::Button> videoButtonOn_;
    std::shared_ptr<platform::ui::Button> videoButtonOff_;
};

}  // namespace tandivo
