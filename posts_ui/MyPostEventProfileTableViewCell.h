#pragma once
// The header row of an event post: the event's day over its month, the title, the creation date, the
// section, and the unread and new badges (PostHeaderCell). No picture and no tap of its own. Registered
// under kReuseIdentifier by the lists of posts; main queue only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "posts_ui/PostHeaderCell.h"

namespace tandivo {

class MyPostEventProfileTableViewCell : public PostHeaderCell {
public:
    static constexpr const char* kReuseIdentifier = "bCellEventHeaderIdentifier";

    MyPostEventProfileTableViewCell();

    std::shared_ptr<platform::ui::Label> eventDate() const { return eventDate_; }
    std::shared_ptr<platform::ui::Label> eventTitle() const { return eventTitle_; }

    void setTitle(const std::string& title, int64_t creationMs, const std::optional<MyTD_Section>& section,
                  int64_t eventMs);

    // The day ("dd") over the month ("MMM" cut to three characters, upper-cased) in the Device's locale and
    // zone; "" for an event without a date (0 or less).
    static std::string eventDateText(int64_t eventMs);

    void layoutSubviews() override;
    std::string kindName() const override { return "MyPostEventProfileTableViewCell"; }

protected:
    void clearOwnOutlets() override;
    void authorArrived(const MyTD_User_Public& user) override;

private:
    std::shared_ptr<platform::ui::Label> eventDate_;
    std::shared_ptr<platform::ui::Label> eventTitle_;
};

}  // namespace tandivo
