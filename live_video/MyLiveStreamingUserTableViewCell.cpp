/*
 * Shows one stream in a table row. setStream sets the audio and video state at once and asks the
 * users manager for the name, which may arrive later. The answer is passed to the main queue and
 * used only if shownStreamId_ still holds the id the lookup began with. layoutSubviews places the
 * buttons from the right edge and leaves the rest to the name.
 */
#include "live_video/MyLiveStreamingUserTableViewCell.h"

#include <initializer_list>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "live_video/LiveStreamingButtons.h"
#include "live_video/MyLiveStreaming_Stream.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "shell/MainQueueHop.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo {
namespace {

constexpr double kMargin = 8;
constexpr double kButtonWidth = 58;
constexpr double kButtonHeight = 22;

}  // namespace

MyLiveStreamingUserTableViewCell::MyLiveStreamingUserTableViewCell() {
    setBackgroundColor(platform::ui::Color::clear());
    userName_ = std::make_shared<platform::ui::Label>();
    userName_->setIdentifier("userName");
    userName_->setFont(platform::ui::Font::system(13));
    userName_->setTextColor(platform::ui::Color::white());
    audioButtonOn_ = LiveStreamingButtons::make("audioButtonOn", "strlocStreaming_Audio");
    audioButtonOff_ = LiveStreamingButtons::make("audioButtonOff", "strlocStreaming_AudioOff", true);
    videoButtonOn_ = LiveStreamingButtons::make("videoButtonOn", "strlocStreaming_Video");
    videoButtonOff_ = LiveStreamingButtons::make("videoButtonOff", "strlocStreaming_VideoOff", true);
    for (const auto& view : std::initializer_list<std::shared_ptr<platform::ui::View>>{
             userName_, audioButtonOn_, audioButtonOff_, videoButtonOn_, videoButtonOff_}) {
        contentView()->addSubview(view);
    }
}

void MyLiveStreamingUserTableViewCell::setStream(const std::shared_ptr<MyLiveStreaming_Stream>& element) {
    platform::assertMainQueue("MyLiveStreamingUserTableViewCell::setStream");
    // Cleared first, so a reused row does not keep the previous name while the lookup runs or when
    // it finds no user.
    userName_->setText("");
    // Set before the lookup starts, because the answer is checked against it. A null element
    // leaves it empty, so a late answer for an earlier stream with an id no longer matches.
    shownStreamId_ = element ? element->getId() : "";
    const bool audio = element && element->isAudioActive();
    const bool video = element && element->isVideoActive();
    // Exactly one button of each pair is visible; a null element shows both off halves.
    audioButtonOn_->setHidden(!audio);
    audioButtonOff_->setHidden(audio);
    videoButtonOn_->setHidden(!video);
    videoButtonOff_->setHidden(video);
    if (!element || MyUtils::isStringEmptyOrNull(element->getUserId())) return;
    // Weak, so a pending lookup does not keep the row alive. shared_from_this needs the row to be
    // owned by a shared_ptr.
    const std::weak_ptr<MyLiveStreamingUserTableViewCell> weak =
        std::static_pointer_cast<MyLiveStreamingUserTableViewCell>(shared_from_this());
    MyTandivo::dataManager().usersPublicManager()->getUserPublic(
        element->getUserId(), [weak, streamId = shownStreamId_, hop = MainQueueHop()](const auto& user, const auto&) {
            if (!user) return;
            // The name is stored in the closure, so the user object is not needed once the hop
            // runs.
            hop([weak, streamId, name = user->details.fullname()] {
                auto self = weak.lock();
                // A reused row may show another participant by now.
                if (self && self->shownStreamId_ == streamId) self->userName_->setText(name);
            });
        });
}

void MyLiveStreamingUserTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const platform::ui::Rect bounds = contentView()->bounds();
    const double buttonY = (bounds.height() - kButtonHeight) / 2;
    // Worked from the right: in a content view 320 wide, video starts at 254 and audio at 188.
    const double videoX = bounds.width() - kMargin - kButtonWidth;
    const double audioX = videoX - kMargin - kButtonWidth;
    for (const auto& button : {videoButtonOn_, videoButtonOff_})
        button->setFrame({videoX, buttonY, kButtonWidth, kButtonHeight});
    for (const auto& button : {audioButtonOn_, audioButtonOff_})
        button->setFrame({audioX, buttonY, kButtonWidth, kButtonHeight});
    // Ends one margin before the audio button: 188 - 16 = 172 wide from x 8. The bound of 0 avoids
    // a negative width in a narrow row.
    userName_->setFrame({kMargin, 0, std::max(0.0, audioX - 2 * kMargin), bounds.height()});
}

}  // namespace tandivo
