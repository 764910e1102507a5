/*
 * Shows one member's record on a pushed screen and lets the user start a conversation from it.
 * openUserProfile looks the member up by id and pushes the screen; viewDidLoad builds the views,
 * and each appearance calls reloadData, which fills the picture, the name, the last-online line
 * and the table from the user_ record. A tap on the send row asks the conversations manager for
 * the conversation under a HUD, and the answer hops to the main queue, where openConversation
 * pushes the chat. The callbacks hold the screen weakly, so a late answer does nothing once the
 * screen is gone.
 */
#include "messaging_ui/MyContactProfileViewController.h"

#include <algorithm>

#include "conversations/MyTD_Conversations_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/ConnectionAlert.h"
#include "shell/ImageResources.h"
#include "shell/MainQueueHop.h"
#include "shell/ScreenHeader.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo {
namespace {

using platform::localizedString;

constexpr double kPictureSide = 100;
constexpr double kPictureTop = 12;
// Counted twice in the top part, for the name and for the line below it: 12 + 100 + 8 + 2 * 24 + 8
// makes kTopPartHeight 176.
constexpr double kLineHeight = 24;
// Picture, name and last-online line.
constexpr double kTopPartHeight = kPictureTop + kPictureSide + 8 + 2 * kLineHeight + 8;

std::shared_ptr<platform::ui::Label> centredLabel(const char* identifier, platform::ui::Font font) {
    auto label = std::make_shared<platform::ui::Label>();
    label->setIdentifier(identifier);
    label->setFont(font);
    label->setAlignment(platform::ui::TextAlignment::Center);
    return label;
}

// With nobody logged in there is no id to compare, so the answer is false.
bool isLoggedMember(const std::string& userId) {
    const auto logged = MyTandivo::dataManager().getUserLoggedId();
    return logged && *logged == userId;
}

}  // namespace

// user_ must stay declared before sendEnabled_: members are initialised in that order, and the
// second initializer reads the id from user_, since the parameter has been moved from by then.
MyContactProfileViewController::MyContactProfileViewController(MyTD_User_Public user, bool sendEnabled)
    : user_(std::move(user)), sendEnabled_(sendEnabled && !isLoggedMember(user_.details.userId)) {}

void MyContactProfileViewController::openUserProfile(std::weak_ptr<platform::ui::NavigationController> navigation,
                                                     const std::string& userId, bool sendEnabled) {
    const auto users = MyTandivo::dataManager().usersPublicManager();
    // Both cases end silently; the caller gets no sign that nothing will be pushed.
    if (!users || userId.empty()) return;
    users->getUserPublic(userId, [navigation = std::move(navigation), sendEnabled, hop = MainQueueHop()](
                                     const std::optional<MyTD_User_Public>& user, const auto&) {
        if (!user) return;
        // The record is copied into the task, because the callback's reference need not outlive
        // the callback while the hop may run later.
        hop([navigation, sendEnabled, user = *user] {
            const auto stack = navigation.lock();
            // The lookup does not keep the stack alive, so it may be gone when the answer comes.
            if (!stack) return;
            auto profile = ViewController::create<MyContactProfileViewController>(user, sendEnabled);
            profile->setHidesBottomBarWhenPushed(true);
            stack->push(profile, true);
        });
    });
}

void MyContactProfileViewController::viewDidLoad() {
    auto root = view();
    // The button is owned by the header and the header by this screen, so an action holding the
    // screen strongly would form a cycle and the screen would not be released.
    const std::weak_ptr<MyContactProfileViewController> weak =
        std::static_pointer_cast<MyContactProfileViewController>(shared_from_this());
    header_ = std::make_shared<ScreenHeader>("pageTitle");
    header_->titleLabel()->setText(localizedString("strlocUsers_ContactProfile_Title"));
    header_->backButton()->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_backButton();
    });
    profileImage_ = std::make_shared<platform::ui::ImageView>();
    profileImage_->setIdentifier("profileImage");
    profileImage_->setContentMode(platform::ui::ContentMode::AspectFill);
    // The placeholder stays until reloadData's request brings a picture.
    profileImage_->setImage(ImageResources::imageNamed("empty_profile.png"));
    profileName_ = centredLabel("profileName", platform::ui::Font::boldSystem(18));
    profileAffiliation_ = centredLabel("profileAffiliation", platform::ui::Font::system(13));
    profileAffiliation_->setTextColor(platform::ui::Color::darkGray());
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("tableView");
    tableView_->registerCell<AutoSingleLabelTableViewCell>(kCellAutoIdentifier);
    tableView_->setEstimatedRowHeight(platform::ui::TableView::kEstimatedRowHeight);
    tableView_->setDataSource(weak);
    tableView_->setDelegate(weak);
    for (const auto& shown : std::initializer_list<std::shared_ptr<platform::ui::View>>{
             header_, profileImage_, profileName_, profileAffiliation_, tableView_}) {
        root->addSubview(shown);
    }
    ScreenHeader::hideNavigationBar(*this);
}

void MyContactProfileViewController::viewWillAppear(bool) {
    ScreenHeader::hideNavigationBar(*this);
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(true);
    // The record does not change between appearances, but the last-online text is worked out from
    // its timestamp anew, so it does not go stale while another screen covers this one.
    reloadData();
}

// Everything is placed from the width and fixed heights. At a width of 320 the picture starts at x
// = (320 - 100) / 2 = 110; below the header the name lies at 120, the last-online line at 144 and
// the table at 176, the last being kTopPartHeight.
void MyContactProfileViewController::viewDidLayoutSubviews() {
    const platform::ui::Rect bounds = view()->bounds();
    const double width = bounds.width();
    double y = ScreenHeader::kHeight;
    header_->setFrame({0, 0, width, y});
    profileImage_->setFrame({(width - kPictureSide) / 2, y + kPictureTop, kPictureSide, kPictureSide});
    y += kPictureTop + kPictureSide + 8;
    // The clamp keeps the width from going negative when the view is narrower than the two margins
    // of 12.
    profileName_->setFrame({12, y, std::max(0.0, width - 24), kLineHeight});
    profileAffiliation_->setFrame({12, y + kLineHeight, std::max(0.0, width - 24), kLineHeight});
    const double top = ScreenHeader::kHeight + kTopPartHeight;
    tableView_->setFrame({0, top, width, std::max(0.0, bounds.height() - top)});
}

// Half of the fixed side gives a radius of 50, which is a circle only while the frame stays a
// square of kPictureSide; the clipping is what cuts the picture to that shape.
void MyContactProfileViewController::makeCircular() {
    profileImage_->setCornerRadius(kPictureSide / 2);
    profileImage_->setClipsToBounds(true);
}

// Needs the views that viewDidLoad makes. The name, the last-online line and the table are filled
// at once, the picture when its completion runs.
void MyContactProfileViewController::reloadData() {
    platform::assertMainQueue("MyContactProfileViewController::reloadData");
    const std::weak_ptr<MyContactProfileViewController> weak =
        std::static_pointer_cast<MyContactProfileViewController>(shared_from_this());
    user_.details.getImageWithCompletion(
        [weak](const std::optional<platform::media::Image>& image, const std::optional<platform::Error>&) {
            auto self = weak.lock();
            if (!self) return;
            // Without an image the view keeps what it has, be it the placeholder or an earlier
            // picture.
            if (image) self->profileImage_->setImage(*image);
            self->makeCircular();
        });
    makeCircular();
    profileName_->setText(user_.details.fullname());
    // Despite its name this label shows the last-online line; the affiliation itself is a row of
    // the table.
    profileAffiliation_->setText(platform::format(
        "%@: %@", {localizedString("strlocChat_Header_LastOnline"),
                   MyTD_Utils::timeFromNowToString(user_.status.last_online_timestamp_AsDate())}));
    tableView_->reloadData();
}

void MyContactProfileViewController::onClick_backButton() {
    if (auto navigation = navigationController()) navigation->pop(true);
}

std::optional<std::string> MyContactProfileViewController::titleForHeader(platform::ui::TableView&, int section) {
    switch (section) {
        case City: return localizedString("strlocProfileCity");
        case Specialization: return localizedString("strlocProfileSpecialization");
        case Affiliation: return localizedString("strlocProfileAffiliation");
        // The send section carries no title.
        default: return "";
    }
}

std::optional<double> MyContactProfileViewController::heightForRow(platform::ui::TableView&, platform::ui::IndexPath) {
    return platform::ui::TableView::kAutomaticDimension;
}

std::shared_ptr<platform::ui::TableViewCell> MyContactProfileViewController::cellForRow(
    platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    auto cell = table.dequeue<AutoSingleLabelTableViewCell>(kCellAutoIdentifier);
    // Cells are recycled between sections, and only the send row sets the disclosure indicator
    // below, so the cell is reset before it is filled.
    MyUtils::resetCell(*cell);
    const MyTD_User_Public_Details& details = user_.details;
    switch (indexPath.section) {
        case City: cell->setMyLabelText(details.city); break;
        case Specialization: cell->setMyLabelText(details.getSpecializationName()); break;
        case Affiliation: cell->setMyLabelText(details.affiliation); break;
        // Section 3, SendMessage, which the table asks for only while numberOfSections answers 4.
        default:
            cell->setMyLabelText(localizedString("strlocUsersSendMessage"));
            cell->setAccessoryType(platform::ui::AccessoryType::DisclosureIndicator);
    }
    return cell;
}

void MyContactProfileViewController::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    if (indexPath.section != SendMessage) return;
    const auto conversations = MyTandivo::dataManager().conversationsManager();
    // This has to come before the HUD is shown: only the answer below takes the HUD down, and
    // without a manager there would be none.
    if (!conversations) return;
    overlay_.showHUD(*view(), "");
    const std::weak_ptr<MyContactProfileViewController> weak =
        std::static_pointer_cast<MyContactProfileViewController>(shared_from_this());
    conversations->createOrOpenConversationWithUserId(
        user_.details.userId, [weak, hop = MainQueueHop()](const std::optional<MyTD_Conversation>& conversation,
                                                           const std::optional<platform::Error>& error) {
            hop([weak, conversation, error] {
                auto self = weak.lock();
                if (!self) return;
                self->overlay_.hideHUD();
                // A missing conversation without an error is treated as a failure too, so the user
                // gets an alert instead of a HUD that just vanishes.
                if (error || !conversation) {
                    showConnectionAlert();
                    return;
                }
                self->openConversation(*conversation);
            });
        });
}

void MyContactProfileViewController::openConversation(const MyTD_Conversation& conversation) {
    auto navigation = navigationController();
    if (!navigation) return;
    // Only the id is handed on; the chat screen fetches the conversation record by itself.
    auto chat = ViewController::create<MyConversationChatViewController>(conversation.details.conversationId);
    chat->setHidesBottomBarWhenPushed(true);
    navigation->push(chat, true);
}

}  // namespace tandivo
