#include "posts_ui/PostHeaderCell.h"

#include <algorithm>

#include "conversations/MyTD_Conversations_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/label.h"
#include "posts/MyTD_Posts_Manager.h"
#include "posts/MyTD_Sections_Manager.h"
#include "users/MyTD_User_Logged_Manager.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo {
namespace {

constexpr double kMargin = 10;
constexpr double kNewBadgeWidth = 48;

std::shared_ptr<platform::ui::Label> badge(const std::string& identifier, platform::ui::Color background) {
    auto label = std::make_shared<platform::ui::Label>();
    label->setIdentifier(identifier);
    label->setAlignment(platform::ui::TextAlignment::Center);
    label->setTextColor(platform::ui::Color::white());
    label->setBackgroundColor(background);
    label->setFont(platform::ui::Font::boldSystem(12));
    label->setHidden(true);
    return label;
}

std::shared_ptr<platform::ui::Label> line(const std::string& identifier, platform::ui::Font font,
                                          platform::ui::Color color) {
    auto label = std::make_shared<platform::ui::Label>();
    label->setIdentifier(identifier);
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

}  // namespace

PostHeaderCell::PostHeaderCell() {
    setSelectionStyle(platform::ui::CellSelectionStyle::None);
    newsDate_ = line("newsDate", platform::ui::Font::system(11), platform::ui::Color::gray());
    sectionLabel_ = line("sectionLabel", platform::ui::Font::system(12), MyUtils::colorFromHexString("#4A8A65"));
    unreadLabel_ = badge("unreadLabel", MyUtils::colorFromHexString("#D9534F"));
    unreadLabel_->setFrame({0, 0, kBadgeSide, kBadgeSide});
    newsLabel_ = badge("newsLabel", MyUtils::colorFromHexString("#74BD91"));
    newsLabel_->setText(platform::localizedString("strlocPostPreviewNew"));
    newsLabel_->setFrame({0, 0, kNewBadgeWidth, kBadgeSide});
    for (const auto& view : {newsDate_, sectionLabel_, unreadLabel_, newsLabel_}) contentView()->addSubview(view);
}

void PostHeaderCell::setPost(const MyTD_Post& post, std::weak_ptr<platform::ui::NavigationController> nav) {
    platform::assertMainQueue("PostHeaderCell::setPost");
    fill_.begin();
    post_ = post;
    nv_ = std::move(nav);
    newsDate_->setText("");
    sectionLabel_->setText("");
    unreadLabel_->setHidden(true);
    newsLabel_->setHidden(true);
    clearOwnOutlets();

    auto self = std::static_pointer_cast<PostHeaderCell>(shared_from_this());
    if (auto users = MyTandivo::dataManager().usersPublicManager()) {
        users->getUserPublic(post.details.creatorId,
                             fill_.later(self, [](PostHeaderCell& cell, const auto& user, const auto&) {
                                 if (user) cell.authorArrived(*user);
                             }));
    }
    askUnreadBadge();
    setNewBadge();
    // Seen in a list each time the header is filled; the mark is written once.
    if (auto posts = MyTandivo::dataManager().postsManager()) posts->setPreviewisualized(post.details.postId, {});
}

void PostHeaderCell::askUnreadBadge() {
    const auto logged = MyTandivo::dataManager().userLoggedManager();
    const auto conversations = MyTandivo::dataManager().conversationsManager();
    if (!logged || !conversations) return;
    const std::string& conversationId = post_->details.conversationId;
    const auto row = logged->getUserLoggedPrivateConversation(conversationId);
    // A discussion the member does not keep open is never asked for.
    if (!row || row->status != "OPEN") return;
    auto self = std::static_pointer_cast<PostHeaderCell>(shared_from_this());
    conversations->getConversation(
        conversationId, fill_.later(self, [](PostHeaderCell& cell, const auto& conversation, const auto& error) {
            cell.setUnreadNum(error || !conversation ? 0 : conversation->getUnreadMessagesNum());
        }));
}

void PostHeaderCell::setUnreadNum(int64_t number) {
    if (number <= 0) {
        unreadLabel_->setHidden(true);
        return;
    }
    unreadLabel_->setText(platform::format("%d", {number}));
    unreadLabel_->setHidden(false);
    unreadLabel_->setClipsToBounds(true);
    unreadLabel_->setCornerRadius(unreadLabel_->frame().width() / 2);
}

void PostHeaderCell::setNewBadge() {
    const auto posts = MyTandivo::dataManager().postsManager();
    const bool isNew = posts && posts->isNew(post_->details.postId);
    newsLabel_->setHidden(!isNew);
    if (!isNew) return;
    newsLabel_->setClipsToBounds(true);
    newsLabel_->setCornerRadius(unreadLabel_->frame().width() / 2);
}

void PostHeaderCell::setDateAndSection(int64_t creationMs, const std::optional<MyTD_Section>& section) {
    newsDate_->setText(MyUtils::dayMinutesHours(creationMs));
    sectionLabel_->setText(section ? section->details.getTitleWithSpecialization() : "");
}

std::optional<MyTD_Section> PostHeaderCell::shownSection() const {
    const auto sections = MyTandivo::dataManager().sectionsManager();
    if (!sections || !post_) return std::nullopt;
    return sections->getSection(post_->details.sectionId);
}

double PostHeaderCell::textRight() const {
    return std::max(0.0, contentView()->bounds().width() - kMargin - kNewBadgeWidth - kBadgeSide - 2 * kMargin);
}

void PostHeaderCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    const double top = (bounds.height() - kBadgeSide) / 2;
    unreadLabel_->setFrame({bounds.width() - kMargin - kBadgeSide, top, kBadgeSide, kBadgeSide});
    newsLabel_->setFrame({bounds.width() - 2 * kMargin - kBadgeSide - kNewBadgeWidth, top, kNewBadgeWidth, kBadgeSide});
}

}  // namespace tandivo
