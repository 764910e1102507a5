#pragma once
// The group editor: a new name (the multi-line editor) and a new round picture (library, then circular
// crop) for a private group, written on confirm through the conversations manager (the picture as
// 800 × 800 and 200 × 200 PNGs). Nothing new pops without a write; a failed write shows the connection
// error and keeps the input. The input lives only in the screen. Made with initWithConversation and pushed
// by the conversation settings; main queue only.
#include <memory>
#include <optional>
#include <string>

#include "conversations/MyTD_Conversation.h"
#include "platform/media/image.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"
#include "shell/ScreenProgressOverlay.h"

namespace platform::ui {
class TableView;
}  // namespace platform::ui

namespace tandivo {

class CircularPictureChooser;
class ScreenHeader;

class MyChatSettingsModifyViewController : public platform::ui::ViewController,
                                           public platform::ui::TableViewDataSource,
                                           public platform::ui::TableViewDelegate {
public:
    enum Section { Name, Picture, SectionCount };

    static std::shared_ptr<MyChatSettingsModifyViewController> initWithConversation(std::string conversationId);
    explicit MyChatSettingsModifyViewController(std::string conversationId)
        : conversationId_(std::move(conversationId)) {}

    void onClick_back();
    void onClick_confirm();
    // Reads the conversation again; the table follows on the main queue.
    void reloadData();
    void profilePictureButtonPressed();

    const std::optional<MyTD_Conversation>& conversation() const { return conversation_; }
    const std::optional<std::string>& conversationName() const { return conversationName_; }
    const std::optional<platform::media::Image>& conversationImage() const { return conversationImage_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    ScreenProgressOverlay& progressOverlay() { return overlay_; }

    int numberOfSections(platform::ui::TableView&) override { return SectionCount; }
    int numberOfRows(platform::ui::TableView&, int) override { return 1; }
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int section) override;
    std::optional<std::string> titleForFooter(platform::ui::TableView&, int section) override;
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    std::weak_ptr<MyChatSettingsModifyViewController> weakSelf();
    void editName();
    // The screen's save: nothing new pops at once; otherwise the write, then pop or the error.
    void updateConversation();

    std::string conversationId_;
    std::optional<MyTD_Conversation> conversation_;
    std::optional<std::string> conversationName_;
    std::optional<platform::media::Image> conversationImage_;
    std::shared_ptr<CircularPictureChooser> picker_;
    ScreenProgressOverlay overlay_;
    std::shared_ptr<ScreenHeader> header_;
    std::shared_ptr<platform::ui::TableView> tableView_;
};

}  // namespace tandivo
