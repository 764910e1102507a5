#pragma once
// Another member's public profile: picture, full name and last-online time over the city, specialization
// and affiliation rows, and, when the caller allows it, the row that opens the one-to-one conversation
// with that member (created when there is none yet). Shows the record it was made with and never reloads
// it. Made with ViewController::create<MyContactProfileViewController>(user, sendEnabled) and pushed;
// main queue only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"
#include "shell/ScreenProgressOverlay.h"
#include "users/MyTD_User_Public.h"

namespace platform::ui {
class ImageView;
class Label;
class NavigationController;
class TableView;
}  // namespace platform::ui

namespace tandivo {

class ScreenHeader;
struct MyTD_Conversation;

class MyContactProfileViewController : public platform::ui::ViewController,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TableViewDelegate {
public:
    static constexpr const char* kCellAutoIdentifier = "bCellAutoIdentifier";
    enum Section { City, Specialization, Affiliation, SendMessage };

    // sendEnabled offers the send row; it is never offered for the logged member's own profile.
    MyContactProfileViewController(MyTD_User_Public user, bool sendEnabled);

    // Looks the member up and, when one comes back and the stack still lives, pushes that member's profile
    // on it, animated, with the tab bar hidden. Nobody found: nothing is pushed. Main queue only.
    static void openUserProfile(std::weak_ptr<platform::ui::NavigationController> navigation,
                                const std::string& userId, bool sendEnabled);

    void onClick_backButton();
    // The send row's end: the conversation screen pushed over this profile, tab bar hidden.
    void openConversation(const MyTD_Conversation& conversation);
    // Redraws the picture, the name, the last-online line and the table from the record.
    void reloadData();

    const MyTD_User_Public& user() const { return user_; }
    bool sendEnabled() const { return sendEnabled_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::ui::ImageView> profileImage() const { return profileImage_; }
    std::shared_ptr<platform::ui::Label> profileName() const { return profileName_; }
    std::shared_ptr<platform::ui::Label> profileAffiliation() const { return profileAffiliation_; }
    ScreenProgressOverlay& progressOverlay() { return overlay_; }

    int numberOfSections(platform::ui::TableView&) override { return sendEnabled_ ? 4 : 3; }
    int numberOfRows(platform::ui::TableView&, int) override { return 1; }
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int section) override;
    std::optional<std::string> titleForFooter(platform::ui::TableView&, int) override { return ""; }
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void makeCircular();

    MyTD_User_Public user_;
    bool sendEnabled_;
    ScreenProgressOverlay overlay_;
    std::shared_ptr<ScreenHeader> header_;
    std::shared_ptr<platform::ui::ImageView> profileImage_;
    std::shared_ptr<platform::ui::Label> profileName_;
    std::shared_ptr<platform::ui::Label> profileAffiliation_;
    std::shared_ptr<platform::ui::TableView> tableView_;
};

}  // namespace tandivo
