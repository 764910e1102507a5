#pragma once
// The live video session of a conversation: joins the session with the member's token, publishes the own
// camera and microphone under the member's id, shows the other participants live in the tiles of a one-,
// four- or six-tile layout (by their number until the member picks one) and lists the rest, unsubscribed,
// below. The member swaps a listed participant into a tile, opens a participant's profile or the
// conversation's media (staying connected), turns the own microphone and camera on and off, swaps the
// camera and leaves. A log-out or the screen's release leaves the session too. Pushed by the conversation
// screen; main queue only, where the session's callbacks also arrive.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live_video/LiveSubscriberRetry.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"
#include "platform/video/video_publisher_delegate.h"
#include "platform/video/video_session_delegate.h"
#include "platform/video/video_subscriber_delegate.h"
#include "posts_ui/CoalescedReload.h"
#include "shell/ScreenProgressOverlay.h"

namespace platform::ui {
class AlertController;
class Label;
class View;
}  // namespace platform::ui
namespace platform::video {
class VideoPublisher;
class VideoSession;
}  // namespace platform::video

namespace tandivo {

class MyLiveStreaming_Stream;
class MyLiveStreamingInterface;

class MyLiveStreamingViewController : public platform::ui::ViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public platform::video::VideoSessionDelegate,
                                      public platform::video::VideoPublisherDelegate,
                                      public platform::video::VideoSubscriberDelegate {
public:
    using Element = std::shared_ptr<MyLiveStreaming_Stream>;

    // initSession:withToken:withConversationId:
    MyLiveStreamingViewController(std::string sessionId, std::string token, std::string conversationId);
    ~MyLiveStreamingViewController() override;

    // One layout pass on the main queue soon; a burst of calls makes one pass.
    void refresh();
    void setVisualization_01() { fill(1); }
    void setVisualization_04() { fill(4); }
    void setVisualization_06() { fill(6); }
    void showVideoStream(const Element& element, const std::shared_ptr<platform::ui::View>& onView,
                         const std::shared_ptr<platform::ui::Label>& withLabel);
    void subscribeStreamElement(const Element& element);
    void unsubscribeStreamElement(const Element& element);
    // Swaps the places of a and b in the list; a pass follows. Nothing for the same stream or one not listed.
    void switchPositionOfStream(const Element& a, const Element& b);
    // nullptr past the end.
    Element getLiveStreamAtIndex(int index);
    Element getLiveStreamNoShownAtIndex(int index);
    void openShownPersonInfo();
    void openNotShownPersonInfo();
    void openInfoUserSelected();
    void refreshMyGUI();
    void connectToVideoSession();

    void onClick_Back();
    void onClick_AudioOn();
    void onClick_AudioOff();
    void onClick_VideoOn();
    void onClick_VideoOff();
    void onClick_swapCamera();
    void onClick_openMedia();
    // The info button of tile number (1 to 6).
    void onClick_Info(int number);
    void onClick_Visualization(int type);

    const std::string& sessionId() const { return sessionId_; }
    const std::string& token() const { return sessionToken_; }
    const std::string& conversationId() const { return conversationId_; }
    bool visualizationCustom() const { return visualizationCustom_; }
    int currentVisualizationType() const { return currentVisualizationType_; }
    const Element& streamSelected() const { return streamSelected_; }
    // Copies of the lists.
    std::vector<Element> streams();
    std::vector<Element> streamsNotShown();
    const std::shared_ptr<platform::video::VideoSession>& session() const { return session_; }
    const std::shared_ptr<platform::video::VideoPublisher>& publisher() const { return publisher_; }
    std::shared_ptr<MyLiveStreamingInterface> interface() const { return interface_; }
    ScreenProgressOverlay& progressOverlay() { return overlay_; }

    // Participants table.
    int numberOfSections(platform::ui::TableView&) override { return 1; }
    int numberOfRows(platform::ui::TableView&, int) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int) override { return std::string(); }
    std::optional<std::string> titleForFooter(platform::ui::TableView&, int) override { return std::string(); }
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

    // The session's callbacks.
    void sessionDidConnect(platform::video::VideoSession&) override;
    void sessionDidDisconnect(platform::video::VideoSession&) override;
    void sessionDidFail(platform::video::VideoSession&, const platform::Error& error) override;
    void streamCreated(platform::video::VideoSession&, const std::shared_ptr<platform::video::VideoStream>& stream) override;
    void streamDestroyed(platform::video::VideoSession&, const std::shared_ptr<platform::video::VideoStream>& stream) override;
    void publisherDidFail(platform::video::VideoPublisher&, const platform::Error& error) override;
    void subscriberDidConnect(platform::video::VideoSubscriber& subscriber) override;
    void subscriberDidFail(platform::video::VideoSubscriber& subscriber, const platform::Error& error) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    std::weak_ptr<MyLiveStreamingViewController> weakSelf();
    void wireButtons();
    void layoutPass();
    // Fills the tiles of layout type with the first elements; the rest are unsubscribed and listed.
    void fill(int type);
    // The subscriber of element failed (at once, later, or gave no view): it waits before the next try.
    // Answers whether to alert: only the first failure since the stream last connected does.
    bool noteSubscriberFailure(const Element& element);
    // Empties a tile that shows nobody, or somebody it no longer should.
    static void clearTile(platform::ui::View& onView, platform::ui::Label& label);
    void showSubscriberAlert(const std::string& name);
    // A sheet with cancel and the profile action; the caller adds the rest.
    std::shared_ptr<platform::ui::AlertController> personSheet();
    void presentSheet(const std::shared_ptr<platform::ui::AlertController>& sheet);
    // The session ends for this member: disconnected (or, failing that, dropped) and the screen popped.
    void leaveForLogOut();
    Element elementWithId(const std::string& streamId);

    const std::string sessionId_;
    const std::string sessionToken_;
    const std::string conversationId_;

    // Both lists live on the main queue; the locks keep their one order (streams first) all the same.
    platform::RankedMutex streamsLock_;
    std::vector<Element> streams_;           // guarded by streamsLock_
    platform::RankedMutex streamsNotShownLock_;
    std::vector<Element> streamsNotShown_;   // guarded by streamsNotShownLock_

    bool listedOnce_ = false;  // the participants table has been loaded by a pass
    bool visualizationCustom_ = false;
    int currentVisualizationType_ = 1;
    Element streamSelected_;
    std::shared_ptr<platform::video::VideoSession> session_;
    std::shared_ptr<platform::video::VideoPublisher> publisher_;
    LiveSubscriberRetry retry_;
    CoalescedReload pass_;
    ScreenProgressOverlay overlay_;
    platform::Subscription loggedOut_;
    std::shared_ptr<MyLiveStreamingInterface> interface_;
};

}  // namespace tandivo
