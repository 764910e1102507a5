/*
 * Creates every view of the screen once, in the constructor, and computes all their frames in
 * layoutSubviews from the bounds and the number of listed rows. The three tile containers share
 * one rectangle, and the on and off buttons of a pair share one slot; which of them is visible is
 * not decided here. Heights are worked out from the bottom up: the list and the control strip take
 * theirs first and the tiles get what is left. setListedRows is the way to change the row count,
 * as it also requests the new layout pass.
 */
#include "live_video/MyLiveStreamingInterface.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "live_video/LiveStreamingButtons.h"
#include "live_video/MyLiveStreamingUserTableViewCell.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "shell/ScreenHeader.h"

namespace tandivo {
namespace {

using platform::ui::Color;
using platform::ui::Rect;

constexpr double kGap = 4;
constexpr double kLabelHeight = 20;
constexpr double kInfoSide = 24;
constexpr double kControlHeight = 32;
constexpr double kControlRows = 2;
// A double, like the cast row count it is compared with, because std::min needs both arguments of
// one type.
constexpr double kListRows = 4;
constexpr double kOwnWidth = 72;
constexpr double kOwnHeight = 96;

// "person_<nn>_c<ll>".
std::string tileName(int number, int layout) {
    // Both numbers are padded to two digits: tile 3 of layout 6 is "person_03_c06", 13 characters,
    // well within the buffer. snprintf would cut a longer name rather than overrun it.
    char name[32];
    std::snprintf(name, sizeof name, "person_%02d_c%02d", number, layout);
    return name;
}

LiveTile makeTile(int number, int layout) {
    const std::string name = tileName(number, layout);
    LiveTile tile;
    tile.person = std::make_shared<platform::ui::View>();
    tile.person->setIdentifier(name);
    tile.person->setBackgroundColor(Color::rgb(0x1E1E1E));
    tile.person->setBorderColor(Color::rgb(0x3A3A3A));
    tile.person->setBorderWidth(1);
    // Keeps a picture larger than the tile from showing outside it.
    tile.person->setClipsToBounds(true);
    tile.stream = std::make_shared<platform::ui::View>();
    tile.stream->setIdentifier(name + "_stream");
    tile.label = std::make_shared<platform::ui::Label>();
    tile.label->setIdentifier(name + "_label");
    tile.label->setFont(platform::ui::Font::boldSystem(12));
    tile.label->setTextColor(Color::white());
    tile.label->setBackgroundColor(Color{0, 0, 0, 0.5});
    tile.label->setAlignment(platform::ui::TextAlignment::Center);
    tile.info = LiveStreamingButtons::make(name + "_info", "strlocStreaming_InfoButton");
    // The stream fills the tile, and the label and info button overlap it, so they are added after
    // it. The element type is spelled out because the three pointers differ in type and a plain
    // braced list could not be deduced.
    for (const auto& view : std::initializer_list<std::shared_ptr<platform::ui::View>>{tile.stream, tile.label, tile.info}) {
        tile.person->addSubview(view);
    }
    return tile;
}

// layout is also the number of tiles. They are appended in number order, so tile n is at index n -
// 1, and each person view is shared by the vector and the container. Values other than 1 and 4 get
// the name container_06.
std::shared_ptr<platform::ui::View> makeContainer(int layout, std::vector<LiveTile>& tiles) {
    auto container = std::make_shared<platform::ui::View>();
    container->setIdentifier(layout == 1 ? "container_01" : layout == 4 ? "container_04" : "container_06");
    for (int number = 1; number <= layout; ++number) {
        tiles.push_back(makeTile(number, layout));
        container->addSubview(tiles.back().person);
    }
    return container;
}

// Tiles in rows of columns over area, tile 1 top left, row by row.
void placeTiles(const std::vector<LiveTile>& tiles, Rect area, int columns) {
    // Division rounded up: 6 tiles in 2 columns give (6 + 1) / 2 = 3 rows, 4 tiles give 2. columns
    // must be at least 1.
    const int rows = static_cast<int>((tiles.size() + columns - 1) / columns);
    // Gaps lie only between tiles, one fewer than the columns. At 320 wide with 2 columns a tile
    // is (320 - 4) / 2 = 158 wide and the second starts at 162.
    const double width = (area.width() - (columns - 1) * kGap) / columns;
    const double height = (area.height() - (rows - 1) * kGap) / rows;
    for (size_t i = 0; i < tiles.size(); ++i) {
        // The remainder gives the column and the quotient the row: tile 4, index 3, lands in
        // column 1 of row 1. Only the size of area is used, never its origin, so area has to be in
        // the container's own coordinates.
        const double x = static_cast<double>(i % columns) * (width + kGap);
        const double y = static_cast<double>(i / columns) * (height + kGap);
        const LiveTile& tile = tiles[i];
        tile.person->setFrame({x, y, width, height});
        tile.stream->setFrame({0, 0, width, height});
        // Whatever picture has been put into the stream view is stretched to the new tile size on
        // each pass.
        for (const auto& shown : tile.stream->subviews()) shown->setFrame({0, 0, width, height});
        tile.label->setFrame({0, height - kLabelHeight, width, kLabelHeight});
        // Top right corner, one gap in from both edges: in a tile 158 wide it runs from x 130 to
        // 154.
        tile.info->setFrame({width - kInfoSide - kGap, kGap, kInfoSide, kInfoSide});
    }
}

}  // namespace

MyLiveStreamingInterface::MyLiveStreamingInterface() {
    setIdentifier("liveStreamingInterface");
    setBackgroundColor(Color::black());
    header = std::make_shared<ScreenHeader>("pageTitle");
    header->titleLabel()->setText(platform::localizedString("strlocStreaming_Title"));
    mediaButton = header->rightButton("mediaButton", platform::localizedString("strlocStreaming_Media"));
    container_01 = makeContainer(1, tiles01_);
    container_04 = makeContainer(4, tiles04_);
    container_06 = makeContainer(6, tiles06_);
    my_stream = std::make_shared<platform::ui::View>();
    my_stream->setIdentifier("my_stream");
    my_stream->setBackgroundColor(Color::rgb(0x2A2A2A));
    my_stream->setBorderColor(Color::white());
    my_stream->setBorderWidth(1);
    my_stream->setClipsToBounds(true);
    my_audio_button_on = LiveStreamingButtons::make("my_audio_button_on", "strlocStreaming_Audio");
    my_audio_button_off = LiveStreamingButtons::make("my_audio_button_off", "strlocStreaming_AudioOff", true);
    my_video_button_on = LiveStreamingButtons::make("my_video_button_on", "strlocStreaming_Video");
    my_video_button_off = LiveStreamingButtons::make("my_video_button_off", "strlocStreaming_VideoOff", true);
    swap_camera_button = LiveStreamingButtons::make("swap_camera_button", "strlocStreaming_SwapCamera");
    visualization_Button_01 = LiveStreamingButtons::make("visualization_Button_01", "strlocStreaming_Layout_01");
    visualization_button_04 = LiveStreamingButtons::make("visualization_button_04", "strlocStreaming_Layout_04");
    visualization_button_06 = LiveStreamingButtons::make("visualization_button_06", "strlocStreaming_Layout_06");
    partecepants_tableView = std::make_shared<platform::ui::TableView>();
    partecepants_tableView->setIdentifier("partecepants_tableView");
    partecepants_tableView->setBackgroundColor(Color::rgb(0x111111));
    // layoutSubviews multiplies the row count by the same kHeight, so the list's frame fits whole
    // rows only while the two agree.
    partecepants_tableView->setRowHeight(MyLiveStreamingUserTableViewCell::kHeight);
    partecepants_tableView->setEstimatedRowHeight(MyLiveStreamingUserTableViewCell::kHeight);
    for (const auto& view : std::initializer_list<std::shared_ptr<platform::ui::View>>{
             container_01, container_04, container_06, my_stream, my_audio_button_on, my_audio_button_off,
             my_video_button_on, my_video_button_off, swap_camera_button, visualization_Button_01,
             visualization_button_04, visualization_button_06, partecepants_tableView, header}) {
        addSubview(view);
    }
}

// Layouts other than 4 and 6 fall back to the single tile, here and in tiles(), so the two stay
// matched.
std::shared_ptr<platform::ui::View> MyLiveStreamingInterface::container(int layout) const {
    return layout == 6 ? container_06 : layout == 4 ? container_04 : container_01;
}

const std::vector<LiveTile>& MyLiveStreamingInterface::tiles(int layout) const {
    return layout == 6 ? tiles06_ : layout == 4 ? tiles04_ : tiles01_;
}

void MyLiveStreamingInterface::setListedRows(size_t rows) {
    // An unchanged count skips the layout pass, so callers may repeat the call freely.
    if (rows == listedRows_) return;
    listedRows_ = rows;
    setNeedsLayout();
}

void MyLiveStreamingInterface::layoutSubviews() {
    // Everything below is placed inside the rectangle returned here, so the header has to be
    // placed first.
    const Rect content = ScreenHeader::placeAtTop(*header, bounds());
    const double width = content.width();
    const double listHeight =
        std::min(static_cast<double>(listedRows_), kListRows) * MyLiveStreamingUserTableViewCell::kHeight;
    // The strip under the tiles holds the controls on its left and the own camera on its right, so the own
    // picture covers no tile: it is as high as the taller of the two.
    const double buttonsHeight = kControlRows * (kControlHeight + kGap) + kGap;
    // The buttons need 2 * (32 + 4) + 4 = 76 and the own picture 96 + 2 * 4 = 104, so the strip is
    // 104 high and the picture decides.
    const double controlsHeight = std::max(buttonsHeight, kOwnHeight + 2 * kGap);
    // With 460 of content and four listed rows of 30, the tiles get 460 - 120 - 104 = 236. The
    // lower bound of 0 holds when list and strip need more than there is.
    const double videoHeight = std::max(0.0, content.height() - listHeight - controlsHeight);
    const Rect video{0, content.minY(), width, videoHeight};
    // All three get the frame, visible or not, so a change of layout needs no new placing.
    for (const auto& shown : {container_01, container_04, container_06}) shown->setFrame(video);
    // Tiles are placed relative to their container, so this has the size of video but a zero
    // origin.
    const Rect inner{0, 0, width, videoHeight};
    placeTiles(tiles01_, inner, 1);
    placeTiles(tiles04_, inner, 2);
    placeTiles(tiles06_, inner, 2);
    my_stream->setFrame({width - kOwnWidth - kGap, video.maxY() + kGap, kOwnWidth, kOwnHeight});
    // Has to follow the setFrame above, whose size these bounds reflect.
    for (const auto& shown : my_stream->subviews()) shown->setFrame(my_stream->bounds());

    // Row one: the own controls; row two: the layouts. Each button a fourth of the width, room for the
    // longest title ("Fotocamera"), the three of a row left of the own picture; the two rows in the middle
    // of the strip's height.
    const double buttonWidth = (width - 5 * kGap) / 4;
    // Half of the spare height goes above the buttons: (104 - 76) / 2 + 4 puts the first row 18
    // below the tiles.
    const double buttonsTop = video.maxY() + (controlsHeight - buttonsHeight) / 2 + kGap;
    const auto place = [&](const std::shared_ptr<platform::ui::Button>& button, int row, int column) {
        // At 320 wide a button is (320 - 20) / 4 = 75, so column 2 runs from 162 to 237, left of
        // the own picture at 244.
        button->setFrame({kGap + column * (buttonWidth + kGap),
                          buttonsTop + row * (kControlHeight + kGap), buttonWidth, kControlHeight});
    };
    // On and off get the same slot, so swapping their visibility moves nothing.
    place(my_audio_button_on, 0, 0);
    place(my_audio_button_off, 0, 0);
    place(my_video_button_on, 0, 1);
    place(my_video_button_off, 0, 1);
    place(swap_camera_button, 0, 2);
    place(visualization_Button_01, 1, 0);
    place(visualization_button_04, 1, 1);
    place(visualization_button_06, 1, 2);
    partecepants_tableView->setFrame({0, video.maxY() + controlsHeight, width, listHeight});
}

}  // namespace tandivo
