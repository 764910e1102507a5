/*
 * Plays two members on two phones, one publishing posts and the other reading them, and checks the
 * post page from both sides. start registers both and gives each a navigation controller over a
 * news page; the first step then publishes the two posts through publish, which leaves their ids
 * and the discussion's id in the fields later steps use. The steps depend on their order, as they
 * share the reader's stack, the favourite, the connection and the open alert. A step runs on the
 * main queue of the phone it names, and work for the other phone goes through runAsMain.
 */
#include "app/walk/post_page_walk.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "app/video_session_constants.h"
#include "app/walk/walk_data.h"
#include "app/walk/walk_member.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "platform/foundation/files.h"
#include "platform/foundation/string_tables.h"
#include "platform/media/image.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "posts/MyTD_Posts_Manager.h"
#include "posts_ui/MyNewsViewController.h"
#include "posts_ui/MyPostDetailsViewController.h"
#include "posts_ui/MyPostPreviewMediaTableViewCell.h"

namespace tandivo::app {

using platform::ui::ViewController;

namespace {

// Only ever used on the walk's own throw-away World.
constexpr const char* kPassword = "walk-post-pw";
constexpr const char* kSection = "members";
// Long enough for the overlay's fade and the viewers' presentation.
constexpr int64_t kSettleMs = 500;

// A one-colour PNG made in memory, used both as an attachment and as the preview sent with one.
platform::Bytes picture(int width, int height, platform::media::Rgba colour) {
    return *platform::media::Image(width, height, colour).encodePng().value;
}

}  // namespace

// Empty until start fills it; a null phone tells the destructor that there is nothing to let go.
struct PostPageWalk::Member {
    std::shared_ptr<platform::Device> phone;
    std::string uid;
    std::shared_ptr<platform::ui::NavigationController> stack;
    std::shared_ptr<MyNewsViewController> feed;

    // Looks at the top of the stack at every call, so it answers null as soon as another screen,
    // such as the conversation, is on top.
    std::shared_ptr<MyPostDetailsViewController> page() const {
        return std::dynamic_pointer_cast<MyPostDetailsViewController>(stack->topViewController());
    }
};

// The phones are made in start, so start has to run before steps, which copies their pointers.
PostPageWalk::PostPageWalk(platform::World& world)
    : world_(world), author_(std::make_unique<Member>()), reader_(std::make_unique<Member>()) {}

PostPageWalk::~PostPageWalk() {
    // The screens belong to their phones: they go on its main queue, before it does.
    for (Member* member : {author_.get(), reader_.get()}) {
        // A member has no phone when start did not run, or stopped before reaching that member.
        if (!member->phone) continue;
        member->phone->runAsMain([&] {
            // The window holds the stack as its root, so it is emptied first; otherwise the resets
            // below would leave the screens alive.
            if (auto window = platform::ui::Application::current().mainWindow()) window->setRootViewController(nullptr);
            member->feed.reset();
            member->stack.reset();
        });
    }
    world_.drain();
}

// The phone's name also makes the mail address and opens the error text, so two members need
// different names.
std::string PostPageWalk::addMember(Member& member, const std::string& phoneName, const std::string& firstname) {
    member.phone = world_.makeDevice(phoneName);
    const WalkRegistration registered = registerWalkMember(
        world_, *member.phone, {firstname, "Walker", phoneName + "@example.org", "Torino", "Ospedale Molinette"},
        kPassword);
    member.uid = registered.uid;
    return registered.problem.empty() ? "" : phoneName + " " + registered.problem;
}

// Makes the empty post, uploads its files if asked, then writes the post with the media records
// the uploads answered. The callbacks write to locals by reference, so the World is drained or
// advanced before the method goes on or returns.
std::string PostPageWalk::publish(const std::string& title, const std::string& message, bool withFiles,
                                  std::string& postId) {
    std::string problem;
    MyTD_Post post;
    std::vector<MyTD_Post_Main_Media> medias;
    author_->phone->runAsMain([&] { post = MyTandivo::dataManager().postsManager()->createNewEmptyPostWithType("TYPE_NORMAL"); });
    post.details.sectionId = kSection;
    // The id exists before the post is published, which lets the uploads be filed under it.
    postId = post.details.postId;
    if (withFiles) {
        const auto pdf = platform::readFile(platform::StringTables::resourcesFolder() / "sample_three_pages.pdf");
        if (!pdf) return "no sample PDF in the resources";
        struct File {
            std::string type;
            platform::Bytes bytes;
            std::string caption;
        };
        const std::vector<File> files = {
            {"IMAGE", picture(480, 320, {0x74, 0xBD, 0x91, 0xFF}), "Protocollo di reparto, schema"},
            {"PDF", *pdf, "Protocollo di reparto, testo"},
            {"VIDEO", platform::Bytes(4096, 7), "Protocollo di reparto, video"},
        };
        int64_t sequence = 0;
        for (const auto& [type, bytes, caption] : files) {
            ++sequence;
            // Indexed by sequence, which starts at 1: the PDF, second, is sent as "file2" with
            // colours[1]. A further file needs a further colour here.
            const platform::media::Rgba colours[] = {{0x74, 0xBD, 0x91, 0xFF}, {0xC0, 0x50, 0x40, 0xFF}, {0x40, 0x60, 0xB0, 0xFF}};
            author_->phone->runAsMain([&] {
                // One upload at a time, with a drain after it: medias keeps the order of files,
                // and an error stops the method before the next upload and before the post is
                // written.
                MyTandivo::dataManager().postsManager()->uploadData(
                    bytes, picture(320, 160, colours[sequence - 1]), type, caption, "file" + std::to_string(sequence),
                    postId, sequence, [&](const auto& media, const auto& error) {
                        if (error) problem = "upload: " + error->text();
                        if (media) medias.push_back(*media);
                    });
            });
            world_.drain();
            if (!problem.empty()) return problem;
        }
    }
    author_->phone->runAsMain([&] {
        MyTandivo::dataManager().postsManager()->createNewPost(post, title, message, medias, [&](const auto& written, const auto& error) {
            if (error) problem = "publish: " + error->text();
            // Kept for the post with files alone; the untitled post, published second, would
            // otherwise replace the id that the discussion step writes to.
            if (written && withFiles) discussionId_ = written->details.conversationId;
        });
    });
    world_.advance(kSettleMs);
    return problem;
}

// Both members are registered before either news page is made, and the first problem ends the
// start.
std::string PostPageWalk::start() {
    publishVideoSessionConstants(world_);
    for (auto [member, phone, name] : {std::tuple{author_.get(), "pia", "Pia"}, std::tuple{reader_.get(), "teo", "Teo"}}) {
        if (std::string problem = addMember(*member, phone, name); !problem.empty()) return problem;
    }
    for (Member* member : {author_.get(), reader_.get()}) {
        member->phone->runAsMain([&] {
            member->feed = ViewController::create<MyNewsViewController>();
            member->stack = ViewController::create<platform::ui::NavigationController>(member->feed);
            platform::ui::Application::current().mainWindow()->setRootViewController(member->stack);
        });
    }
    world_.drain();
    return "";
}

std::string PostPageWalk::publishPosts() {
    world_.advance(1000);
    std::string problem = publish("Protocollo di reparto",
                                  "Il nuovo protocollo per i turni di notte, con le diapositive della "
                                  "riunione di lunedì e un breve video del reparto.",
                                  true, postId_);
    if (problem.empty()) {
        // With the 500 ms publish has already waited, the second post is written at least 1,500 ms
        // after the first, so the two do not share a time.
        world_.advance(1000);
        problem = publish("", "Questo è senza titolo: il messaggio compare una volta e non seguono allegati.", false, untitledId_);
    }
    // Called directly because the step that publishes runs on the reader's own main queue; publish
    // uses runAsMain since the author's phone is another one.
    reader_->feed->reloadData();
    return problem;
}

// Starts from the news page whatever was open before, and needs the post in the feed's current
// list, so publishPosts has to have reloaded it.
std::string PostPageWalk::openFromFeed(const std::string& postId) {
    reader_->stack->popToRoot(false);
    const auto& listed = reader_->feed->toShow();
    const auto at = std::find_if(listed.begin(), listed.end(), [&](const MyTD_Post& post) { return post.details.postId == postId; });
    if (at == listed.end()) return "the feed does not list the post";
    // The feed gives each listed post a section of its own, with the header in row 0: the third
    // post listed is opened with {2, 1}.
    reader_->feed->didSelectRow(*reader_->feed->tableView(), {static_cast<int>(at - listed.begin()), 1});
    world_.advance(kSettleMs);
    return walkCheck(reader_->page() != nullptr, "no post page");
}

std::vector<ScreensWalkStep> PostPageWalk::steps() {
    platform::Device* reader = reader_->phone.get();
    platform::Device* author = author_->phone.get();
    // Answers false for a missing or hidden button, so a step cannot press what the member could
    // not see.
    const auto tapped = [](const std::shared_ptr<platform::ui::Button>& button) {
        if (!button || button->hidden()) return false;
        button->sendActions(platform::ui::ControlEvent::TouchUpInside);
        return true;
    };
    return {
        {"post-page", "Teo opens Pia's \"Protocollo di reparto\" from the news page: her header, the title, the whole "
                      "message, the footer, then \"Allegati\" with the picture, the PDF and the video, each "
                      "with its download mark and size; \"Segna preferito\" and \"Discussione\" below.",
         [this] {
             // Published only now, so the demo member's earlier steps list the posts they expect.
             if (auto problem = publishPosts(); !problem.empty()) return problem;
             if (auto problem = openFromFeed(postId_); !problem.empty()) return problem;
             return walkCheck(
                 reader_->page()->tableView()->numberOfRows(MyPostDetailsViewController::kSectionMedias) == 3,
                 "not three attachments");
         },
         true, false, reader},
        {"post-page-favourite", "\"Segna preferito\" tapped: the post is Teo's favourite, the button now "
                                "\"Preferito\" with its star.",
         [this, tapped] {
             // Two buttons share the favourite: this one adds it and favoriteButton undoes it, and
             // the check after the tap is that the second has come into view.
             if (!tapped(reader_->page()->favoriteNotButton())) return std::string("no add-to-favourites button");
             world_.advance(kSettleMs);
             return walkCheck(!reader_->page()->favoriteButton()->hidden(), "the favourite button does not show");
         },
         true, false, reader},
        {"post-page-favourite-offline", "Offline, \"Preferito\" tapped to undo it: the connection alert, the "
                                        "button as stored.",
         [this, reader, tapped] {
             world_.setReachable(*reader, false);
             // Lets the phone take in the lost connection before the tap, so that the undo is
             // refused rather than sent.
             world_.drain();
             if (!tapped(reader_->page()->favoriteButton())) return std::string("no favourite button");
             world_.advance(kSettleMs);
             return walkCheck(platform::ui::Application::current().alerts().current() != nullptr, "no alert");
         },
         true, false, reader},
        {"post-page-image-viewer", "Online again, the alert closed, the picture's open button tapped: the image "
                                   "viewer over the page.",
         [this, reader] {
             // The offline alert is closed and the connection restored before the open button is
             // used, as the picture has to be downloaded.
             if (auto alert = platform::ui::Application::current().alerts().current()) alert->tapAction(0);
             world_.setReachable(*reader, true);
             world_.drain();
             // Row 0 is the picture, the first file publish uploads.
             auto cell = std::dynamic_pointer_cast<MyPostPreviewMediaTableViewCell>(
                 reader_->page()->tableView()->cellForRow({MyPostDetailsViewController::kSectionMedias, 0}));
             if (!cell) return std::string("no picture row");
             cell->onClick_media();
             world_.advance(kSettleMs);
             return walkCheck(reader_->stack->presentedViewController() != nullptr, "no viewer");
         },
         true, false, reader},
        {"post-page-downloaded", "The viewer closed: the picture's row no longer shows the download mark.",
         [this] {
             reader_->stack->dismiss(false);
             world_.advance(kSettleMs);
             return std::string();
         },
         true, false, reader},
        {"post-page-discussion", "Pia writes in the discussion; Teo taps \"Discussione\": the post's public "
                                 "conversation with her message.",
         [this, author, tapped] {
             std::string problem;
             // The author's message is sent from her phone while this step runs on the reader's.
             // The advance below lets it arrive, and its callback run, before the discussion
             // opens.
             author->runAsMain([&] {
                 MyTandivo::dataManager().messagesManager()->sendMessageText(
                     walkTextBytes("Le domande sono benvenute qui.", WalkLongLength::kMessageBytes), discussionId_, [&](const auto&, const auto& error) {
                         if (error) problem = "send: " + error->text();
                     });
             });
             world_.advance(kSettleMs);
             if (!tapped(reader_->page()->openConversationButton())) return std::string("no discussion button");
             world_.advance(kSettleMs);
             // A failed send does not end the step: the discussion is opened all the same, and
             // both problems are answered together.
             return problem + walkCheck(std::dynamic_pointer_cast<MyConversationChatViewController>(
                                        reader_->stack->topViewController()) != nullptr,
                                        "no conversation screen");
         },
         true, false, reader},
        {"post-page-feed-opened", "Back to the news page: Pia's post no longer new, its seen icon opened.",
         [this] {
             // Pops the conversation and the post page under it in one go.
             reader_->stack->popToRoot(false);
             world_.advance(kSettleMs);
             return std::string();
         },
         true, false, reader},
        {"post-page-empty-title", "The post without title: the header, its message once, the footer, and no "
                                  "attachments section title.",
         [this] {
             if (auto problem = openFromFeed(untitledId_); !problem.empty()) return problem;
             // Three rows are the header, the message and the footer; a row for the empty title
             // would make four.
             return walkCheck(
                 reader_->page()->tableView()->numberOfRows(MyPostDetailsViewController::kSectionPost) == 3,
                 "not three rows");
         },
         true, false, reader},
        {"post-page-author", "Pia on her own post: the edit button in the title bar, no favourite button.",
         [this] {
             // Pushed by id over the author's news page, so the step does not depend on her feed
             // listing the post.
             author_->stack->push(MyPostDetailsViewController::initWithPost(postId_), false);
             world_.advance(kSettleMs);
             const auto page = author_->page();
             // The page is tested first because it is null when the push did not put a post page
             // on top.
             return walkCheck(page && !page->modifyButton()->hidden() && page->favoriteButton()->hidden() &&
                              page->favoriteNotButton()->hidden(),
                              "not the author's buttons");
         },
         true, false, author},
    };
}

}  // namespace tandivo::app
