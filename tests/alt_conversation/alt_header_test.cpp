// The alternative conversation screen's header: the back title shows whole, beside the picture.
#include <gtest/gtest.h>

#include "alt_conversation/AltConversationHeader.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

TEST_F(UiTest, TheAltHeadersBackButtonHoldsItsWholeItalianTitleLeftOfThePicture) {
    onMain([&] {
        auto header = std::make_shared<AltConversationHeader>();
        header->setFrame({0, 0, 375, AltConversationHeader::kHeight});
        header->layoutSubviews();
        EXPECT_EQ(header->headerButtonLeft->currentTitle(), "Indietro");
        // Eight characters of 17-point text at 0.6 em: 81.6 points.
        EXPECT_EQ(header->headerButtonLeft->frame().minX(), 0);
        EXPECT_GE(header->headerButtonLeft->frame().width(), 81.6);
        EXPECT_GE(header->headerIcon->frame().minX(), header->headerButtonLeft->frame().maxX());
    });
}

}  // namespace
}  // namespace tandivo::test
