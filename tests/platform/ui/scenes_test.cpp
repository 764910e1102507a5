// Screens made by name from a scene catalog, segues between them with their prepare, unwinds by name and
// the leaving-parent mark of a disappearing screen.
#include <gtest/gtest.h>

#include "platform/foundation/log.h"
#include "platform/ui/label.h"
#include "platform/ui/scene_catalog.h"
#include "tests/support/ui/screen_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// A recording screen that also logs the segues it prepares and whether it leaves its parent as it goes.
class SceneScreen : public RecordingScreen {
public:
    using RecordingScreen::RecordingScreen;

    // A segue as prepared, its screens held weakly: a segue's own strong pointers, kept by its source, would keep
    // the source alive through itself.
    struct Prepared {
        std::string identifier;
        Segue::Kind kind;
        std::weak_ptr<ViewController> source;
        std::weak_ptr<ViewController> destination;
    };
    // Grows together with senders, one entry in each per segue prepared, so the same index in both
    // speaks of the same segue.
    std::vector<Prepared> prepared;
    std::vector<std::string> senders;
    // One entry per disappearance, in order. An expected {false} therefore says two things: the
    // screen went out of sight exactly once, and it was not leaving its parent then.
    std::vector<bool> leavingOnWill;
    std::vector<bool> leavingOnDid;

protected:
    void prepareForSegue(const Segue& segue, const std::any& sender) override {
        // The segue's strong pointers turn into the weak ones of Prepared here, so a test reads
        // them with lock() and must hold the screens itself.
        prepared.push_back({segue.identifier, segue.kind, segue.source, segue.destination});
        // The pointer form of any_cast gives null for an empty sender or one of another type
        // instead of throwing. Such a sender is recorded as "", which keeps senders as long as
        // prepared.
        const auto* text = std::any_cast<std::string>(&sender);
        senders.push_back(text ? *text : "");
        // The destination may also be a navigation controller, as for "ChangeGroupName", which
        // leads to the scene "Rename". The cast is null then and the check is skipped.
        if (auto* screen = dynamic_cast<SceneScreen*>(segue.destination.get())) {
            // Whatever the destination is handed here is there before it loads.
            EXPECT_FALSE(screen->isViewLoaded());
        }
    }
    void viewWillDisappear(bool animated) override {
        // The mark has to be read inside the callback: it is gone once the disappearance is over,
        // as LeavingTheParentIsMarkedOnlyOnTheScreenThatGoes checks, so a test cannot ask for it
        // afterwards.
        leavingOnWill.push_back(leavesParent());
        RecordingScreen::viewWillDisappear(animated);
    }
    void viewDidDisappear(bool animated) override {
        leavingOnDid.push_back(leavesParent());
        RecordingScreen::viewDidDisappear(animated);
    }
};

// Builds a small catalog for each test: five plain scenes, two navigation scenes around "List" and
// "RenameForm", and five segues between them. The scene "Main" is installed with its first screen
// on the stack, and tests go on from there through segue() and top().
class ScenesTest : public ScreenTest {
public:
    void SetUp() override {
        catalog = SceneCatalog::make();
        for (const char* name : {"List", "Chat", "Info", "RenameForm", "Preview"}) {
            // The factory runs whenever a scene is instantiated, long after this loop, so the
            // label is copied in as a string. It makes a new screen on each call, so a second
            // "Chat" starts with empty records of its own. It reaches log through this, so the
            // catalog is to be used only while the fixture lives.
            catalog->addScene(name, [this, label = std::string(name)] {
                return ViewController::create<SceneScreen>(label, log);
            });
        }
        catalog->addNavigationScene("Main", "List");
        catalog->addNavigationScene("Rename", "RenameForm");
        // A segue belongs to the scene named first. "GroupInfo" is known from "Chat" but refused
        // from "List", which UnknownNamesAndUnansweredUnwindsAreRefusedAndLogged relies on.
        catalog->addSegue("List", "CHAT_SEGUE", "Chat", Segue::Kind::Push);
        catalog->addSegue("Chat", "GroupInfo", "Info", Segue::Kind::Push);
        catalog->addSegue("Chat", "imagePreview", "Preview", Segue::Kind::Modal);
        // The destination is a navigation scene, so the presented controller is the navigation
        // controller, and the form is found as its top screen.
        catalog->addSegue("Info", "ChangeGroupName", "Rename", Segue::Kind::Modal);
        catalog->addSegue("Chat", "Messages", "List", Segue::Kind::Embed);
        onMain([&] { nav = std::dynamic_pointer_cast<NavigationController>(catalog->instantiate("Main")); });
        // Has to stand before the next line, which goes through nav. A fatal failure in SetUp also
        // keeps the test's body from running.
        ASSERT_TRUE(nav);
        list = std::dynamic_pointer_cast<SceneScreen>(nav->topViewController());
        install(nav);
    }

    // Runs the segue from source on the main queue and lets it settle; answers the new top or presented.
    bool segue(const std::shared_ptr<ViewController>& source, const std::string& identifier, std::any sender = {}) {
        // The result is performSegue's own flag. A test that wants the new screen looks it up
        // afterwards, with top() after a push or nav->presentedViewController() after a modal.
        bool performed = false;
        onMain([&] { performed = source->performSegue(identifier, sender); });
        robot.drain();
        return performed;
    }
    // Looks only at the stack of nav, so a presented screen is not found here. The result is null
    // when the top is no SceneScreen.
    std::shared_ptr<SceneScreen> top() { return std::dynamic_pointer_cast<SceneScreen>(nav->topViewController()); }

    std::shared_ptr<SceneCatalog> catalog;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<SceneScreen> list;
};

// The navigation controller and the screen inside it each know their own scene: "Main" names the
// pair, "List" the first screen.
TEST_F(ScenesTest, ANavigationSceneMakesItsFirstScreenWhichKnowsItsScene) {
    ASSERT_TRUE(list);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(list->sceneIdentifier(), "List");
    EXPECT_EQ(nav->sceneIdentifier(), "Main");
}

TEST_F(ScenesTest, APushSegueIsPreparedWithSourceDestinationIdentifierAndSenderBeforeItShows) {
    // The sender is wrapped in std::string on purpose. A bare literal would sit in the std::any as
    // a const char*, the cast in prepareForSegue would miss it, and "" would be recorded.
    ASSERT_TRUE(segue(list, "CHAT_SEGUE", std::string("row 3")));
    auto chat = top();
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->sceneIdentifier(), "Chat");
    ASSERT_EQ(list->prepared.size(), 1u);
    const SceneScreen::Prepared& prepared = list->prepared[0];
    EXPECT_EQ(prepared.identifier, "CHAT_SEGUE");
    EXPECT_EQ(prepared.kind, Segue::Kind::Push);
    EXPECT_EQ(prepared.source.lock(), list);
    EXPECT_EQ(prepared.destination.lock(), chat);
    EXPECT_EQ(list->senders, std::vector<std::string>{"row 3"});
    EXPECT_EQ(list->leavingOnWill, std::vector<bool>{false}) << "a covered screen stays on its stack";
}

TEST_F(ScenesTest, AModalSegueIsPresentedFromItsSource) {
    ASSERT_TRUE(segue(list, "CHAT_SEGUE"));
    auto chat = top();
    // The segue is performed on the chat, yet the preview is then asked for at nav, the controller
    // that holds the chat.
    ASSERT_TRUE(segue(chat, "imagePreview"));
    auto preview = std::dynamic_pointer_cast<SceneScreen>(nav->presentedViewController());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->sceneIdentifier(), "Preview");
    EXPECT_EQ(preview->appearanceState(), ViewController::Appearance::Appeared);
    // Preparing is the source's job, so this modal segue is the first entry of the chat's own
    // list. The push that led to the chat was recorded by the list screen.
    EXPECT_EQ(chat->prepared.at(0).kind, Segue::Kind::Modal);
}

TEST_F(ScenesTest, AnEmbedSegueMakesAChildWhoseViewFillsItsSourceAndWhichAppearsWithIt) {
    ASSERT_TRUE(segue(list, "CHAT_SEGUE"));
    auto chat = top();
    // The chat is already on the screen when it embeds, so the child is expected to have appeared
    // as soon as the segue settles, with no further transition to wait for.
    ASSERT_TRUE(segue(chat, "Messages"));
    ASSERT_EQ(chat->children().size(), 1u);
    auto child = chat->children()[0];
    onMain([&] {
        EXPECT_EQ(child->view()->superview(), chat->view());
        EXPECT_EQ(child->view()->frame(), chat->view()->bounds());
    });
    EXPECT_EQ(child->appearanceState(), ViewController::Appearance::Appeared);

    // The local pointer to the child keeps it alive past the pop, so its last state can still be
    // read.
    onMain([&] { nav->pop(false); });
    robot.drain();
    EXPECT_EQ(child->appearanceState(), ViewController::Appearance::Disappeared) << "it goes with its parent";
}

// The stack is List, Chat, Info, with the navigation controller of "Rename" presented over it and
// the form inside that. A search from the form has to leave the inner stack, cross the
// presentation and walk down the outer stack.
TEST_F(ScenesTest, AnUnwindReachesTheNearestScreenWithTheActionAcrossAPushAndAPresent) {
    ASSERT_TRUE(segue(list, "CHAT_SEGUE"));
    ASSERT_TRUE(segue(top(), "GroupInfo"));
    auto info = top();
    ASSERT_TRUE(segue(info, "ChangeGroupName"));
    auto renameNav = std::dynamic_pointer_cast<NavigationController>(nav->presentedViewController());
    ASSERT_TRUE(renameNav);
    auto form = std::dynamic_pointer_cast<SceneScreen>(renameNav->topViewController());
    ASSERT_TRUE(form);

    std::vector<std::string> heard;
    onMain([&] {
        // The list and the info screen both answer this name. The info screen is nearer to the
        // form, so "list" must not be heard for it.
        list->addUnwindAction("unwindToGroupInfoVC", [&](ViewController&) { heard.push_back("list"); });
        // The action is stored by the info screen itself, so a strong pointer captured here would
        // keep that screen alive through itself. The list of what was heard is captured by
        // reference and has to outlive the calls, which it does within this test.
        info->addUnwindAction("unwindToGroupInfoVC", [&, weak = std::weak_ptr(info)](ViewController& source) {
            heard.push_back("info from " + static_cast<SceneScreen&>(source).label());
            if (auto screen = weak.lock()) screen->dismiss(true);
        });
        list->addUnwindAction("unwindToConversationsView", [&](ViewController& source) {
            heard.push_back("list from " + static_cast<SceneScreen&>(source).label());
        });
    });

    // The unwind by itself takes nothing away; only an action that dismisses does.
    onMain([&] { EXPECT_TRUE(form->performUnwind("unwindToConversationsView")); });
    robot.drain();
    EXPECT_EQ(heard, std::vector<std::string>{"list from RenameForm"});
    EXPECT_EQ(nav->presentedViewController(), renameNav);
    // List, Chat and Info are all still there, though the list, at the very bottom, was the one
    // that answered.
    EXPECT_EQ(nav->viewControllers().size(), 3u);

    heard.clear();
    onMain([&] { EXPECT_TRUE(form->performUnwind("unwindToGroupInfoVC")); });
    robot.drain();
    EXPECT_EQ(heard, std::vector<std::string>{"info from RenameForm"}) << "the nearest one only";
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_EQ(top(), info);
    // The form was never taken off its own stack. It is marked because the navigation controller
    // around it was dismissed.
    EXPECT_EQ(form->leavingOnWill, std::vector<bool>{true}) << "inside a dismissed modal";
    EXPECT_EQ(form->leavingOnDid, std::vector<bool>{true});
}

TEST_F(ScenesTest, LeavingTheParentIsMarkedOnlyOnTheScreenThatGoes) {
    ASSERT_TRUE(segue(list, "CHAT_SEGUE"));
    auto chat = top();
    ASSERT_TRUE(segue(chat, "GroupInfo"));
    auto info = top();
    // Pops two screens at once. The chat has been hidden since the push of the info screen, so it
    // gets no second disappearance and keeps its single false. Only the info screen goes from
    // sight now and records true.
    onMain([&] { nav->popTo(list, false); });
    robot.drain();
    EXPECT_EQ(list->leavingOnWill, std::vector<bool>{false});
    EXPECT_EQ(chat->leavingOnWill, std::vector<bool>{false}) << "covered by the push, then popped while hidden";
    EXPECT_EQ(info->leavingOnWill, std::vector<bool>{true});
    EXPECT_EQ(info->leavingOnDid, std::vector<bool>{true});
    EXPECT_FALSE(info->leavesParent()) << "the mark ends with the disappearance";

    ASSERT_TRUE(segue(list, "CHAT_SEGUE"));
    // A new screen from the factory, not the chat popped above, so its record holds only what
    // happens from here on.
    auto again = top();
    ASSERT_TRUE(segue(again, "imagePreview"));
    auto preview = std::dynamic_pointer_cast<SceneScreen>(nav->presentedViewController());
    ASSERT_TRUE(preview);
    onMain([&] { nav->dismiss(false); });
    robot.drain();
    EXPECT_EQ(again->leavingOnWill, std::vector<bool>{false}) << "the presenter was only covered";
    EXPECT_EQ(preview->leavingOnWill, std::vector<bool>{true});
}

TEST_F(ScenesTest, UnknownNamesAndUnansweredUnwindsAreRefusedAndLogged) {
    struct Case {
        const char* what;
        std::function<bool()> attempt;
        const char* logged;
    };
    // Made by the fixture's helper and not by the catalog, so it has no scene whose segues could
    // be looked up, although "CHAT_SEGUE" itself is a known name.
    auto plain = screen("Plain");
    const std::vector<Case> cases = {
        {"unknown scene", [&] { return catalog->instantiate("Nowhere") != nullptr; }, "unknown scene \"Nowhere\""},
        {"unknown segue", [&] { return list->performSegue("NoSuchSegue"); }, "unknown segue \"NoSuchSegue\" from"},
        {"segue of another scene", [&] { return list->performSegue("GroupInfo"); }, "unknown segue \"GroupInfo\""},
        {"screen from no scene", [&] { return plain->performSegue("CHAT_SEGUE"); }, "was not made from a scene"},
        {"unanswered unwind", [&] { return list->performUnwind("unwindToNowhere"); },
         "nobody answered the unwind \"unwindToNowhere\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so a line logged by an earlier case cannot satisfy this
        // one.
        platform::LogCapture capture;
        // Starts as true so that an attempt which never ran fails the check below too.
        bool succeeded = true;
        onMain([&] { succeeded = c.attempt(); });
        robot.drain();
        EXPECT_FALSE(succeeded);
        EXPECT_TRUE(capture.contains(c.logged)) << (capture.lines().empty() ? "" : capture.lines()[0]);
        // A refusal leaves the screens as they were: only the list on the stack and nothing
        // presented. The next case starts from the same state.
        EXPECT_EQ(nav->viewControllers().size(), 1u);
        EXPECT_FALSE(nav->presentedViewController());
    }
}

TEST_F(ScenesTest, APushFromAScreenOnNoStackIsRefused) {
    std::shared_ptr<ViewController> loose;
    // It comes from the scene "List", so the segue is found by name. Only the missing stack stands
    // in the way, and that has to be noticed before the source is asked to prepare.
    onMain([&] { loose = catalog->instantiate("List"); });
    platform::LogCapture capture;
    bool performed = true;
    onMain([&] { performed = loose->performSegue("CHAT_SEGUE"); });
    EXPECT_FALSE(performed);
    EXPECT_TRUE(capture.contains("is on no navigation stack"));
    EXPECT_TRUE(std::dynamic_pointer_cast<SceneScreen>(loose)->prepared.empty()) << "nothing was prepared";
}

// Keeps the outlets it is handed by name and shares their ownership. A second view under the same
// name takes the first one's place.
class Owner : public OutletOwner {
public:
    std::map<std::string, std::shared_ptr<View>> outlets;
    void setOutlet(const std::string& name, std::shared_ptr<View> view) override { outlets[name] = std::move(view); }
};

TEST_F(ScenesTest, ANamedViewFillsItsOwnersOutletsAndAnUnknownOneIsRefused) {
    // The view comes back by two ways: the root as the return value, the labels inside it through
    // the owner. The checks below tie the two together by asking for the superview of an outlet.
    catalog->addView("status_title", [](OutletOwner& owner) {
        auto root = std::make_shared<View>(Rect{0, 0, 200, 44});
        auto title = std::make_shared<Label>("Ann");
        auto subtitle = std::make_shared<Label>("online");
        root->addSubview(title);
        root->addSubview(subtitle);
        owner.setOutlet("titleLabel", title);
        owner.setOutlet("subtitleLabel", subtitle);
        return root;
    });
    Owner owner;
    std::shared_ptr<View> made;
    onMain([&] { made = catalog->makeView("status_title", owner); });
    ASSERT_TRUE(made);
    ASSERT_EQ(owner.outlets.size(), 2u);
    EXPECT_EQ(owner.outlets["titleLabel"]->superview(), made);
    // The cast is not checked at run time and rests on the factory above having put a Label under
    // this name.
    EXPECT_EQ(std::static_pointer_cast<Label>(owner.outlets["subtitleLabel"])->text(), "online");

    platform::LogCapture capture;
    // A second owner, because the first already holds outlets and could not show that none were
    // set. The variable made still holds the first view, so it turns null only if the refused call
    // answers null.
    Owner other;
    onMain([&] { made = catalog->makeView("notification_view", other); });
    EXPECT_FALSE(made);
    EXPECT_TRUE(other.outlets.empty());
    EXPECT_TRUE(capture.contains("unknown view \"notification_view\""));
}

}  // namespace
}  // namespace tandivo::test
