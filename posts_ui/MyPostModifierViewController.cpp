/*
 * Edits a new or existing post as a table with one section for each field. The post type chooses
 * which fields appear and in what order, so section numbers are turned into fields through fieldAt
 * before anything is shown or opened. A tap pushes a picker or a text editor; its answer is
 * written into postToUpload_ or, for attachments, into medias_, then marked with markChanged and
 * shown by a queued reload. The callbacks hold the page weakly, so an answer that comes after it
 * is gone is dropped. The change mark decides whether going back asks first.
 */
#include "posts_ui/MyPostModifierViewController.h"

#include <algorithm>
#include <array>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "messaging_ui/MyMediaPickerViewController.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "posts/MyTD_Posts_Manager.h"
#include "posts/MyTD_Sections_Manager.h"
#include "posts_ui/MyPostModifierMediaTableViewCell.h"
#include "posts_ui/PostEventDates.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/ConfirmCloseAlert.h"
#include "shell/MainQueueHop.h"
#include "shell/MyModifierStringOneLineViewController.h"
#include "shell/MyModifierStringViewController.h"
#include "shell/MyPickerStringMultiValueKeyViewController.h"
#include "shell/ScreenHeader.h"

namespace tandivo {
namespace {

using platform::localizedString;
using Ids = MyPickerStringMultiValueKeyViewController::Ids;

constexpr const char* kTypeNormal = "TYPE_NORMAL";
constexpr const char* kTypeEvent = "TYPE_EVENT";

// The table section of each field in the two layouts.
struct FieldPlace {
    int normal;
    int event;
};
// Indexed by the Field value, so the rows must stay in the order of that enum. Within a column the
// numbers must run from 0 without gaps, since the table asks for each section up to the count
// below.
constexpr std::array<FieldPlace, 6> kPlaces = {{
    {0, 0},                                               // post type
    {1, 1},                                               // section
    {2, 3},                                               // title
    {3, 4},                                               // message
    {MyPostModifierViewController::kAbsentSection, 2},    // event date
    {4, 5},                                               // attachments
}};
// One more than the highest number in the matching column of kPlaces: 4 for a normal post and 5
// for an event. A field added there must be counted here too.
constexpr int kNormalSections = 5;
constexpr int kEventSections = 6;

}  // namespace

std::shared_ptr<MyPostModifierViewController> MyPostModifierViewController::initToCreate() {
    return create<MyPostModifierViewController>();
}

std::shared_ptr<MyPostModifierViewController> MyPostModifierViewController::initWithPostToModify(const MyTD_Post& post) {
    return create<MyPostModifierViewController>(post);
}

MyPostModifierViewController::MyPostModifierViewController() {
    // Without a posts manager the page still gets a post with a type, so that the full normal
    // layout appears instead of the type row alone.
    if (const auto posts = MyTandivo::dataManager().postsManager()) {
        postToUpload_ = posts->createNewEmptyPostWithType(kTypeNormal);
    } else {
        postToUpload_.details.post_type = kTypeNormal;
    }
}

// Builds medias_ with one record for each attachment, in the order of the post. Later edits of
// attachments work on these records, not on the post's own list.
MyPostModifierViewController::MyPostModifierViewController(MyTD_Post post)
    : postToUpload_(std::move(post)), isToModify_(true) {
    // Read from the member, because the parameter has already been moved from.
    const std::string& postId = postToUpload_.details.postId;
    for (const MyTD_Post_Main_Media& attachment : postToUpload_.main.medias.elements) {
        if (auto cached = attachment.getMedia(postId)) {
            // The copy must be made before the move on the next line, which leaves the record
            // without its content. A record without an id is filed under the empty text.
            cached_[cached->mediaId.value_or("")] = *cached;
            medias_.push_back(std::move(*cached));
            continue;
        }
        // Not in this Device's cache: described by the attachment itself, so it stays in the post as it
        // is, already uploaded.
        MyTD_Media described;
        described.mediaId = MyTD_Media_Manager::getPost_MediaId(postId, attachment.mediaId);
        described.media_type = attachment.file_type;
        described.caption = attachment.caption;
        // Also what the attachment's row looks at to show it as uploaded.
        described.data_url = attachment.file_url;
        described.data_size = attachment.file_size;
        described.thumbnail_url = attachment.thumbnail_url;
        described.thumbnail_width = attachment.thumbnail_width;
        described.thumbnail_height = attachment.thumbnail_height;
        described.timestamp_update = attachment.timestamp_update;
        medias_.push_back(std::move(described));
    }
    // Taken once all records are in and before any edit, so the set holds the ids the post came
    // with; removing an attachment from medias_ does not shorten it.
    for (const MyTD_Media& record : medias_) publishedMediaIds_.insert(record.mediaId.value_or(""));
}

std::weak_ptr<MyPostModifierViewController> MyPostModifierViewController::weakSelf() {
    // Needs a shared_ptr that already owns the page, so it must not be called from a constructor.
    return std::static_pointer_cast<MyPostModifierViewController>(shared_from_this());
}

// Gives a copy of the post with the edits made so far, or none when the page is creating a post.
std::optional<MyTD_Post> MyPostModifierViewController::postToModify() const {
    return isToModify_ ? std::optional(postToUpload_) : std::nullopt;
}

// The step is given the page as an argument, so it has no need to capture it; a captured
// shared_ptr would keep a closed page alive until the step had run. If the page is gone by then,
// the step is skipped.
void MyPostModifierViewController::onMainLater(std::function<void(MyPostModifierViewController&)> step) {
    MainQueueHop()([weak = weakSelf(), step = std::move(step)] {
        if (auto self = weak.lock()) step(*self);
    });
}

// Layout -----------------------------------------------------------------------------------------------

bool MyPostModifierViewController::isEvent() const { return postToUpload_.details.post_type == kTypeEvent; }

int MyPostModifierViewController::getSection(int field) const {
    // Guards the array access below: a number outside the enum is answered as an absent field.
    if (field < PostType || field > Medias) return kAbsentSection;
    const std::string& type = postToUpload_.details.post_type;
    if (type == kTypeNormal) return kPlaces[field].normal;
    if (type == kTypeEvent) return kPlaces[field].event;
    // Any other type gets the type row only, so that one of the known types is picked.
    return field == PostType ? 0 : kAbsentSection;
}

int MyPostModifierViewController::getTotalSection() const {
    const std::string& type = postToUpload_.details.post_type;
    if (type == kTypeNormal) return kNormalSections;
    if (type == kTypeEvent) return kEventSections;
    // Matches getSection, which places only the type row, at 0, for an unknown type.
    return 1;
}

// The reverse of getSection, found by trying each field in turn. Section 2 is the title in a
// normal post but the date in an event. Fields missing from the layout answer kAbsentSection,
// which therefore must not equal a section number the table uses.
std::optional<MyPostModifierViewController::Field> MyPostModifierViewController::fieldAt(int section) const {
    for (int field = PostType; field <= Medias; ++field) {
        if (getSection(field) == section) return static_cast<Field>(field);
    }
    return std::nullopt;
}

// Screen -----------------------------------------------------------------------------------------------

void MyPostModifierViewController::viewDidLoad() {
    // The page owns the header, whose buttons own these actions; a strong reference in them would
    // form a cycle and the page would never be freed.
    const auto weak = weakSelf();
    header_ = std::make_shared<ScreenHeader>("pageTitle");
    header_->titleLabel()->setText(
        localizedString(isToModify_ ? "strlocPostCreator_Modifier_Title" : "strlocPostCreator_Creator_Title"));
    header_->backButton()->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_Back();
    });
    header_->rightButton("saveButton", localizedString("strlocSave"))
        ->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
            if (auto self = weak.lock()) self->onClick_Save();
        });
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("tableView");
    // Both cell classes must be registered before the first reload, under the same identifiers
    // that cellForRow asks for.
    tableView_->registerCell<AutoSingleLabelTableViewCell>(kCellAutoIdentifier);
    tableView_->registerCell<MyPostModifierMediaTableViewCell>(kCellPostMediaIdentifier);
    tableView_->setEstimatedRowHeight(platform::ui::TableView::kEstimatedRowHeight);
    tableView_->setDataSource(weak);
    tableView_->setDelegate(weak);
    auto root = view();
    root->addSubview(header_);
    root->addSubview(tableView_);
}

void MyPostModifierViewController::viewWillAppear(bool) {
    ScreenHeader::hideNavigationBar(*this);
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(true);
    // Runs at each appearance, so the rows are read anew on the return from a pushed page.
    reloadData();
}

void MyPostModifierViewController::viewDidLayoutSubviews() {
    // placeAtTop positions the header and answers the frame that the table takes.
    tableView_->setFrame(ScreenHeader::placeAtTop(*header_, view()->bounds()));
}

void MyPostModifierViewController::reloadData() {
    onMainLater([](MyPostModifierViewController& self) {
        // The table does not exist before viewDidLoad, so a reload that runs earlier does nothing.
        if (self.tableView_) self.tableView_->reloadData();
    });
}

// Table ------------------------------------------------------------------------------------------------

int MyPostModifierViewController::numberOfRows(platform::ui::TableView&, int section) {
    const auto field = fieldAt(section);
    if (!field) return 0;
    // The attachments section starts with the row that adds one: three attachments make four rows,
    // and none still leaves one.
    return *field == Medias ? static_cast<int>(medias_.size()) + 1 : 1;
}

std::optional<std::string> MyPostModifierViewController::titleForHeader(platform::ui::TableView&, int section) {
    const auto field = fieldAt(section);
    if (!field) return std::string();
    switch (*field) {
        case PostType: return localizedString("strlocPostCreator_ChoosePostType_Title");
        case Section: return localizedString("strlocPostCreator_ChooseSection_Title");
        case Title:
            return localizedString(isEvent() ? "strlocPostCreator_Choose_Event_Title" : "strlocPostCreator_ChooseTitle_Title");
        case Message: return localizedString("strlocPostCreator_ChooseMessage_Title");
        case EventDate: return localizedString("strlocPostCreator_Choose_Event_Date");
        case Medias: return localizedString("strlocPostCreator_ChooseMedia_Title");
    }
    return std::string();
}

std::optional<std::string> MyPostModifierViewController::titleForFooter(platform::ui::TableView&, int section) {
    // A section without a field compares unequal to EventDate and so gets the empty footer.
    return fieldAt(section) == EventDate ? localizedString("strlocPostCreator_Type_Event_Footer") : std::string();
}

std::optional<double> MyPostModifierViewController::heightForRow(platform::ui::TableView&,
                                                                 platform::ui::IndexPath indexPath) {
    // Only the attachment rows have a fixed height; row 0, which adds one, sizes itself to its
    // text like the other fields.
    if (fieldAt(indexPath.section) == Medias && indexPath.row >= 1) return kMediaRowHeight;
    return platform::ui::TableView::kAutomaticDimension;
}

MyPostModifierViewController::RowText MyPostModifierViewController::row(Field field) const {
    const MyTD_Post_Details& details = postToUpload_.details;
    const MyTD_Post_Main& main = postToUpload_.main;
    // The second value marks the text as a prompt, which cellForRow shows in grey.
    const auto prompt = [](const char* key) { return RowText{localizedString(key), true}; };
    switch (field) {
        case PostType: {
            const auto types = MyTD_Post::getAllPostType();
            // Checked first, so that an unknown type shows the prompt rather than a description of
            // something that cannot be picked.
            const bool known = std::find(types.begin(), types.end(), details.post_type) != types.end();
            return known ? RowText{MyTD_Post::getPostTypeDescription(details.post_type)}
                         : prompt("strlocPostCreator_ChoosePostType_PlaceHolder");
        }
        case Section: {
            const auto sections = MyTandivo::dataManager().sectionsManager();
            // No sections manager, no section id and an id the manager does not find all end in
            // the same prompt.
            const auto section = sections && !MyUtils::isStringEmptyOrNull(details.sectionId)
                                     ? sections->getSection(details.sectionId)
                                     : std::nullopt;
            return section ? RowText{section->details.getTitleWithSpecialization()}
                           : prompt("strlocPostCreator_ChooseSection_PlaceHolder");
        }
        case Title:
            if (!MyUtils::isStringEmptyOrNull(main.title)) return {main.title};
            return prompt(isEvent() ? "strlocPostCreator_Choose_Event_Title_PlaceHolder"
                                    : "strlocPostCreator_ChooseTitle_PlaceHolder");
        case Message:
            return MyUtils::isStringEmptyOrNull(main.message) ? prompt("strlocPostCreator_ChooseMessage_PlaceHolder") : RowText{main.message};
        case EventDate:
            return main.event_date > 0
                       ? RowText{platform::DateFormatter::current("EEEE dd MMMM").format(main.event_date)}
                       : prompt("strlocPostCreator_Choose_Event_Date_PlaceHolder");
        case Medias: return prompt("strlocPostCreator_ChooseMedia_PlaceHolder");
    }
    return {};
}

std::shared_ptr<platform::ui::TableViewCell> MyPostModifierViewController::cellForRow(platform::ui::TableView& table,
                                                                                      platform::ui::IndexPath indexPath) {
    const auto field = fieldAt(indexPath.section);
    // Row 1 is attachment 0. The clamp keeps row 0 from turning into a huge unsigned number; the
    // row test on the next line then keeps it out of the attachment branch.
    const size_t mediaIndex = static_cast<size_t>(std::max(indexPath.row - 1, 0));
    // The size is checked because medias_ shrinks at once when an attachment is removed, while the
    // table reloads later. A row asked for in between falls through to the label cell below.
    if (field == Medias && indexPath.row >= 1 && mediaIndex < medias_.size()) {
        auto cell = table.dequeue<MyPostModifierMediaTableViewCell>(kCellPostMediaIdentifier);
        MyUtils::resetCell(*cell);
        cell->setWithMedia(medias_[mediaIndex], std::static_pointer_cast<MyPostModifierViewController>(shared_from_this()));
        return cell;
    }
    auto cell = table.dequeue<AutoSingleLabelTableViewCell>(kCellAutoIdentifier);
    MyUtils::resetCell(*cell);
    const RowText shown = field ? row(*field) : RowText{};
    // A prompt in grey, as the profile's, so it never reads as a value.
    cell->myLabel()->setTextColor(shown.prompt ? platform::ui::Color::gray() : platform::ui::Color::black());
    cell->setAccessoryType(platform::ui::AccessoryType::DisclosureIndicator);
    cell->setMyLabelText(shown.text);
    return cell;
}

void MyPostModifierViewController::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    // Done first, so the row is not still highlighted when the member comes back from the pushed
    // page.
    table.deselectRow(indexPath, true);
    const auto field = fieldAt(indexPath.section);
    if (!field) return;
    switch (*field) {
        case PostType: return pickPostType();
        case Section: return pickSection();
        case Title: return editTitle();
        case Message: return editMessage();
        case EventDate: return pickEventDate();
        case Medias:
            // Attachment rows do not react to a tap on the row; their own buttons do the work.
            if (indexPath.row == 0) addMedia();
            return;
    }
}

// Pickers and editors ----------------------------------------------------------------------------------

void MyPostModifierViewController::markChanged() { somethingChanged_ = true; }

// Shared by the type, section and date choices. ids and values are parallel lists: the text at a
// position is shown for the id at the same position, and the id goes to chosen. chosen decides
// whether the value is new and calls markChanged itself. Without a navigation controller nothing
// opens.
void MyPostModifierViewController::pushChoice(const std::vector<std::string>& selected, std::vector<std::string> ids,
                                              std::vector<std::string> values, const char* titleKey,
                                              std::function<void(MyPostModifierViewController&, const std::string&)> chosen) {
    const auto navigation = navigationController();
    if (!navigation) return;
    auto picker = create<MyPickerStringMultiValueKeyViewController>(selected, std::move(ids), std::move(values),
                                                                    localizedString(titleKey), true);
    picker->setSavedPressed([weak = weakSelf(), chosen = std::move(chosen)](const Ids& picked) {
        auto self = weak.lock();
        if (!self) return;
        // Only the first picked id counts. An empty answer leaves the post as it is, though the
        // table is still reloaded.
        if (!picked.empty() && !picked.front().empty()) chosen(*self, picked.front());
        self->reloadData();
    });
    navigation->push(picker, true);
}

void MyPostModifierViewController::pickPostType() {
    const std::string& type = postToUpload_.details.post_type;
    Ids values;
    // Walks the same list that is passed as ids below, which keeps each description next to its
    // type.
    for (const std::string& id : MyTD_Post::getAllPostType()) values.push_back(MyTD_Post::getPostTypeDescription(id));
    pushChoice(type.empty() ? Ids{} : Ids{type}, MyTD_Post::getAllPostType(), std::move(values),
               "strlocPostCreator_ChoosePostType_Title", [](MyPostModifierViewController& self, const std::string& id) {
                   // The layout follows the type; title, message and date stay in the post.
                   if (id == self.postToUpload_.details.post_type) return;
                   self.postToUpload_.details.post_type = id;
                   self.markChanged();
               });
}

void MyPostModifierViewController::pickSection() {
    Ids ids;
    Ids values;
    // Without a sections manager the picker opens with an empty list.
    if (const auto sections = MyTandivo::dataManager().sectionsManager()) {
        for (const MyTD_Section& section : sections->getAllSectionsToWriteOn()) {
            ids.push_back(section.details.sectionId);
            values.push_back(section.details.getTitleWithSpecialization());
        }
    }
    pushChoice({}, std::move(ids), std::move(values), "strlocPostCreator_ChooseSection_Title",
               [](MyPostModifierViewController& self, const std::string& id) {
                   if (id == self.postToUpload_.details.sectionId) return;
                   self.postToUpload_.details.sectionId = id;
                   self.markChanged();
               });
}

void MyPostModifierViewController::pickEventDate() {
    // Shared with the callback, so the picked text is looked up in the very list that was shown,
    // even if the day changes while the picker is open.
    const auto dates = std::make_shared<const PostEventDates>(platform::Device::current().nowMs());
    const int64_t current = postToUpload_.main.event_date;
    // The texts serve as both ids and values, so the callback gets a text and must turn it back
    // into a date. A post without a date opens the list with nothing selected.
    pushChoice(current > 0 ? Ids{PostEventDates::textOf(current)} : Ids{}, dates->texts(), dates->texts(),
               "strlocPostCreator_Choose_Event_Date", [dates](MyPostModifierViewController& self, const std::string& id) {
                   const auto date = dates->dateOf(id);
                   // Covers a text the list does not know and the date the post already has;
                   // neither counts as a change.
                   if (!date || *date == self.postToUpload_.main.event_date) return;
                   self.postToUpload_.main.event_date = *date;
                   self.markChanged();
               });
}

// The pointer to member names the text to edit, so title and message share one path. The field is
// read again through the page when the answer arrives, not when the editor opens.
void MyPostModifierViewController::pushTextEditor(const std::shared_ptr<TextEditorViewController>& editor,
                                                  std::string MyTD_Post_Main::*field) {
    const auto navigation = navigationController();
    if (!navigation) return;
    editor->setSavedPressed([weak = weakSelf(), field](const std::string& text) {
        auto self = weak.lock();
        if (!self) return;
        // Saving the same text again does not mark a change.
        if (text != self->postToUpload_.main.*field) {
            self->postToUpload_.main.*field = text;
            self->markChanged();
        }
        self->reloadData();
    });
    navigation->push(editor, true);
}

void MyPostModifierViewController::editTitle() {
    pushTextEditor(create<MyModifierStringOneLineViewController>(postToUpload_.main.title,
                                                                 localizedString("strlocPostCreator_ChooseTitle_PlaceHolder"),
                                                                 localizedString("strlocPostCreator_ChooseTitle_Title")),
                   &MyTD_Post_Main::title);
}

void MyPostModifierViewController::editMessage() {
    pushTextEditor(create<MyModifierStringViewController>(postToUpload_.main.message,
                                                          localizedString("strlocPostCreator_ChooseMessage_PlaceHolder"),
                                                          localizedString("strlocPostCreator_ChooseMessage_Title")),
                   &MyTD_Post_Main::message);
}

void MyPostModifierViewController::addMedia() {
    const auto navigation = navigationController();
    if (!navigation) return;
    auto picker = MyMediaPickerViewController::initWithMediaId("");
    picker->setSavedPressed([weak = weakSelf()](MyTD_Media media) {
        auto self = weak.lock();
        if (!self) return;
        // Added at the end without a comparison, so each file that comes back counts as a change.
        self->medias_.push_back(std::move(media));
        self->markChanged();
        self->reloadData();
    });
    navigation->push(picker, true);
}

void MyPostModifierViewController::cell_OnCLickTrash_onMedia(const MyTD_Media& media) {
    // Finds the record by equality, not by position, since the row numbers may have moved. Of two
    // equal records the first is removed; a record no longer in the list is ignored.
    const auto found = std::find(medias_.begin(), medias_.end(), media);
    if (found == medias_.end()) return;
    // The argument stays valid after this, because the cell passes its own copy and not an element
    // of medias_.
    medias_.erase(found);
    markChanged();
    reloadData();
}

void MyPostModifierViewController::cell_OnCLickModify_onMedia(const MyTD_Media& media) {
    const auto navigation = navigationController();
    if (!navigation) return;
    auto picker = MyMediaPickerViewController::initWithMedia(media);
    // The record is captured by value: while the picker is open the cell may be reused for another
    // row, and the copy is what finds the right record afterwards.
    picker->setSavedPressed([weak = weakSelf(), original = media](MyTD_Media returned) {
        auto self = weak.lock();
        if (!self) return;
        const auto found = std::find(self->medias_.begin(), self->medias_.end(), original);
        // The end test must come first, because found is read right after it. The record may have
        // left the list in the meantime, and then the answer is dropped. Only the file and the
        // caption are compared; an answer with both unchanged leaves the record alone.
        if (found != self->medias_.end() && (returned.data != found->data || returned.caption != found->caption)) {
            // A new file comes back without its address, so the next save uploads it.
            *found = std::move(returned);
            self->markChanged();
        }
        self->reloadData();
    });
    navigation->push(picker, true);
}

// Leaving ----------------------------------------------------------------------------------------------

void MyPostModifierViewController::onClick_Back() {
    // The flag tells that an edit was made, not that the post differs from its start: a title
    // changed and then changed back still asks.
    if (somethingChanged_) return createConfirmClose();
    if (const auto navigation = navigationController()) navigation->pop(true);
}

void MyPostModifierViewController::createConfirmClose() {
    // The alert is given the navigation controller and this page's view; without a navigation
    // controller nothing is shown and the page stays.
    if (const auto navigation = navigationController()) ConfirmCloseAlert::present(navigation, view());
}

}  // namespace tandivo
