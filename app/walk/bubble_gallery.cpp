/*
 * Builds sample messages in code and lays them out with the chat's own layouts and cells, one
 * column per width, so that the bubble styles can be compared in one picture. Each sample's kind
 * picks a layout, which measures the message, and a matching cell, which draws it. The gallery is
 * a plain view with fixed frames; the screen shows it as a rendered image scaled to fit. The
 * samples read the logged-in member and the current phone's clock, so the gallery must be built on
 * a running phone.
 */
#include "app/walk/bubble_gallery.h"

#include <algorithm>
#include <string>
#include <vector>

#include "alt_conversation/TGDateMessageCell.h"
#include "alt_conversation/TGDateMessageCellLayout.h"
#include "alt_conversation/TGMediaImageMessageCell.h"
#include "alt_conversation/TGMediaImageMessageCellLayout.h"
#include "alt_conversation/TGSystemMessageCell.h"
#include "alt_conversation/TGSystemMessageCellLayout.h"
#include "alt_conversation/TGTextMessageCell.h"
#include "alt_conversation/TGTextMessageCellLayout.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/runtime/device.h"
#include "platform/ui/image_view.h"
#include "platform/ui/snapshot.h"

namespace tandivo::app {
namespace {

using namespace platform::ui;

// One column is made for each width, left to right, so another entry here widens the gallery
// without further changes.
constexpr double kWidths[] = {375, 320};
constexpr double kGap = 16;
constexpr const char* kOtherMember = "walk-member-b";

// Chooses both the layout class and the cell class; a new kind needs a case in layoutFor() and in
// cellFor().
enum class Kind { Text, Picture, System, Date };

struct Sample {
    Kind kind;
    MyTD_Message message;
};

// Makes a message from the logged-in member when mine, else from kOtherMember. The status is the
// message's own, while recipientStatus goes into a recipient entry; an empty one adds no entry, as
// for the date and system samples.
MyTD_Message sample(const std::string& id, bool mine, const std::string& text, const std::string& type,
                    const std::string& status, const std::string& recipientStatus) {
    MyTD_Message made;
    made.details.messageId = id;
    made.details.conversation_type = type;
    // Without a logged-in member the id is empty, and a sample made as mine then has no real
    // sender.
    made.details.senderId = mine ? MyTandivo::dataManager().getUserLoggedId().value_or("") : kOtherMember;
    made.details.sender_fullname = mine ? "Demo Membro" : "Bruno Bianchi";
    made.details.timestamp_creation = platform::Device::current().nowMs();
    made.details.text = text;
    made.status = status;
    if (!recipientStatus.empty()) {
        MyTD_Message_Recipient entry;
        entry.userId = mine ? kOtherMember : made.details.senderId;
        entry.status = recipientStatus;
        made.recipients.insertUpdateRecipient(entry);
    }
    return made;
}

// The caption is kept in the media part and the text stays empty. Only the thumbnail's size is
// given, no image, so the size is what the layout has to work with. The conversation type follows
// the side: 1_V_1 for the member's own pictures, GROUP for the others.
MyTD_Message pictureSample(const std::string& id, bool mine, double width, double height, const std::string& caption,
                           const std::string& status) {
    MyTD_Message made = sample(id, mine, "", mine ? "1_V_1" : "GROUP", status, "SENT");
    made.media.file_type = "IMAGE";
    made.media.thumbnail_width = width;
    made.media.thumbnail_height = height;
    made.media.caption = caption;
    return made;
}

std::vector<Sample> samples() {
    // The order here is the order down each column. t3 to t6 are the member's own text in its four
    // states: SENDING, sent, read and FAILED. Sent and read share the message status SENT and
    // differ in the recipient's, SENT against READ. t1 and t2 are the same incoming text in a
    // 1_V_1 and a GROUP conversation.
    return {
        {Kind::Date, sample("d", false, "", "1_V_1", "SENT", "")},
        {Kind::Text, sample("t1", false, "ciao", "1_V_1", "SENT", "SENT")},
        {Kind::Text, sample("t2", false, "ciao", "GROUP", "SENT", "SENT")},
        {Kind::Text, sample("t3", true, "ciao (in invio)", "1_V_1", "SENDING", "SENT")},
        {Kind::Text, sample("t4", true, "ciao (inviato)", "1_V_1", "SENT", "SENT")},
        {Kind::Text, sample("t5", true, "ciao (letto)", "1_V_1", "SENT", "READ")},
        {Kind::Text, sample("t6", true, "ciao (non inviato)", "1_V_1", "FAILED", "SENT")},
        {Kind::Text, sample("t7", false, "start", "1_V_1", "SENT", "SENT")},
        {Kind::Text, sample("t8", false, "**grassetto**, _corsivo_ e https://example.org in un messaggio più lungo che va a capo",
                            "GROUP", "SENT", "SENT")},
        {Kind::Picture, pictureSample("p1", false, 1000, 500, "una didascalia", "SENT")},
        {Kind::Picture, pictureSample("p2", true, 150, 100, "", "FAILED")},
        {Kind::System, sample("s", false, "Bruno Bianchi è entrato nel gruppo", "GROUP", "SENT", "")},
    };
}

// The width is part of the layout, so each column needs layouts of its own. The empty weak pointer
// means that no object receives the cells' actions.
std::shared_ptr<ChatCellLayout> layoutFor(const Sample& sample, double width) {
    switch (sample.kind) {
        case Kind::Text: return std::make_shared<TGTextMessageCellLayout>(sample.message, width, std::weak_ptr<MyConversationCellActions>());
        case Kind::Picture: return std::make_shared<TGMediaImageMessageCellLayout>(sample.message, width, std::weak_ptr<MyConversationCellActions>());
        case Kind::System: return std::make_shared<TGSystemMessageCellLayout>(sample.message, width, std::weak_ptr<MyConversationCellActions>());
        case Kind::Date: return std::make_shared<TGDateMessageCellLayout>(sample.message, width, std::weak_ptr<MyConversationCellActions>());
    }
    // The switch has no default, so a compiler that warns about unhandled enum values points out a
    // kind added without a case; this return serves a value outside the enum.
    return nullptr;
}

// Must pair with layoutFor(): the cell made here is given the layout made there for the same kind.
std::shared_ptr<ChatItemCell> cellFor(Kind kind) {
    switch (kind) {
        case Kind::Text: return std::make_shared<TGTextMessageCell>();
        case Kind::Picture: return std::make_shared<TGMediaImageMessageCell>();
        case Kind::System: return std::make_shared<TGSystemMessageCell>();
        case Kind::Date: return std::make_shared<TGDateMessageCell>();
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<View> makeBubbleGallery() {
    auto gallery = std::make_shared<View>();
    gallery->setBackgroundColor(Color::rgb(0xDCE6EE));
    double x = 0;
    double tallest = 0;
    for (const double width : kWidths) {
        double y = 0;
        for (const Sample& sample : samples()) {
            // Made before the cell is placed, because its height sets the cell's frame and the
            // start of the next one.
            const auto layout = layoutFor(sample, width);
            auto cell = cellFor(sample.kind);
            cell->setFrame({x, y, width, layout->height()});
            // Sized by hand, as the cells stand in a plain view and not in a list that would place
            // their content.
            cell->contentView()->setFrame(cell->bounds());
            cell->setLayout(layout);
            gallery->addSubview(cell);
            y += layout->height();
        }
        // The same text can wrap to more lines in a narrower column, so the columns may end at
        // different heights and the gallery takes the largest.
        tallest = std::max(tallest, y);
        // With widths 375 and 320 and a gap of 16, the second column starts at 391 and x ends at
        // 727.
        x += width + kGap;
    }
    // Takes off the gap added after the last column: 727 - 16 gives a width of 711.
    gallery->setFrame({0, 0, x - kGap, tallest});
    // Laid out at once, so that the view can be rendered without first being on a screen.
    gallery->layoutIfNeeded();
    return gallery;
}

namespace {

// The gallery's picture over the whole of the screen's view.
class BubbleGalleryScreen : public ViewController {
public:
    void viewDidLoad() override {
        // The gallery is rendered once, when the view loads, and let go afterwards; the screen
        // keeps the image alone.
        picture_ = std::make_shared<ImageView>(Snapshot::render(*makeBubbleGallery(), 2));
        picture_->setContentMode(ContentMode::AspectFit);
        view()->setBackgroundColor(Color::white());
        view()->addSubview(picture_);
    }
    // Follows the view's bounds at each layout, and AspectFit keeps the gallery's proportions
    // whatever the phone's size.
    void viewDidLayoutSubviews() override { picture_->setFrame(view()->bounds()); }

private:
    // Set in viewDidLoad(), which comes before the first layout, so viewDidLayoutSubviews() uses
    // it unchecked.
    std::shared_ptr<ImageView> picture_;
};

}  // namespace

std::shared_ptr<ViewController> makeBubbleGalleryScreen() { return ViewController::create<BubbleGalleryScreen>(); }

}  // namespace tandivo::app
