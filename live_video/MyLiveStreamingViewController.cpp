/*
 * Runs a live video screen from its buttons and from the callbacks of a video session. Loading the
 * view wires the controls and connects; once the session is connected, the own publisher is
 * created and its picture placed on the screen. Streams that come and go edit streams_ and ask for
 * a refresh, and the layout pass then decides which of them get a tile and a subscription.
 * Subscriber failures go through retry_, which sets a wait, after which another refresh gives the
 * stream its next try. Both the back button and a log-out ask the session to disconnect before
 * they pop the screen.
 */
#include "live_video/MyLiveStreamingViewController.h"

#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "live_video/MyLiveStreamingInterface.h"
#include "live_video/MyLiveStreamingUserTableViewCell.h"
#include "live_video/MyLiveStreaming_Stream.h"
#include "messaging_ui/MyChatMediaViewController.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/world.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/video_view.h"
#include "platform/video/video_publisher.h"
#include "platform/video/video_session.h"
#include "platform/video/video_settings.h"
#include "platform/video/video_stream.h"
#include "platform/video/video_subscriber.h"
#include "shell/ConnectionAlert.h"
#include "shell/ScreenHeader.h"
#include "shell/ViewAdditions.h"
#include "users/MyTD_Login_Manager.h"
#include "users/MyTD_Users_Public_DBManager.h"
#include "core/MyTD_DBManager.h"

namespace tandivo {
namespace {

using platform::localizedString;
using platform::video::VideoCameraPosition;

// The screen's two lists, taken on the main queue before any manager's lock, streams first.
constexpr int kStreamsRank = platform::lock_rank::kManager - 60;
// Ten above kStreamsRank and fifty below kManager, which gives the order streams, not shown,
// managers. A lock added to this screen needs a rank that fits this order.
constexpr int kStreamsNotShownRank = platform::lock_rank::kManager - 50;

}  // namespace

// Stores the values and sets up the locks, nothing more. Connecting has to wait for viewDidLoad,
// because weakSelf() needs a shared_ptr that owns the screen and none exists during construction.
MyLiveStreamingViewController::MyLiveStreamingViewController(std::string sessionId, std::string token,
                                                             std::string conversationId)
    : sessionId_(std::move(sessionId)),
      sessionToken_(std::move(token)),
      conversationId_(std::move(conversationId)),
      streamsLock_(kStreamsRank, "MyLiveStreamingViewController.streams"),
      streamsNotShownLock_(kStreamsNotShownRank, "MyLiveStreamingViewController.streamsNotShown") {}

// Releasing the session leaves it: nothing stays published once the screen is gone.
MyLiveStreamingViewController::~MyLiveStreamingViewController() = default;

// The base hands out its own type, hence the cast down. Closures hold this weak pointer and do
// nothing when it no longer locks, so a late callback neither keeps the screen alive nor touches a
// released one.
std::weak_ptr<MyLiveStreamingViewController> MyLiveStreamingViewController::weakSelf() {
    return std::static_pointer_cast<MyLiveStreamingViewController>(shared_from_this());
}

// interface_ keeps the concrete type next to the plain view of the base class. viewDidLoad and the
// layout pass reach tiles, table and buttons through it, so it must be set before either runs.
void MyLiveStreamingViewController::loadView() {
    interface_ = std::make_shared<MyLiveStreamingInterface>();
    setView(interface_);
}

// The order counts: the cell class is registered before a pass can make the table dequeue one, and
// the overlay goes up before connecting, because a connection refused at once takes it down again.
void MyLiveStreamingViewController::viewDidLoad() {
    ScreenHeader::hideNavigationBar(*this);
    auto table = interface_->partecepants_tableView;
    table->registerCell<MyLiveStreamingUserTableViewCell>(MyLiveStreamingUserTableViewCell::kReuseIdentifier);
    table->setDataSource(weakSelf());
    table->setDelegate(weakSelf());
    wireButtons();
    // One layout shows from the first picture on, before the first pass fills it: the others would stand over it.
    for (int type : {1, 4, 6}) interface_->container(type)->setHidden(type != currentVisualizationType_);
    auto& device = platform::Device::current();
    // Delivered on the main queue, which this screen's state requires. The subscription is kept in
    // a member so that it lasts beyond this method.
    loggedOut_ = platform::NotificationCenter::current().addObserver(
        MyTD_EVENT_LOGGED_OUT, device.mainQueue(), [weak = weakSelf()](const platform::Notification&) {
            if (auto self = weak.lock()) self->leaveForLogOut();
        });
    // There is no publisher yet, so this shows the two off buttons until sessionDidConnect has
    // published.
    refreshMyGUI();
    overlay_.showHUD(*view(), "");
    connectToVideoSession();
}

// Runs again when the member returns from a screen pushed on top, such as the media one, so the
// bars are hidden anew and a pass brings the tiles up to date.
void MyLiveStreamingViewController::viewWillAppear(bool) {
    ScreenHeader::hideNavigationBar(*this);
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(true);
    refresh();
}

void MyLiveStreamingViewController::wireButtons() {
    // Binds a button to a method without arguments. The method pointer is captured by value and
    // the screen weakly, because the button belongs to a view that the screen owns: a strong
    // capture would make a cycle.
    const auto wire = [weak = weakSelf()](const std::shared_ptr<platform::ui::Button>& button,
                                          void (MyLiveStreamingViewController::*action)()) {
        button->addAction(platform::ui::ControlEvent::TouchUpInside, [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        });
    };
    const auto& ui = *interface_;
    wire(ui.header->backButton(), &MyLiveStreamingViewController::onClick_Back);
    wire(ui.mediaButton, &MyLiveStreamingViewController::onClick_openMedia);
    wire(ui.my_audio_button_on, &MyLiveStreamingViewController::onClick_AudioOn);
    wire(ui.my_audio_button_off, &MyLiveStreamingViewController::onClick_AudioOff);
    wire(ui.my_video_button_on, &MyLiveStreamingViewController::onClick_VideoOn);
    wire(ui.my_video_button_off, &MyLiveStreamingViewController::onClick_VideoOff);
    wire(ui.swap_camera_button, &MyLiveStreamingViewController::onClick_swapCamera);
    // The same binding for the layout buttons, whose action also needs the layout type.
    const auto choose = [weak = weakSelf()](const std::shared_ptr<platform::ui::Button>& button, int type) {
        button->addAction(platform::ui::ControlEvent::TouchUpInside, [weak, type] {
            if (auto self = weak.lock()) self->onClick_Visualization(type);
        });
    };
    choose(ui.visualization_Button_01, 1);
    choose(ui.visualization_button_04, 4);
    choose(ui.visualization_button_06, 6);
    // Numbers start at 1 in each layout, so the first tile sends 1 whether one, four or six tiles
    // are showing. The number therefore matches the place in streams_ plus one: tile 3 shows the
    // stream at index 2.
    for (int layout : {1, 4, 6}) {
        const auto& tiles = ui.tiles(layout);
        for (size_t i = 0; i < tiles.size(); ++i) {
            tiles[i].info->addAction(platform::ui::ControlEvent::TouchUpInside, [weak = weakSelf(), number = static_cast<int>(i) + 1] {
                if (auto self = weak.lock()) self->onClick_Info(number);
            });
        }
    }
}

// Returning without an error is not yet a connection. Publishing waits for sessionDidConnect, and
// the overlay stays up until that callback or sessionDidFail hides it.
void MyLiveStreamingViewController::connectToVideoSession() {
    platform::assertMainQueue("MyLiveStreamingViewController::connectToVideoSession");
    const std::string projectKey = platform::video::projectKeySetting(platform::Device::current().world());
    // Kept in session_ before connect() is called, because the callbacks that follow use the
    // member.
    session_ = platform::video::VideoSession::create(projectKey, sessionId_, weakSelf(), conversationId_);
    if (auto error = session_->connect(sessionToken_)) {
        platform::systemLog(platform::format("%@", {error->description}));
        // Nothing will come of it: the member sees why and may leave.
        overlay_.hideHUD();
        showConnectionAlert();
    }
}

void MyLiveStreamingViewController::sessionDidConnect(platform::video::VideoSession&) {
    platform::video::VideoPublisherSettings settings;
    // The stream's name carries the user id, not a readable name: subscriberDidFail takes a
    // stream's name as the id to look the person up by. It is empty when no user id is known.
    settings.name = MyTandivo::dataManager().getUserLoggedId().value_or("");
    auto publisher = platform::video::VideoPublisher::create(weakSelf(), settings);
    if (auto error = session_->publish(publisher)) {
        platform::systemLog(platform::format("Unable to publish (%@)", {error->description}));
        showConnectionAlert();
    } else {
        // Set only once the session has accepted the publisher. After a refusal publisher_ stays
        // null, the off buttons show and the microphone and camera actions change nothing, while
        // the member can still watch the others.
        publisher_ = publisher;
        const auto& own = publisher_->view();
        // The bounds, not the frame, since the picture is placed in the coordinates of the view it
        // is added to.
        own->setFrame(interface_->my_stream->bounds());
        interface_->my_stream->addSubview(own);
    }
    refreshMyGUI();
    overlay_.hideHUD();
}

// Leaves by the same way as the back button. Should the disconnect report an error, the screen
// stays, so the overlay is hidden in either case and the back button can be reached.
void MyLiveStreamingViewController::sessionDidFail(platform::video::VideoSession&, const platform::Error& error) {
    platform::systemLog(platform::format("The session failed: %@", {error.description}));
    showConnectionAlert();
    onClick_Back();
    overlay_.hideHUD();
}

// Only logs, because the methods that disconnect also take care of leaving the screen.
void MyLiveStreamingViewController::sessionDidDisconnect(platform::video::VideoSession&) {
    platform::systemLog("The session disconnected.");
}

// New streams go to the end, so the order of arrival decides who gets a tile until the member
// swaps two. Nothing is subscribed here: the pass does that, and only for streams that get a tile.
void MyLiveStreamingViewController::streamCreated(platform::video::VideoSession&,
                                                  const std::shared_ptr<platform::video::VideoStream>& stream) {
    platform::systemLog("A stream was created in the session.");
    {
        std::lock_guard lock(streamsLock_);
        // The stream id decides, so a stream reported twice is listed once and keeps its element
        // and subscriber.
        const bool known = std::any_of(streams_.begin(), streams_.end(),
                                       [&](const Element& element) { return element->getId() == stream->streamId(); });
        if (!known) streams_.push_back(std::make_shared<MyLiveStreaming_Stream>(stream));
    }
    refresh();
}

void MyLiveStreamingViewController::streamDestroyed(platform::video::VideoSession&,
                                                    const std::shared_ptr<platform::video::VideoStream>& stream) {
    platform::systemLog("A stream was destroyed in the session.");
    // Holds the element beyond the locked block, so that its view is handled with the list
    // unlocked.
    Element gone;
    {
        std::lock_guard lock(streamsLock_);
        const auto it = std::find_if(streams_.begin(), streams_.end(),
                                     [&](const Element& element) { return element->getId() == stream->streamId(); });
        if (it != streams_.end()) {
            gone = *it;
            streams_.erase(it);
        }
    }
    // Drops what is remembered of earlier failures, also for a stream that was not in the list.
    retry_.forget(stream->streamId());
    if (gone && gone->getSubscriber() && gone->getSubscriber()->view()) {
        if (gone->getSubscriber()->view()->superview()) gone->getSubscriber()->view()->removeFromSuperview();
    }
    // Those behind the lost stream move up one place. When five become four and no layout was
    // picked, the pass goes from six tiles to four.
    refresh();
}

// Only the own publishing ends here. session_ and streams_ are left alone, so the other
// participants stay on the screen.
void MyLiveStreamingViewController::publisherDidFail(platform::video::VideoPublisher&, const platform::Error& error) {
    platform::systemLog(platform::format("The publisher failed: %@", {error.description}));
    ViewAdditions::alertWithTitle(localizedString("strlocAlertErrorTitle"), localizedString("strlocStreaming_PublisherError"));
    // The session has let it go: the own buttons say it no longer publishes.
    publisher_.reset();
    refreshMyGUI();
}

void MyLiveStreamingViewController::subscriberDidConnect(platform::video::VideoSubscriber& subscriber) {
    const std::string streamId = subscriber.stream() ? subscriber.stream()->streamId() : "";
    platform::systemLog(platform::format("The subscirber: %@ did connect to the stream", {streamId}));
    // Ends the run of failures: should this stream fail again later, the member is alerted again.
    retry_.connected(streamId);
    refresh();
}

void MyLiveStreamingViewController::subscriberDidFail(platform::video::VideoSubscriber& subscriber, const platform::Error& error) {
    // Id and name are copied first, before the element lets go of its subscriber further down.
    // Both stay empty when the subscriber has no stream.
    const std::string streamId = subscriber.stream() ? subscriber.stream()->streamId() : "";
    const std::string userId = subscriber.stream() ? subscriber.stream()->name() : "";
    std::string name;
    if (!userId.empty()) {
        // Looked up in the local database, so the alert need not wait. A user not found there
        // leaves the name empty and the alert still shows.
        if (auto user = MyTandivo::dbManager().usersPublicDBManager()->getUserPublicById(userId)) name = user->details.fullname();
    }
    platform::systemLog(platform::format("subscriber %@ didFailWithError %@", {streamId, error.description}));
    // A stream destroyed in the meantime is no longer listed, and its failure is only logged.
    if (const Element element = elementWithId(streamId)) {
        // An element without a subscriber is what makes a later pass subscribe again. Keeping the
        // failed one would have the pass treat the stream as subscribed.
        element->unsubscribe();
        if (noteSubscriberFailure(element)) showSubscriberAlert(name);
    }
    refresh();
}

void MyLiveStreamingViewController::showSubscriberAlert(const std::string& name) {
    ViewAdditions::alertWithTitle(localizedString("strlocAlertErrorTitle"),
                                  platform::format(localizedString("strlocStreaming_SubscriberError"), {name}));
}

// Until the wait is over, retry_ reports the stream as waiting and showVideoStream leaves its tile
// empty. The closure captures the id and not the element, so a stream destroyed meanwhile is not
// held.
bool MyLiveStreamingViewController::noteSubscriberFailure(const Element& element) {
    const std::string streamId = element->getId();
    const LiveSubscriberRetry::Failure failure = retry_.failed(streamId);
    // Tried again at a later pass, not at once: a failing stream would otherwise be retried in a loop.
    auto cancellable = platform::Device::current().mainQueue().after(failure.waitMs, [weak = weakSelf(), streamId] {
        auto self = weak.lock();
        if (!self) return;
        // Must come before refresh(): a pass that still found the stream waiting would skip it,
        // and nothing here would ask for another.
        self->retry_.due(streamId);
        self->refresh();
    });
    (void)cancellable;
    return failure.alert;
}

MyLiveStreamingViewController::Element MyLiveStreamingViewController::elementWithId(const std::string& streamId) {
    std::lock_guard lock(streamsLock_);
    const auto it = std::find_if(streams_.begin(), streams_.end(),
                                 [&](const Element& element) { return element->getId() == streamId; });
    return it == streams_.end() ? nullptr : *it;
}

// An on button shows while that medium is being published and its off twin otherwise; without a
// publisher both count as off. Call it after each change to publisher_ or its flags.
void MyLiveStreamingViewController::refreshMyGUI() {
    const auto& ui = *interface_;
    const bool audio = publisher_ && publisher_->publishAudio();
    const bool video = publisher_ && publisher_->publishVideo();
    ui.my_audio_button_on->setHidden(!audio);
    ui.my_audio_button_off->setHidden(audio);
    ui.my_video_button_on->setHidden(!video);
    ui.my_video_button_off->setHidden(video);
}

// The on button is the one visible while the microphone is live, so tapping it turns the sound
// off. The other three handlers follow the same pattern.
void MyLiveStreamingViewController::onClick_AudioOn() {
    if (publisher_) publisher_->setPublishAudio(false);
    refreshMyGUI();
}

void MyLiveStreamingViewController::onClick_AudioOff() {
    if (publisher_) publisher_->setPublishAudio(true);
    refreshMyGUI();
}

void MyLiveStreamingViewController::onClick_VideoOn() {
    if (publisher_) publisher_->setPublishVideo(false);
    refreshMyGUI();
}

void MyLiveStreamingViewController::onClick_VideoOff() {
    if (publisher_) publisher_->setPublishVideo(true);
    refreshMyGUI();
}

// A position other than Front turns to Front, so repeated taps go back and forth between the two.
void MyLiveStreamingViewController::onClick_swapCamera() {
    if (!publisher_) return;
    publisher_->setCameraPosition(publisher_->cameraPosition() == VideoCameraPosition::Front ? VideoCameraPosition::Back
                                                                                            : VideoCameraPosition::Front);
}

// From now on passes keep this type instead of deriving it from the number of streams. With five
// streams and type 1, one is shown and four are listed.
void MyLiveStreamingViewController::onClick_Visualization(int type) {
    visualizationCustom_ = true;
    currentVisualizationType_ = type;
    refresh();
}

void MyLiveStreamingViewController::onClick_openMedia() {
    if (auto navigation = navigationController()) {
        navigation->push(MyChatMediaViewController::initWithConversation(conversationId_), true);
    }
}

void MyLiveStreamingViewController::onClick_Back() {
    if (session_) {
        // An error keeps the member on the screen, from where the button can be tapped again.
        // leaveForLogOut differs here: it goes on regardless.
        if (auto error = session_->disconnect()) {
            platform::systemLog(platform::format("Unable to disconnect (%@)", {error->description}));
            return;
        }
    }
    if (auto navigation = navigationController()) navigation->pop(true);
}

void MyLiveStreamingViewController::leaveForLogOut() {
    // disconnect() answers with an error or nothing, so the branch is taken on failure.
    if (session_ && session_->disconnect()) {
        platform::systemLog("The session did not disconnect at log-out; leaving it without a word.");
    }
    // Whatever the disconnect answered, the session is let go: that ends the own stream for everybody.
    session_.reset();
    publisher_.reset();
    refreshMyGUI();
    auto navigation = navigationController();
    if (!navigation) return;
    const auto& stack = navigation->viewControllers();
    const auto it = std::find(stack.begin(), stack.end(), shared_from_this());
    // Pops to the screen just below this one, which also removes what was pushed on top: from
    // conversation, live, media only conversation remains. A plain pop would take away media
    // alone. Nothing happens when this screen is first in the stack or not in it.
    if (it != stack.end() && it != stack.begin()) navigation->popTo(*std::prev(it), true);
}

}  // namespace tandivo
