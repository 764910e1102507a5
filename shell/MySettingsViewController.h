#pragma once
// A settings page with one row that opens the profile, and a save action that runs a message-sending load
// test. Nothing in the application opens it yet. Made with ViewController::create by whoever pushes it;
// main queue only.
#include <memory>

#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class TableView;
class Timer;
}  // namespace platform::ui

namespace tandivo {

class ScreenHeader;

class MySettingsViewController : public platform::ui::ViewController,
                                 public platform::ui::TableViewDataSource,
                                 public platform::ui::TableViewDelegate {
public:
    static constexpr const char* kLoadTestConversationId = "-LTYDCRGyLOMtcGOAail";
    static constexpr int kLoadTestMessages = 3000;
    static constexpr int64_t kLoadTestIntervalMs = 100;

    MySettingsViewController() = default;
    ~MySettingsViewController() override;

    // Sends the texts "0" to "2999" to the load-test conversation, one every 0.1 s of World time, without
    // waiting for any completion; the main queue stays free in between. Stops when the screen is let go.
    void onClick_Save();

    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }

    int numberOfRows(platform::ui::TableView&, int section) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int section) override;
    std::optional<std::string> titleForFooter(platform::ui::TableView&, int section) override;
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void sendLoadTestMessage(int index);

    std::shared_ptr<ScreenHeader> header_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::Timer> loadTest_;
    int nextLoadTestMessage_ = 0;
};

}  // namespace tandivo
