#pragma once
// The media messages of one conversation, newest first: tapping a row opens its file in its viewer, and
// the right button sends a new medium into the conversation through the attach choices. The list follows
// the messages added to this conversation while it shows. Made with initWithConversation and pushed;
// main queue only.
#include <memory>
#include <string>
#include <vector>

#include "conversations/MyTD_Message.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"
#include "shell/ScreenProgressOverlay.h"

namespace platform::ui {
class TableView;
}

namespace tandivo {

class ScreenHeader;

class MyChatMediaViewController : public platform::ui::ViewController,
                                  public platform::ui::TableViewDataSource,
                                  public platform::ui::TableViewDelegate {
public:
    static std::shared_ptr<MyChatMediaViewController> initWithConversation(const std::string& conversationId);
    explicit MyChatMediaViewController(std::string conversationId) : conversationId_(std::move(conversationId)) {}

    void onClick_back();
    void onClick_RightButton();
    void reloadData();

    const std::vector<MyTD_Message>& toShow() const { return toShow_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    ScreenProgressOverlay& progressOverlay() { return overlay_; }

    int numberOfSections(platform::ui::TableView&) override { return 1; }
    int numberOfRows(platform::ui::TableView&, int) override { return static_cast<int>(toShow_.size()); }
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int) override { return std::string(); }
    std::optional<std::string> titleForFooter(platform::ui::TableView&, int) override { return std::string(); }
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    std::weak_ptr<MyChatMediaViewController> weakSelf();
    void addObservers();
    void removeObservers();

    std::string conversationId_;
    std::vector<MyTD_Message> toShow_;
    platform::Subscription observerMessageChatChanges_;
    ScreenProgressOverlay overlay_;
    std::shared_ptr<ScreenHeader> header_;
    std::shared_ptr<platform::ui::TableView> tableView_;
};

}  // namespace tandivo
