#pragma once
// Members A (ana, Ana Rossi, an administrator) and B (bob) on phones "A" and "B" of one World serving the application's
// rules, both started through the real log-in start; A publishes posts through the posts cloud manager,
// one World second apart so their creation times differ; B's news page shown at the bottom of a
// navigation stack or inside the application's root of the stored mode; finders scoped to one row of the
// feed, and pictures of main states (PNGs when asked).
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/MyTD_Media.h"
#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "platform/foundation/locale_settings.h"
#include "platform/media/image.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "posts_ui/MyNewsViewController.h"
#include "shell/MyAppDelegate.h"
#include "tests/posts/posts_cloud_fixture.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/ui/row_finder.h"
#include "tests/support/ui/ui_robot.h"

namespace tandivo::test {

class NewsFeedTest : public PostsCloudTest {
protected:
    // The news page's two sections: the members' one of the only specialization, and the
    // administrators' one of every specialization ("ALL"), in which A, an administrator, may write too.
    static constexpr const char* kMembersSection = "other";
    static constexpr const char* kBoardSection = kAdminSection;
    static constexpr int64_t kSecondMs = 1000;

    NewsFeedTest() {
        role("ADMIN_EMAILS", "boss@example.com,ana@example.com");
        ana = startMember("A", "ana@example.com");
        setCloud("users/" + ana + "/public/details",
                 {{"userId", ana}, {"firstname", "Ana"}, {"lastname", "Rossi"}, {"specialization", "CARDIO"}});
        bob = startMember("B", "bob@example.com");
    }
    ~NewsFeedTest() override { closeScreens(); }

    // A post of A in sectionId, not written: a normal one unless type says otherwise.
    MyTD_Post draftOfA(const std::string& sectionId, const std::string& title, const std::string& message,
                       const std::string& type = "TYPE_NORMAL") {
        use("A");
        MyTD_Post post = posts().createNewEmptyPostWithType(type);
        post.details.sectionId = sectionId;
        post.details.creatorId = ana;
        post.main.title = title;
        post.main.message = message;
        return post;
    }
    // A writes post a World second after the last one; B's phone is current again afterwards. Answers the
    // post's id.
    std::string publishAsA(MyTD_Post post) {
        use("A");
        world_.advance(kSecondMs);
        const PostAnswer written = publish(post);
        EXPECT_FALSE(written.error) << written.error->text();
        use("B");
        world_.drain();
        return post.details.postId;
    }

    // B's media cache holds a thumbnail of that colour for the attachment mediaKey of postId (the file
    // itself not downloaded).
    void cacheThumbnailOnB(const std::string& postId, const std::string& mediaKey, platform::media::Rgba colour,
                           const std::string& mediaType = "IMAGE") {
        use("B");
        MyTD_Media entry;
        entry.mediaId = MyTD_Media_Manager::getPost_MediaId(postId, mediaKey);
        entry.ownerId = bob;
        entry.media_type = mediaType;
        entry.data_url = "https://files.example/" + mediaKey;
        entry.thumbnail_url = "https://files.example/" + mediaKey + "_thumb";
        entry.thumbnail_data = *platform::media::Image(320, 160, colour).encodePng().value;
        entry.setThumbnailValid();
        entry.setDataNotValid();
        MyTandivo::dbManager().mediaDBManager()->insertUpdateMedia(entry);
    }
    // B's dates in English, in UTC.
    void englishOnB() {
        use("B");
        EXPECT_FALSE(platform::LocaleSettings::current().setPreferredLanguages({"en-US"}));
        EXPECT_FALSE(platform::LocaleSettings::current().setTimeZoneId("UTC"));
    }

    // B's news page at the bottom of a navigation stack, as the main window's root.
    void showFeedOnB() {
        openRobotOnB();
        robot().onMain([&] {
            feed = platform::ui::ViewController::create<MyNewsViewController>();
            navigation = platform::ui::ViewController::create<platform::ui::NavigationController>(feed);
            robot().application().mainWindow()->setRootViewController(navigation);
        });
        robot().drain();
    }
    // B's application root in the mode the log-in start stored, as the application makes it.
    void showRootOnB() {
        openRobotOnB();
        robot().onMain([&] {
            root = MyAppDelegate::makeRoot();
            robot().application().mainWindow()->setRootViewController(root);
        });
        robot().drain();
    }

    // The row of the feed's table section (one post each).
    RowFinder row(int section, int rowIndex) { return RowFinder(robot(), table(), {section, rowIndex}); }
    std::shared_ptr<platform::ui::TableView> table() { return feed ? feed->tableView() : nullptr; }
    // The ids of the posts the feed lists, in order.
    std::vector<std::string> shownIds() {
        std::vector<std::string> listed;
        robot().onMain([&] { listed = ids(feed->toShow()); });
        return listed;
    }
    // The feed's table as laid out now: its sections' row counts.
    std::vector<int> rowCounts() {
        std::vector<int> counts;
        robot().onMain([&] {
            robot().application().layoutNow();
            for (int s = 0; s < table()->numberOfSections(); ++s) counts.push_back(table()->numberOfRows(s));
        });
        return counts;
    }

    UiRobot& robot() { return *robot_; }
    void snapshot(const std::string& name) { snapshots_.snapshot(robot(), name); }

    std::string ana;
    std::string bob;
    std::shared_ptr<MyNewsViewController> feed;
    std::shared_ptr<platform::ui::NavigationController> navigation;
    std::shared_ptr<platform::ui::ViewController> root;

    // A fresh robot on B's phone, any screens shown before closed.
    void openRobotOnB() {
        closeScreens();
        use("B");
        robot_ = std::make_unique<UiRobot>(world_, phone());
    }
private:
    void closeScreens() {
        if (!robot_) return;
        robot().onMain([&] {
            robot().application().mainWindow()->setRootViewController(nullptr);
            feed.reset();
            navigation.reset();
            root.reset();
        });
        robot_.reset();
    }

    std::unique_ptr<UiRobot> robot_;
    SnapshotFolder snapshots_;
};

}  // namespace tandivo::test
