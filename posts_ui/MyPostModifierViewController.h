#pragma once
// The post editor: a new post or a change of one of the member's posts, one table section per field
// (type, section, title, message, the date of an event, attachments), each row opening its picker or
// editor. Save checks the fields, uploads the new attachments one at a time and then publishes or rewrites
// the post through the posts manager; a failed save keeps every field and what was already uploaded, but
// for the new attachments of a refused publication or change, whose files the posts manager deleted: the
// next save uploads them again. Works on its own copy of the post. Late answers do nothing once the editor
// is gone. Made with ViewController::create (or the two init functions) and pushed; main queue only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/MyTD_Media.h"
#include "platform/foundation/error.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"
#include "posts/MyTD_Post.h"
#include "shell/ScreenProgressOverlay.h"

namespace platform::ui {
class Button;
class TableView;
}  // namespace platform::ui

namespace tandivo {

class ScreenHeader;
class TextEditorViewController;

class MyPostModifierViewController : public platform::ui::ViewController,
                                     public platform::ui::TableViewDataSource,
                                     public platform::ui::TableViewDelegate {
public:
    static constexpr const char* kCellAutoIdentifier = "bCellAutoIdentifier";
    static constexpr const char* kCellPostMediaIdentifier = "bCellPostMediaIdentifier";
    static constexpr double kMediaRowHeight = 120;
    // The fields, numbered as getSection takes them.
    enum Field { PostType, Section, Title, Message, EventDate, Medias };
    // The section of a field the current layout does not show; matches no table section.
    static constexpr int kAbsentSection = 99;

    static std::shared_ptr<MyPostModifierViewController> initToCreate();
    static std::shared_ptr<MyPostModifierViewController> initWithPostToModify(const MyTD_Post& post);

    // A new post ("TYPE_NORMAL", with its new id; nothing written).
    MyPostModifierViewController();
    // A change of post; its attachments start as their media cache records.
    explicit MyPostModifierViewController(MyTD_Post post);

    // The table section of field in the current post's layout, or kAbsentSection.
    int getSection(int field) const;
    int getTotalSection() const;

    // Reloads the table on the main queue.
    void reloadData();
    void onClick_Save();
    void onClick_Back();
    // The attachment cell's two actions.
    void cell_OnCLickTrash_onMedia(const MyTD_Media& media);
    void cell_OnCLickModify_onMedia(const MyTD_Media& media);

    // Save steps.
    void uploadingMedias();
    void createPost();
    void modifyPost();
    void postSavedSuccess();
    void postSavedError(const std::string& message);
    void createConfirmClose();

    bool isToModify() const { return isToModify_; }
    bool somethingChanged() const { return somethingChanged_; }
    const MyTD_Post& postToUpload() const { return postToUpload_; }
    // The post handed over to be changed, as it stands in the editor; none for a new post.
    std::optional<MyTD_Post> postToModify() const;
    const std::vector<MyTD_Media>& medias() const { return medias_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    std::shared_ptr<ScreenHeader> header() const { return header_; }
    ScreenProgressOverlay& progressOverlay() { return overlay_; }

    int numberOfSections(platform::ui::TableView&) override { return getTotalSection(); }
    int numberOfRows(platform::ui::TableView&, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int section) override;
    std::optional<std::string> titleForFooter(platform::ui::TableView&, int section) override;
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) override;
    std::optional<double> estimatedHeightForRow(platform::ui::TableView&, platform::ui::IndexPath) override {
        return platform::ui::TableView::kEstimatedRowHeight;
    }
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    std::weak_ptr<MyPostModifierViewController> weakSelf();
    // The field shown in a table section, or none.
    std::optional<Field> fieldAt(int section) const;
    bool isEvent() const;
    // A one-label row: its value, or the prompt that stands for a missing one.
    struct RowText {
        std::string text;
        bool prompt = false;
    };
    RowText row(Field field) const;
    void markChanged();
    // Pushes the one-choice picker; chosen gets a first id that is not empty.
    void pushChoice(const std::vector<std::string>& selected, std::vector<std::string> ids,
                    std::vector<std::string> values, const char* titleKey,
                    std::function<void(MyPostModifierViewController&, const std::string&)> chosen);
    // Pushes editor, whose saved text replaces the field when it differs.
    void pushTextEditor(const std::shared_ptr<TextEditorViewController>& editor, std::string MyTD_Post_Main::*field);
    void pickPostType();
    void pickSection();
    void pickEventDate();
    void editTitle();
    void editMessage();
    void addMedia();
    // Writes record into the media cache unless it stands there as it is.
    void cacheRecord(const MyTD_Media& record);
    // Starts the upload of the record at index, the position-th attachment.
    void upload(size_t index, int64_t position, const std::string& postMediaId);
    // The completion of a publication or rewrite.
    std::function<void(const std::optional<MyTD_Post>&, const std::optional<platform::Error>&)> postSaved();
    // Runs step on the Device's main queue, later, when the editor still lives then.
    void onMainLater(std::function<void(MyPostModifierViewController&)> step);

    MyTD_Post postToUpload_;
    bool isToModify_ = false;
    bool somethingChanged_ = false;
    std::vector<MyTD_Media> medias_;
    // The media ids of the attachments the post held when handed over: a refused save keeps their files.
    std::set<std::string> publishedMediaIds_;
    // Each record as the media cache holds it, by media id, so an upload round writes only what changed.
    std::map<std::string, MyTD_Media> cached_;
    ScreenProgressOverlay overlay_;
    std::shared_ptr<ScreenHeader> header_;
    std::shared_ptr<platform::ui::TableView> tableView_;
};

}  // namespace tandivo
