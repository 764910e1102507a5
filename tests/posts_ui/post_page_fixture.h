#pragma once
// A post's page on B's phone over the feed's two members: A (an administrator) publishes posts with their
// public discussion and with attachments uploaded to storage, through the posts manager as the editor
// does; B opens them from the feed or has a page pushed for any id. Finders for the page's rows, buttons,
// overlay, alert and what it presents.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/bytes.h"
#include "platform/foundation/string_tables.h"
#include "platform/media/image.h"
#include "platform/ui/application.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/progress_overlay.h"
#include "posts/MyTD_Post_Main_Media.h"
#include "posts_ui/MyPostDetailsViewController.h"
#include "tests/posts_ui/news_fixture.h"

namespace tandivo::test {

class PostPageTest : public NewsFeedTest {
protected:
    struct Attachment {
        std::string type;
        platform::Bytes file;
    };

    PostPageTest() {
        publishVideoSessions();
        englishOnB();
    }

    // The member on phoneName publishes a post in sectionId with its discussion and the attachments,
    // uploaded in order; B's phone is current again afterwards. Answers the post as published.
    MyTD_Post publishOn(const std::string& phoneName, const std::string& sectionId, const std::string& title,
                        const std::string& message, const std::vector<Attachment>& attachments = {}) {
        use(phoneName);
        world_.advance(kSecondMs);
        MyTD_Post post = posts().createNewEmptyPostWithType("TYPE_NORMAL");
        post.details.sectionId = sectionId;
        std::vector<MyTD_Post_Main_Media> medias;
        int64_t sequence = 0;
        for (const Attachment& attachment : attachments) {
            ++sequence;
            MediaAnswer uploaded;
            posts().uploadData(attachment.file, thumbnail(), attachment.type, attachment.type + " file",
                               "file" + std::to_string(sequence), post.details.postId, sequence, uploaded.completion());
            world_.drain();
            EXPECT_FALSE(uploaded.error) << attachment.type << ": " << uploaded.error->text();
            if (uploaded.value) medias.push_back(*uploaded.value);
        }
        PostAnswer answer;
        posts().createNewPost(post, title, message, medias, answer.completion());
        world_.drain();
        EXPECT_FALSE(answer.error) << answer.error->text();
        use("B");
        world_.drain();
        return answer.value.value_or(post);
    }
    MyTD_Post publishAsAWithDiscussion(const std::string& title, const std::string& message,
                                       const std::vector<Attachment>& attachments = {}) {
        return publishOn("A", kBoardSection, title, message, attachments);
    }

    // B's feed, then the post's row (below its header) tapped.
    void openFromFeed(const std::string& postId) {
        showFeedOnB();
        const auto listed = shownIds();
        const auto at = std::find(listed.begin(), listed.end(), postId);
        ASSERT_NE(at, listed.end()) << "the feed does not list " << postId;
        ASSERT_TRUE(robot().tapRow(table(), {static_cast<int>(at - listed.begin()), 1}));
        ASSERT_TRUE(page());
    }
    // B's feed with the page of postId pushed over it, as the lists push it.
    void pushPage(const std::string& postId) {
        showFeedOnB();
        robot().onMain([&] {
            auto shown = MyPostDetailsViewController::initWithPost(postId);
            shown->setHidesBottomBarWhenPushed(true);
            navigation->push(shown, false);
        });
        robot().drain();
    }

    std::shared_ptr<MyPostDetailsViewController> page() {
        std::shared_ptr<MyPostDetailsViewController> shown;
        robot().onMain([&] {
            if (navigation) shown = std::dynamic_pointer_cast<MyPostDetailsViewController>(navigation->topViewController());
        });
        return shown;
    }
    RowFinder pageRow(int section, int rowIndex) {
        return RowFinder(robot(), page()->tableView(), {section, rowIndex});
    }
    // The page's rows per section, as laid out now.
    std::vector<int> pageRowCounts() {
        std::vector<int> counts;
        robot().onMain([&] {
            robot().application().layoutNow();
            const auto shown = page()->tableView();
            for (int s = 0; s < shown->numberOfSections(); ++s) counts.push_back(shown->numberOfRows(s));
        });
        return counts;
    }
    // The identifiers of the page's buttons that show, of modify, favourite and not favourite.
    std::vector<std::string> shownButtons() {
        std::vector<std::string> shown;
        robot().onMain([&] {
            const auto current = page();
            for (const auto& button : {current->modifyButton(), current->favoriteButton(), current->favoriteNotButton()}) {
                if (!button->hidden()) shown.push_back(button->identifier());
            }
        });
        return shown;
    }
    bool overlayVisible() { return test::overlayVisible(robot(), page()->progressOverlay()); }
    std::string shownAlert() { return shownAlertText(robot()); }
    static std::string connectionAlert() {
        return platform::localizedString("strlocAlertErrorTitle") + " / " + platform::localizedString("strlocErrorConnection");
    }
    // What B's feed stack presents over the page, or nullptr.
    std::shared_ptr<platform::ui::ViewController> presented() {
        std::shared_ptr<platform::ui::ViewController> shown;
        robot().onMain([&] { shown = navigation->presentedViewController(); });
        return shown;
    }
    void dismissPresented() {
        robot().onMain([&] { navigation->dismiss(false); });
        robot().drain();
    }

    static platform::Bytes png(int width, int height) {
        return *platform::media::Image(width, height, platform::media::Rgba{0x74, 0xBD, 0x91, 0xFF}).encodePng().value;
    }

private:
    static platform::Bytes thumbnail() {
        return *platform::media::Image(64, 32, platform::media::Rgba{70, 130, 180, 255}).encodePng().value;
    }
};

}  // namespace tandivo::test
