/*
 * Builds the parts that two group forms have in common, so that both look and behave alike. A form
 * first makes its header, then installs the table beneath it, and from then on answers the table's
 * requests with the titles and cells built here. The row builders depend on the cell identifiers
 * registered during installation, so they work only with a table that registered them. Nothing is
 * remembered between calls: the name and the image are passed in each time a row is drawn.
 */
#include "messaging_ui/GroupFormRows.h"

#include "core/MyUtils.h"
#include "messaging_ui/MyContactProfileTableViewCell.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/ImageResources.h"
#include "shell/MyProfilePictureTableViewCell.h"
#include "shell/ScreenHeader.h"

namespace tandivo {
namespace {

using platform::localizedString;

constexpr double kConfirmCornerRadius = 10;

}  // namespace

// The buttons keep back and confirm as their actions. A closure that owned the form would
// therefore keep it alive through its own header, so callers should capture it weakly.
std::shared_ptr<ScreenHeader> GroupFormRows::makeHeader(const char* titleKey, std::function<void()> back,
                                                        std::function<void()> confirm) {
    auto header = std::make_shared<ScreenHeader>("pageTitle");
    header->titleLabel()->setText(localizedString(titleKey));
    header->backButton()->addAction(platform::ui::ControlEvent::TouchUpInside, std::move(back));
    auto confirmButton = header->rightButton("confirmButton", localizedString("strlocConfirm"));
    confirmButton->setCornerRadius(kConfirmCornerRadius);
    confirmButton->addAction(platform::ui::ControlEvent::TouchUpInside, std::move(confirm));
    return header;
}

// Reached through installForm, which passes the same form as source and delegate. Neither the
// header nor the table gets a frame here; the form has to lay both out.
std::shared_ptr<platform::ui::TableView> GroupFormRows::installTable(
    platform::ui::ViewController& screen, const std::shared_ptr<ScreenHeader>& header,
    std::weak_ptr<platform::ui::TableViewDataSource> source, std::weak_ptr<platform::ui::TableViewDelegate> delegate) {
    auto table = std::make_shared<platform::ui::TableView>();
    table->setIdentifier("tableView");
    // Registered before the data source is set, so the identifiers are known by the time a row is
    // asked for. The profile cell is registered as well, though no row built here uses it; it
    // serves a form that lists members.
    table->registerCell<AutoSingleLabelTableViewCell>(kCellAutoIdentifier);
    table->registerCell<MyProfilePictureTableViewCell>(kCellProfilePictureIdentifier);
    table->registerCell<MyContactProfileTableViewCell>(kCellProfileIdentifier);
    table->setEstimatedRowHeight(platform::ui::TableView::kEstimatedRowHeight);
    table->setDataSource(std::move(source));
    table->setDelegate(std::move(delegate));
    screen.view()->addSubview(header);
    screen.view()->addSubview(table);
    ScreenHeader::hideNavigationBar(screen);
    return table;
}

// Sections are numbered from Name = 0 and Picture = 1, so a form's own sections start at 2. Those
// get no title here and the form must supply its own.
std::optional<std::string> GroupFormRows::titleForHeader(int section) {
    if (section == Name) return localizedString("strlocChatCreator_Name_Header");
    if (section == Picture) return localizedString("strlocChatCreator_Image_Header");
    return std::nullopt;
}

std::optional<std::string> GroupFormRows::titleForFooter(int section) {
    if (section == Name) return localizedString("strlocChatCreator_Name_Footer");
    // An empty title rather than none: the picture section is one of the shared ones and has an
    // answer, while nullopt marks a section unknown here.
    if (section == Picture) return "";
    return std::nullopt;
}

std::shared_ptr<platform::ui::TableViewCell> GroupFormRows::nameCell(platform::ui::TableView& table,
                                                                     const std::string& name) {
    auto cell = table.dequeue<AutoSingleLabelTableViewCell>(kCellAutoIdentifier);
    // Reset first, because the cell may come back from another row with its old text and
    // accessory.
    MyUtils::resetCell(*cell);
    // The prompt is only displayed and never becomes the name, so a form must test its own stored
    // name and not the text of this row.
    cell->setMyLabelText(MyUtils::isStringEmptyOrNull(name) ? localizedString("strlocChatCreator_Name_Command") : name);
    cell->setAccessoryType(platform::ui::AccessoryType::DisclosureIndicator);
    return cell;
}

// Returns the concrete cell type, unlike nameCell, so the form can go on working with the picture
// cell itself.
std::shared_ptr<MyProfilePictureTableViewCell> GroupFormRows::pictureCell(
    platform::ui::TableView& table, const std::optional<platform::media::Image>& image) {
    auto cell = table.dequeue<MyProfilePictureTableViewCell>(kCellProfilePictureIdentifier);
    MyUtils::resetCell(*cell);
    // The chosen image wins; the group icon is loaded only when there is none.
    cell->setImage(image ? *image : groupIcon());
    cell->label()->setText(localizedString("strlocChatCreator_Image_Command"));
    cell->setAccessoryType(platform::ui::AccessoryType::DisclosureIndicator);
    return cell;
}

platform::media::Image GroupFormRows::groupIcon() { return ImageResources::imageNamed("icon_group_thread.png"); }

}  // namespace tandivo
