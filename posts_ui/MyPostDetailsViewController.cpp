/*
 * Shows one post, read by its id, as a table of the post's rows and its media, above a bar with
 * the discussion and favourite buttons. reloadData() asks the posts manager and brings the answer
 * to the main queue, where showPost() replaces post_, reloads the table and sets the buttons.
 * Until the first answer post_ is empty and the table has no rows. A favourite change ends in the
 * same reload, so the buttons follow what is stored and not the tap. Answers that may come late
 * hold the page weakly and do nothing once it is gone.
 */
#include "posts_ui/MyPostDetailsViewController.h"

#include "conversations/MyTD_Conversations_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "messaging_ui/MessageMediaOpener.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "posts/MyTD_Posts_Manager.h"
#include "posts_ui/MyPostModifierViewController.h"
#include "shell/ConnectionAlert.h"
#include "shell/ImageResources.h"
#include "shell/MainQueueHop.h"
#include "shell/ScreenHeader.h"

namespace tandivo {
namespace {

// Buttons start hidden because which of them applies is known only when the post has been read.
// The discussion button doesn't depend on that, so viewDidLoad() shows it at once.
std::shared_ptr<platform::ui::Button> barButton(const std::string& identifier, const std::string& textKey) {
    auto button = std::make_shared<platform::ui::Button>(platform::localizedString(textKey));
    button->setIdentifier(identifier);
    button->setHidden(true);
    return button;
}

}  // namespace

std::shared_ptr<MyPostDetailsViewController> MyPostDetailsViewController::initWithPost(const std::string& postId) {
    return create<MyPostDetailsViewController>(postId);
}

// Uses shared_from_this(), so the page must already be owned by a shared_ptr: not callable from
// the constructor.
std::weak_ptr<MyPostDetailsViewController> MyPostDetailsViewController::weakSelf() {
    return std::static_pointer_cast<MyPostDetailsViewController>(shared_from_this());
}

// Null until viewDidLoad() has made the header.
std::shared_ptr<platform::ui::Label> MyPostDetailsViewController::pageTitle() const {
    return header_ ? header_->titleLabel() : nullptr;
}

void MyPostDetailsViewController::viewDidLoad() {
    const auto weak = weakSelf();
    header_ = std::make_shared<ScreenHeader>("pageTitle");
    header_->titleLabel()->setText(platform::localizedString("strlocSection_Post_Title"));
    header_->backButton()->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_back();
    });
    modifyButton_ = header_->rightButton("modifyButton", platform::localizedString("strlocPost_Modify"));
    modifyButton_->setHidden(true);
    modifyButton_->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_openModify();
    });

    bottomBar_ = std::make_shared<platform::ui::View>();
    bottomBar_->setIdentifier("postBar");
    bottomBar_->setBackgroundColor(platform::ui::Color::rgb(0xF7F7F7));
    openConversationButton_ = barButton("openConversationButton", "strlocPost_OpenDiscussion");
    openConversationButton_->setHidden(false);
    openConversationButton_->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_openConversation();
    });
    // Shown while the post is a favourite, so a tap takes the mark away; favoriteNotButton_ is its
    // counterpart and sets the mark.
    favoriteButton_ = barButton("favoriteButton", "strlocPost_Favorite");
    favoriteButton_->setImage(ImageResources::imageNamed("icon_favorite_row.png"));
    favoriteButton_->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_favorite();
    });
    favoriteNotButton_ = barButton("favoriteNotButton", "strlocPost_NotFavorite");
    favoriteNotButton_->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_notFavorite();
    });
    for (const auto& button : {openConversationButton_, favoriteButton_, favoriteNotButton_}) bottomBar_->addSubview(button);

    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("postTable");
    tableView_->setEstimatedRowHeight(platform::ui::TableView::kEstimatedRowHeight);
    tableView_->setDataSource(weak);
    tableView_->setDelegate(weak);
    MyPostPreviewRows::registerCells(*tableView_);
    view()->addSubview(header_);
    view()->addSubview(tableView_);
    view()->addSubview(bottomBar_);

    // Tied to loading the page, so coming back from the editor or the discussion does not repeat
    // it. With no completion given, the page doesn't react to the outcome.
    if (auto posts = MyTandivo::dataManager().postsManager()) posts->setVisualized(postId_, nullptr);
}

void MyPostDetailsViewController::viewWillAppear(bool) {
    ScreenHeader::hideNavigationBar(*this);
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(true);
    // The post or its favourite mark may have changed while another screen was on top. The buttons
    // stay hidden until showPost() has decided on them again from a new read.
    favoriteButton_->setHidden(true);
    favoriteNotButton_->setHidden(true);
    modifyButton_->setHidden(true);
    reloadData();
}

void MyPostDetailsViewController::viewDidLayoutSubviews() {
    const auto below = ScreenHeader::placeAtTop(*header_, view()->bounds());
    // The table and the bar share the space below the header: the table gives up kBottomBarHeight,
    // so it ends exactly where the bar begins.
    const double barTop = below.maxY() - kBottomBarHeight;
    tableView_->setFrame({below.minX(), below.minY(), below.width(), below.height() - kBottomBarHeight});
    bottomBar_->setFrame({below.minX(), barTop, below.width(), kBottomBarHeight});
    // Each half keeps 8 points free on both sides. At a width of 375, half is 187.5: the
    // discussion button spans 8 to 179.5 and the favourite buttons 195.5 to 367. Those two can
    // share one frame because setButtons() shows at most one of them.
    const double half = below.width() / 2;
    openConversationButton_->setFrame({8, 0, half - 16, kBottomBarHeight});
    for (const auto& button : {favoriteButton_, favoriteNotButton_}) button->setFrame({half + 8, 0, half - 16, kBottomBarHeight});
}

void MyPostDetailsViewController::reloadData() {
    platform::assertMainQueue("MyPostDetailsViewController::reloadData");
    const auto posts = MyTandivo::dataManager().postsManager();
    if (!posts) return;
    const auto weak = weakSelf();
    // A stored post answers inside the call, a cloud read on a background queue: both come back here on
    // the main queue, so the page changes in one place only.
    posts->getPost(postId_, [weak, hop = MainQueueHop()](const auto& post, const auto& error) {
        // With no post to show, the page keeps the rows it has, and buttons hidden by
        // viewWillAppear() stay hidden.
        if (error || !post) return;
        // The post is copied into the block, since the callback's reference need not outlive the
        // callback.
        hop([weak, read = *post] {
            if (auto self = weak.lock()) self->showPost(read);
        });
    });
}

void MyPostDetailsViewController::showPost(MyTD_Post post) {
    // Stored first, because both the table callbacks and setButtons() read post_.
    post_ = std::move(post);
    if (tableView_) tableView_->reloadData();
    setButtons();
}

void MyPostDetailsViewController::setButtons() {
    // Needs both a post and a loaded view; with either missing the buttons are left as they are.
    if (!post_ || !modifyButton_) return;
    // Only what shows is decided here: the cloud keeps edits to the post's creator whatever a page offers.
    const bool mine = post_->details.creatorId == MyTandivo::dataManager().getUserLoggedId().value_or("");
    const auto posts = MyTandivo::dataManager().postsManager();
    // The flags give three cases: the member's own post shows only the modify button, another's
    // favourite post shows only favoriteButton_, and another's unmarked post shows only
    // favoriteNotButton_. Without a posts manager the post counts as unmarked.
    const bool favorite = !mine && posts && posts->isFavorite(postId_);
    modifyButton_->setHidden(!mine);
    favoriteButton_->setHidden(mine || !favorite);
    favoriteNotButton_->setHidden(mine || favorite);
}

// Worked out from post_ on every call, so the row count, the cells and the heights agree on what
// each row is.
std::vector<MyPostRowPlan::Part> MyPostDetailsViewController::postParts() const {
    return post_ ? MyPostRowPlan::ofPage(*post_) : std::vector<MyPostRowPlan::Part>{};
}

int MyPostDetailsViewController::numberOfRows(platform::ui::TableView&, int section) {
    if (section == kSectionPost) return static_cast<int>(postParts().size());
    if (section == kSectionMedias && post_) return static_cast<int>(post_->main.medias.elements.size());
    return 0;
}

std::shared_ptr<platform::ui::TableViewCell> MyPostDetailsViewController::cellForRow(platform::ui::TableView& table,
                                                                                    platform::ui::IndexPath indexPath) {
    // Negative rows are turned away before the cast to size_t, which would make a huge index of
    // -1.
    if (!post_ || indexPath.row < 0) return nullptr;
    const auto row = static_cast<size_t>(indexPath.row);
    if (indexPath.section == kSectionMedias) {
        const auto& medias = post_->main.medias.elements;
        if (row >= medias.size()) return nullptr;
        return MyPostPreviewRows::getPageMediaPart(*post_, medias[row], table, weakSelf());
    }
    const auto parts = postParts();
    if (row >= parts.size()) return nullptr;
    switch (parts[row]) {
        case MyPostRowPlan::Part::Header: return MyPostPreviewRows::getProfilePart(*post_, table, navigationController());
        case MyPostRowPlan::Part::Title: return MyPostPreviewRows::getTitlePart(*post_, table);
        case MyPostRowPlan::Part::Message: return MyPostPreviewRows::getWholeMessagePart(*post_, table);
        case MyPostRowPlan::Part::Footer: return MyPostPreviewRows::getCommentsPart(*post_, table);
        // Media are drawn in their own table section, so a Media part among the post's rows gets
        // no cell.
        case MyPostRowPlan::Part::Media: break;
    }
    return nullptr;
}

std::optional<std::string> MyPostDetailsViewController::titleForHeader(platform::ui::TableView&, int section) {
    if (section == kSectionMedias && post_ && !post_->main.medias.elements.empty()) {
        return platform::localizedString("strlocMedia_Multimedia_Title");
    }
    return "";
}

std::optional<double> MyPostDetailsViewController::heightForRow(platform::ui::TableView&,
                                                                platform::ui::IndexPath indexPath) {
    // Media rows have one fixed height, so this answers before looking at the post or the row
    // number.
    if (indexPath.section == kSectionMedias) return kMediaHeight;
    const auto parts = postParts();
    if (!post_ || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= parts.size()) return std::nullopt;
    switch (parts[static_cast<size_t>(indexPath.row)]) {
        case MyPostRowPlan::Part::Header:
            // An event's header row has its own height; every other post type uses the common one.
            return post_->details.post_type == "TYPE_EVENT" ? kEventHeaderHeight : kHeaderHeight;
        case MyPostRowPlan::Part::Footer: return kFooterHeight;
        case MyPostRowPlan::Part::Title:
        case MyPostRowPlan::Part::Message:
        case MyPostRowPlan::Part::Media: break;
    }
    // Title and message vary in length, so their height is left to the table.
    return platform::ui::TableView::kAutomaticDimension;
}

void MyPostDetailsViewController::onClick_back() {
    if (auto navigation = navigationController()) navigation->pop(true);
}

// The button stands for the present state, so its tap asks for the opposite: favoriteButton_ sends
// false, favoriteNotButton_ sends true.
void MyPostDetailsViewController::onClick_favorite() { changeFavorite(false); }

void MyPostDetailsViewController::onClick_notFavorite() { changeFavorite(true); }

void MyPostDetailsViewController::changeFavorite(bool favorite) {
    const auto posts = MyTandivo::dataManager().postsManager();
    if (!posts) return;
    // The buttons don't change at the tap. They wait for this answer, which is taken to the main
    // queue because favoriteChanged() works on the screen.
    auto answered = [weak = weakSelf(), hop = MainQueueHop()](const std::optional<platform::Error>& error) {
        hop([weak, error] {
            if (auto self = weak.lock()) self->favoriteChanged(error);
        });
    };
    if (favorite) posts->setFavorite(postId_, std::move(answered));
    else posts->setNotFavorite(postId_, std::move(answered));
}

void MyPostDetailsViewController::favoriteChanged(const std::optional<platform::Error>& error) {
    // A change the cloud refused must not look done: the member is told, and the buttons show what is stored.
    if (error) showConnectionAlert();
    // Runs after success and failure alike, so the buttons are set again from the stored mark.
    reloadData();
}

void MyPostDetailsViewController::onClick_openConversation() {
    // The id is also empty while the post has not been read yet, so an early tap ends in the same
    // alert.
    const std::string conversationId = post_ ? post_->details.conversationId : "";
    // A post written elsewhere may have no discussion: nothing to follow or open.
    if (conversationId.empty()) {
        showConnectionAlert();
        return;
    }
    const auto posts = MyTandivo::dataManager().postsManager();
    const auto conversations = MyTandivo::dataManager().conversationsManager();
    // The discussion opens at once when the post is a favourite, when its conversation is already
    // to be synched, or when there is no conversations manager to join through. The null test has
    // to stand before isToSynch(), which is called on that pointer.
    if ((posts && posts->isFavorite(postId_)) || !conversations || conversations->isToSynch(conversationId)) {
        pushConversation(conversationId);
        return;
    }
    const auto weak = weakSelf();
    // A failed temporary follow still opens the discussion: its messages are then read as they come.
    conversations->joinTempPublicConversation(conversationId, [weak, conversationId, hop = MainQueueHop()](const auto&) {
        // The page is pushed only when the join has answered; until then the tap has no visible
        // effect.
        hop([weak, conversationId] {
            if (auto self = weak.lock()) self->pushConversation(conversationId);
        });
    });
}

void MyPostDetailsViewController::pushConversation(const std::string& conversationId) {
    // After a join the member may already have left this page. Without a navigation controller
    // nothing is pushed.
    const auto navigation = navigationController();
    if (!navigation) return;
    auto conversation = create<MyConversationChatViewController>(conversationId);
    conversation->setHidesBottomBarWhenPushed(true);
    navigation->push(conversation, true);
}

void MyPostDetailsViewController::onClick_openModify() {
    const auto navigation = navigationController();
    if (!navigation || !post_) return;
    // The editor starts from the post as this page last read it. On return viewWillAppear() reads
    // it again, so a stored edit shows up.
    auto editor = create<MyPostModifierViewController>(*post_);
    editor->setHidesBottomBarWhenPushed(true);
    navigation->push(editor, true);
}

void MyPostDetailsViewController::openMedia(const MyTD_Post_Main_Media& media) {
    platform::assertMainQueue("MyPostDetailsViewController::openMedia");
    // Tested before the overlay goes up: a file type without a viewer starts no download and
    // leaves the page usable.
    if (!MessageMediaOpener::hasViewer(media.file_type)) return;
    // The overlay takes every touch until the file is there: one attachment opens at a time.
    overlay_.showHUD(*view());
    const auto weak = weakSelf();
    media.getDataForPost(postId_, [weak, type = media.file_type, hop = MainQueueHop()](const auto& data, const auto&) {
        hop([weak, type, data] {
            const auto self = weak.lock();
            if (!self) return;
            if (data) {
                MessageMediaOpener::showViewer(*self, type, *data);
                // The row now shows the file as downloaded.
                self->tableView_->reloadData();
            }
            // Reached with or without data. If a failed download skipped it, the overlay would go
            // on taking every touch.
            self->overlay_.hideHUD();
        });
    });
}

}  // namespace tandivo
