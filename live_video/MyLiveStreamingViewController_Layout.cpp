// The live session screen's layout pass: which participants get a tile, their subscriptions and names,
// swaps, and the participants list.
#include <algorithm>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "live_video/MyLiveStreamingInterface.h"
#include "live_video/MyLiveStreamingUserTableViewCell.h"
#include "live_video/MyLiveStreamingViewController.h"
#include "live_video/MyLiveStreaming_Stream.h"
#include "core/MyUtils.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/video_view.h"
#include "platform/video/video_session.h"
#include "platform/video/video_subscriber.h"
#include "shell/MainQueueHop.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo {
namespace {

// The layout for a number of participants: one alone, four up to four, six beyond.
int typeForCount(size_t count) { return count <= 1 ? 1 : count <= 4 ? 4 : 6; }

}  // namespace

// The layout is not up to date when this returns. Callers change the state first and the pass
// reads it when it runs.
void MyLiveStreamingViewController::refresh() {
    pass_.request([weak = weakSelf()] {
        if (auto self = weak.lock()) self->layoutPass();
    });
}

void MyLiveStreamingViewController::layoutPass() {
    platform::assertMainQueue("MyLiveStreamingViewController::layoutPass");
    // Comes before the early return, so a pass that finds no view loaded is reported as done too.
    pass_.done();
    if (!isViewLoaded()) return;
    // Until the member picks a layout the number of streams decides: none or one gives 1, three
    // give 4, five give 6.
    if (!visualizationCustom_) {
        std::lock_guard lock(streamsLock_);
        currentVisualizationType_ = typeForCount(streams_.size());
    }
    for (int type : {1, 4, 6}) interface_->container(type)->setHidden(type != currentVisualizationType_);
    // Copied before fill() replaces the list, to compare afterwards. The comparison is by element
    // pointer and order.
    const std::vector<Element> listedBefore = streamsNotShown();
    fill(currentVisualizationType_);
    // The rows fill themselves (names, flags) when made: the same participants in the same order need none
    // made again, however many passes come.
    const std::vector<Element> listed = streamsNotShown();
    interface_->setListedRows(listed.size());
    // With nobody in the list before or after, the two copies are equal on the first pass;
    // listedOnce_ makes that pass load the table all the same.
    if (listed != listedBefore || !listedOnce_) interface_->partecepants_tableView->reloadData();
    listedOnce_ = true;
    refreshMyGUI();
}

// The place in streams_ decides everything: with six streams and four tiles, indexes 0 to 3 are
// shown, while 4 and 5 are unsubscribed and become rows 0 and 1.
void MyLiveStreamingViewController::fill(int type) {
    const std::vector<LiveTile>& tiles = interface_->tiles(type);
    // A copy, so that streamsLock_ is not held while subscribing and moving views.
    const std::vector<Element> listed = streams();
    std::vector<Element> hidden;
    for (size_t i = 0; i < listed.size(); ++i) {
        if (i < tiles.size()) {
            showVideoStream(listed[i], tiles[i].stream, tiles[i].label);
        } else {
            unsubscribeStreamElement(listed[i]);
            hidden.push_back(listed[i]);
        }
    }
    // Tiles beyond the last stream are emptied: two streams in four tiles clear the third and
    // fourth. Otherwise someone who has left could stay named there.
    for (size_t i = listed.size(); i < tiles.size(); ++i) clearTile(*tiles[i].stream, *tiles[i].label);
    // Locked only to put the finished list in place, so readers get the old list or the new one,
    // never a half-filled one.
    std::lock_guard lock(streamsNotShownLock_);
    streamsNotShown_ = std::move(hidden);
}

// Asks for the subviews afresh in each round, since every removal changes them.
void MyLiveStreamingViewController::clearTile(platform::ui::View& onView, platform::ui::Label& label) {
    label.setText("");
    while (!onView.subviews().empty()) onView.subviews().front()->removeFromSuperview();
}

// Works in stages: get a subscriber, get its picture, place it, then fetch the name. A stage that
// fails empties the tile and leaves the next try to retry_.
void MyLiveStreamingViewController::showVideoStream(const Element& element, const std::shared_ptr<platform::ui::View>& onView,
                                                    const std::shared_ptr<platform::ui::Label>& withLabel) {
    if (!element) return;
    if (!element->getSubscriber()) {
        // A failed stream waits its turn; the tile does not go on showing whoever was there before.
        if (retry_.waiting(element->getId())) return clearTile(*onView, *withLabel);
        subscribeStreamElement(element);
    }
    // Asked again because subscribeStreamElement reports failure only by leaving the element
    // without a subscriber.
    if (!element->getSubscriber()) {
        clearTile(*onView, *withLabel);
        if (!noteSubscriberFailure(element)) return;
        // The name is fetched only when there is an alert to show, and the answer hops to the main
        // queue before touching the screen. An unknown user gives an empty name.
        MyTandivo::dataManager().usersPublicManager()->getUserPublic(
            element->getUserId(), [weak = weakSelf(), hop = MainQueueHop()](const auto& user, const auto&) {
                hop([weak, name = user ? user->details.fullname() : std::string()] {
                    if (auto self = weak.lock()) self->showSubscriberAlert(name);
                });
            });
        return;
    }
    const std::shared_ptr<platform::ui::VideoView> video = element->getSubscriber()->view();
    if (!video) {
        // No picture will ever come through this one: let it go and try again later.
        clearTile(*onView, *withLabel);
        unsubscribeStreamElement(element);
        if (noteSubscriberFailure(element)) showSubscriberAlert(element->getName());
        return;
    }
    // Already in place, the usual case when passes repeat. Returning here spares the tile a
    // removal and another name lookup.
    if (!onView->subviews().empty() && onView->subviews().front() == video) return;
    if (!onView->subviews().empty()) {
        const auto previous = onView->subviews().front();
        previous->removeFromSuperview();
    }
    video->setFrame({0, 0, onView->bounds().width(), onView->bounds().height()});
    onView->addSubview(video);
    // Emptied at once, so that the previous participant's name does not stand under the new
    // picture while the lookup runs. Without a user id it stays empty.
    withLabel->setText("");
    if (MyUtils::isStringEmptyOrNull(element->getUserId())) return;
    // Weak pointers, so a slow lookup does not keep the tile, the label or the picture alive.
    const std::weak_ptr<platform::ui::View> weakTile = onView;
    const std::weak_ptr<platform::ui::Label> weakLabel = withLabel;
    const std::weak_ptr<platform::ui::VideoView> weakVideo = video;
    MyTandivo::dataManager().usersPublicManager()->getUserPublic(
        element->getUserId(), [weakTile, weakLabel, weakVideo, hop = MainQueueHop()](const auto& user, const auto&) {
            hop([weakTile, weakLabel, weakVideo, name = user ? user->details.fullname() : std::string()] {
                auto tile = weakTile.lock();
                auto label = weakLabel.lock();
                auto shown = weakVideo.lock();
                // The tile may show somebody else by the time the name comes.
                if (!tile || !label || !shown || tile->subviews().empty() || tile->subviews().front() != shown) return;
                label->setHidden(false);
                label->setText(name);
            });
        });
}

void MyLiveStreamingViewController::subscribeStreamElement(const Element& element) {
    if (!element || !element->getStream() || element->getSubscriber() || !session_) return;
    // The element gets its subscriber before the session is asked and loses it again on an error.
    // After this method, having a subscriber means that the session accepted it.
    element->subscribe(platform::video::VideoSubscriber::create(element->getStream(), weakSelf()));
    if (auto error = session_->subscribe(element->getSubscriber())) {
        element->unsubscribe();
        platform::systemLog(platform::format("Unable to subscribe (%@)", {error->description}));
    }
}

void MyLiveStreamingViewController::unsubscribeStreamElement(const Element& element) {
    if (!element || !element->getStream() || !element->getSubscriber() || !session_) return;
    // The session goes first here. If it refuses, the element keeps its subscriber and so still
    // matches the session; a later pass tries again while the stream has no tile.
    if (auto error = session_->unsubscribe(element->getSubscriber())) {
        platform::systemLog(platform::format("Unable to unsubscribe (%@)", {error->description}));
        return;
    }
    element->unsubscribe();
}

void MyLiveStreamingViewController::switchPositionOfStream(const Element& a, const Element& b) {
    if (!a || !b || !a->getStream() || !b->getStream() || a->getId() == b->getId()) return;
    {
        std::lock_guard lock(streamsLock_);
        const auto indexOf = [&](const Element& element) {
            return std::find_if(streams_.begin(), streams_.end(),
                                [&](const Element& listed) { return listed->getId() == element->getId(); });
        };
        // Both places are found before either is written: after the first write one id would be in
        // the list twice. Swapping A and C in A, B, C gives C, B, A.
        const auto at = indexOf(a);
        const auto bt = indexOf(b);
        // Either stream may have been destroyed since the member chose it; then neither moves.
        if (at == streams_.end() || bt == streams_.end()) return;
        *bt = a;
        *at = b;
    }
    refresh();
}

MyLiveStreamingViewController::Element MyLiveStreamingViewController::getLiveStreamAtIndex(int index) {
    std::lock_guard lock(streamsLock_);
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // number.
    return index >= 0 && static_cast<size_t>(index) < streams_.size() ? streams_[static_cast<size_t>(index)] : nullptr;
}

// The index counts table rows, not places in streams_: with four tiles full, row 0 is the fifth
// stream.
MyLiveStreamingViewController::Element MyLiveStreamingViewController::getLiveStreamNoShownAtIndex(int index) {
    std::lock_guard lock(streamsNotShownLock_);
    return index >= 0 && static_cast<size_t>(index) < streamsNotShown_.size() ? streamsNotShown_[static_cast<size_t>(index)]
                                                                              : nullptr;
}

std::vector<MyLiveStreamingViewController::Element> MyLiveStreamingViewController::streams() {
    std::lock_guard lock(streamsLock_);
    return streams_;
}

std::vector<MyLiveStreamingViewController::Element> MyLiveStreamingViewController::streamsNotShown() {
    std::lock_guard lock(streamsNotShownLock_);
    return streamsNotShown_;
}

// Counts the same list that cellForRow reads. A pass that changes the list reloads the table,
// which keeps rows and list in step.
int MyLiveStreamingViewController::numberOfRows(platform::ui::TableView&, int) {
    std::lock_guard lock(streamsNotShownLock_);
    return static_cast<int>(streamsNotShown_.size());
}

std::optional<double> MyLiveStreamingViewController::heightForRow(platform::ui::TableView&, platform::ui::IndexPath) {
    return MyLiveStreamingUserTableViewCell::kHeight;
}

std::shared_ptr<platform::ui::TableViewCell> MyLiveStreamingViewController::cellForRow(platform::ui::TableView& table,
                                                                                      platform::ui::IndexPath indexPath) {
    auto cell = table.dequeue<MyLiveStreamingUserTableViewCell>(MyLiveStreamingUserTableViewCell::kReuseIdentifier);
    // A dequeued cell may still show another participant, so it is reset before it gets its
    // stream.
    MyUtils::resetCell(*cell);
    cell->setStream(getLiveStreamNoShownAtIndex(indexPath.row));
    return cell;
}

void MyLiveStreamingViewController::didSelectRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) {
    // Stored before the sheet is opened, since openNotShownPersonInfo() takes no argument. A row
    // that is no longer in the list clears the selection and opens nothing.
    streamSelected_ = getLiveStreamNoShownAtIndex(indexPath.row);
    if (streamSelected_) openNotShownPersonInfo();
}

}  // namespace tandivo
