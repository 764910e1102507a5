#pragma once
// The views of the live session screen and their places: the header (back, title, media), the three
// layout containers with their tiles (one, 2 × 2, 3 × 2), under them a strip with the own controls and
// layout buttons on the left and the own picture on the right (covering no tile), and the participants
// list at the bottom. Holds no state
// of the session; the screen wires the buttons and fills the tiles. Main queue only.
#include <cstddef>
#include <memory>
#include <vector>

#include "live_video/LiveTile.h"
#include "platform/ui/view.h"

namespace platform::ui {
class Button;
class TableView;
}  // namespace platform::ui

namespace tandivo {

class ScreenHeader;

class MyLiveStreamingInterface : public platform::ui::View {
public:
    MyLiveStreamingInterface();

    // The container of a layout (1, 4 or 6) and its tiles, tile 1 first.
    std::shared_ptr<platform::ui::View> container(int layout) const;
    const std::vector<LiveTile>& tiles(int layout) const;

    std::shared_ptr<ScreenHeader> header;
    std::shared_ptr<platform::ui::Button> mediaButton;
    std::shared_ptr<platform::ui::View> container_01;
    std::shared_ptr<platform::ui::View> container_04;
    std::shared_ptr<platform::ui::View> container_06;
    std::shared_ptr<platform::ui::View> my_stream;
    std::shared_ptr<platform::ui::Button> my_audio_button_on;
    std::shared_ptr<platform::ui::Button> my_audio_button_off;
    std::shared_ptr<platform::ui::Button> my_video_button_on;
    std::shared_ptr<platform::ui::Button> my_video_button_off;
    std::shared_ptr<platform::ui::Button> swap_camera_button;
    std::shared_ptr<platform::ui::Button> visualization_Button_01;
    std::shared_ptr<platform::ui::Button> visualization_button_04;
    std::shared_ptr<platform::ui::Button> visualization_button_06;
    std::shared_ptr<platform::ui::TableView> partecepants_tableView;

    // How many participants the list under the controls holds: it is as high as their rows, up to four, so
    // an empty list leaves the tiles the room instead of an empty band.
    void setListedRows(size_t rows);

    void layoutSubviews() override;
    std::string kindName() const override { return "MyLiveStreamingInterface"; }

private:
    size_t listedRows_ = 0;
    std::vector<LiveTile> tiles01_;
    std::vector<LiveTile> tiles04_;
    std::vector<LiveTile> tiles06_;
};

}  // namespace tandivo
