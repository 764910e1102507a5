// The live session screen's places on a 375 × 667 phone: the own picture lies in the strip under the tiles,
// beside the controls, and covers no tile of any layout, no button and no row of the participants list.
#include <gtest/gtest.h>

#include "live_video/MyLiveStreamingInterface.h"
#include "platform/ui/button.h"
#include "platform/ui/table_view.h"
#include "tests/support/ui/frame_text.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using platform::ui::Rect;

TEST_F(UiTest, TheOwnPictureLiesBesideTheControlsAndCoversNoTile) {
    onMain([&] {
        auto shown = std::make_shared<MyLiveStreamingInterface>();
        shown->setFrame({0, 0, 375, 667});
        shown->setListedRows(6);
        shown->layoutIfNeeded();
        // Under the 64-point header: tiles down to 443, the 104-point strip (the picture's 96 and a gap of 4
        // above and below), then the list's four rows of 30 from 547 (six listed: the list scrolls).
        EXPECT_EQ(frameText(shown->container_06->frame()), "0 64 375 379");
        EXPECT_EQ(frameText(shown->my_stream->frame()), "299 447 72 96");
        EXPECT_EQ(frameText(shown->partecepants_tableView->frame()), "0 547 375 120");
        // The buttons' two rows of 32 in the middle of the strip, a fourth of the width each; the third column
        // ends at 278.25, clear of the picture at 299.
        EXPECT_EQ(frameText(shown->swap_camera_button->frame()), "189.5 461 88.75 32");
        EXPECT_EQ(frameText(shown->visualization_button_06->frame()), "189.5 497 88.75 32");

        const Rect own = shown->my_stream->frame();
        for (int layout : {1, 4, 6}) {
            for (const LiveTile& tile : shown->tiles(layout)) {
                const Rect place = tile.person->convertToWindow(tile.person->bounds());
                EXPECT_FALSE(place.intersects(own)) << layout << ": " << frameText(place);
            }
        }
        for (const auto& button : {shown->my_audio_button_on, shown->my_video_button_on, shown->swap_camera_button,
                                   shown->visualization_Button_01, shown->visualization_button_04,
                                   shown->visualization_button_06}) {
            EXPECT_FALSE(button->frame().intersects(own)) << button->identifier();
        }
        EXPECT_FALSE(shown->partecepants_tableView->frame().intersects(own));
    });
}

TEST_F(UiTest, TheListUnderTheControlsIsAsHighAsItsRowsAndTheTilesTakeTheRest) {
    struct Case {
        size_t listed;
        const char* tiles;
        const char* own;
        const char* list;
        const char* camera;
    };
    // An empty list leaves no band under the controls: the tiles grow by the rows the list does not hold.
    const Case cases[] = {
        {0, "0 64 375 499", "299 567 72 96", "0 667 375 0", "189.5 581 88.75 32"},
        {2, "0 64 375 439", "299 507 72 96", "0 607 375 60", "189.5 521 88.75 32"},
        {4, "0 64 375 379", "299 447 72 96", "0 547 375 120", "189.5 461 88.75 32"},
    };
    onMain([&] {
        for (const Case& c : cases) {
            auto shown = std::make_shared<MyLiveStreamingInterface>();
            shown->setFrame({0, 0, 375, 667});
            shown->setListedRows(c.listed);
            shown->layoutIfNeeded();
            EXPECT_EQ(frameText(shown->container_04->frame()), c.tiles) << c.listed;
            EXPECT_EQ(frameText(shown->my_stream->frame()), c.own) << c.listed;
            EXPECT_EQ(frameText(shown->partecepants_tableView->frame()), c.list) << c.listed;
            EXPECT_EQ(frameText(shown->swap_camera_button->frame()), c.camera) << c.listed;
        }
    });
}

}  // namespace
}  // namespace tandivo::test
