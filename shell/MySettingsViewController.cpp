/*
 * Shows a one-row table under a header and, from the header's right button, runs a timed series of
 * numbered messages. The table asks this page for its row, and a tap on that row pushes the
 * profile page. The button's action starts a repeating timer whose ticks take the next number from
 * a shared counter and pass it to the messages manager. Timer and counter are used without a lock,
 * so both belong to the main queue.
 */
#include "shell/MySettingsViewController.h"

#include "conversations/MyTD_Messages_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/timer.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/MyProfilePictureTableViewCell.h"
#include "shell/MyProfileViewController.h"
#include "shell/ScreenHeader.h"

namespace tandivo {

namespace {
constexpr const char* kCellAutoIdentifier = "bCellAutoIdentifier";
constexpr const char* kCellProfileIdentifier = "bCellProfileIdentifier";
}  // namespace

MySettingsViewController::~MySettingsViewController() {
    // The main queue keeps a scheduled timer alive: without this the sends would go on after the page.
    if (loadTest_) loadTest_->end();
}

void MySettingsViewController::viewDidLoad() {
    // The page owns the header and the table, so the button's action, the data source and the
    // delegate get a weak pointer; a strong one in the action would form a cycle and keep the
    // page, and its timer, alive.
    std::weak_ptr<MySettingsViewController> weak =
        std::static_pointer_cast<MySettingsViewController>(shared_from_this());
    header_ = std::make_shared<ScreenHeader>("pageTitle");
    header_->titleLabel()->setText(platform::localizedString("strloc_tabbar_settings"));
    header_->backButton()->setHidden(true);
    header_->rightButton("saveButton", platform::localizedString("strlocSave"))
        ->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
            if (auto self = weak.lock()) self->onClick_Save();
        });
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("tableView");
    tableView_->registerCell<AutoSingleLabelTableViewCell>(kCellAutoIdentifier);
    tableView_->registerCell<MyProfilePictureTableViewCell>(kCellProfileIdentifier);
    tableView_->setEstimatedRowHeight(platform::ui::TableView::kEstimatedRowHeight);
    tableView_->setDataSource(weak);
    tableView_->setDelegate(weak);
    view()->addSubview(header_);
    view()->addSubview(tableView_);
}

// Reloading on each appearance runs cellForRow again, so the row calls showOwnProfile anew after a
// return from the profile page.
void MySettingsViewController::viewWillAppear(bool) {
    ScreenHeader::hideNavigationBar(*this);
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(false);
    tableView_->reloadData();
}

void MySettingsViewController::viewDidLayoutSubviews() {
    tableView_->setFrame(ScreenHeader::placeAtTop(*header_, view()->bounds()));
}

int MySettingsViewController::numberOfRows(platform::ui::TableView&, int) { return 1; }

std::optional<std::string> MySettingsViewController::titleForHeader(platform::ui::TableView&, int) {
    return std::string();
}

std::optional<std::string> MySettingsViewController::titleForFooter(platform::ui::TableView&, int) {
    return std::string();
}

std::optional<double> MySettingsViewController::heightForRow(platform::ui::TableView&, platform::ui::IndexPath) {
    return MyProfilePictureTableViewCell::kHeight;
}

std::shared_ptr<platform::ui::TableViewCell> MySettingsViewController::cellForRow(platform::ui::TableView& table,
                                                                                  platform::ui::IndexPath) {
    auto cell = table.dequeue<MyProfilePictureTableViewCell>(kCellProfileIdentifier);
    cell->showOwnProfile();
    return cell;
}

void MySettingsViewController::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    // Outside a navigation stack there is nowhere to push, and the tap just clears the selection.
    if (auto navigation = navigationController()) {
        navigation->push(ViewController::create<MyProfileViewController>(), true);
    }
}

void MySettingsViewController::onClick_Save() {
    platform::assertMainQueue("MySettingsViewController::onClick_Save");
    // A second press replaces the running series instead of adding one beside it: the old timer
    // stops before the counter returns to 0, so two timers never share the counter.
    if (loadTest_) loadTest_->invalidate();
    nextLoadTestMessage_ = 0;
    std::weak_ptr<MySettingsViewController> weak =
        std::static_pointer_cast<MySettingsViewController>(shared_from_this());
    loadTest_ = platform::ui::Timer::schedule(kLoadTestIntervalMs, true, [weak](platform::ui::Timer& timer) {
        auto self = weak.lock();
        if (!self) return timer.invalidate();
        const int index = self->nextLoadTestMessage_++;
        // The counter is already one past index here. On the tick with index 2999 it reaches 3000,
        // so the timer stops and that last message is still sent below. At 100 ms a tick, the
        // whole series takes about 300 seconds.
        if (self->nextLoadTestMessage_ >= kLoadTestMessages) timer.invalidate();
        self->sendLoadTestMessage(index);
    });
}

void MySettingsViewController::sendLoadTestMessage(int index) {
    platform::systemLog(platform::format("Sending message rotation %d", {index}));
    auto messages = MyTandivo::dataManager().messagesManager();
    // Without a messages manager this number is dropped, not retried: the caller has already
    // advanced the counter, and the next tick goes on with the following one.
    if (!messages) return;
    // The completion captures the number alone, not the page, so it can still run after the page
    // is gone.
    messages->sendMessageText(platform::format("%d", {index}), kLoadTestConversationId,
                              [index](const std::optional<MyTD_Message>&, const std::optional<platform::Error>&) {
                                  platform::systemLog(platform::format("Message Text rotation Sent %d", {index}));
                              });
}

}  // namespace tandivo
