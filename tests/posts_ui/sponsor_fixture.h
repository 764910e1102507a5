#pragma once
// The sponsor page of member B (specialization "b") at the bottom of a navigation stack on B's phone,
// over the news fixture's members (A an administrator) and its sections (an administrators' one and a
// sponsors' one, both of "ALL"): the "WITH_SPONSOR_SECTION" constant, sponsor posts written on the World
// side, the "Nota 79" document in the file storage with the setting naming its address, and finders for
// the screens the page pushes.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/cloud/storage/server.h"
#include "platform/runtime/world.h"
#include "platform/ui/alert_controller.h"
#include "posts_ui/MySponsorViewController.h"
#include "posts_ui/SponsorDeployment.h"
#include "tests/posts_ui/sections_fixture.h"

namespace tandivo::test {

class SponsorPageTest : public SectionsPageTest {
protected:
    void sponsorConstant(const std::string& constantId, const nlohmann::json& value) {
        setCloud("constants/" + constantId, {{"details", {{"constantId", constantId}, {"value", value}}}});
        world_.drain();
    }
    void dropConstant(const std::string& constantId) {
        setCloud("constants/" + constantId, nullptr);
        world_.drain();
    }
    // A sponsor section of specialization, written on the World side.
    void sponsorSection(const std::string& sectionId, const std::string& specialization) {
        section(sectionId, "SECTION_TYPE_SPONSOR", specialization);
        world_.drain();
    }
    // A post of A in sectionId written on the World side, created at createdAt.
    void sponsorPost(const std::string& postId, const std::string& sectionId, int64_t createdAt,
                     const std::string& title, const std::string& type = "TYPE_NORMAL") {
        setCloud("posts/" + postId, {{"details", {{"postId", postId}, {"sectionId", sectionId},
                                                  {"creatorId", ana}, {"post_type", type},
                                                  {"timestamp_creation", createdAt}}},
                                     {"main", {{"title", title}, {"message", "about " + title}}}});
        world_.drain();
    }
    // The document stored where the deployment keeps it, and the setting filled with its address.
    void storeNota79(const std::string& bytes) {
        auto& storage = world_.world().shared<platform::cloud::StorageServer>();
        ASSERT_TRUE(storage.storeFile(SponsorDeployment::kNota79StoragePath, platform::bytesOf(bytes),
                                      "application/pdf")
                        .ok());
        const auto address = storage.fileAddress(SponsorDeployment::kNota79StoragePath);
        ASSERT_TRUE(address.ok());
        world_.world().setSetting(SponsorDeployment::kNota79UrlSetting, *address.value);
    }

    // B's sponsor page at the bottom of a navigation stack, as the main window's root.
    void showSponsorOnB() {
        openRobotOnB();
        robot().onMain([&] {
            navigation = platform::ui::ViewController::create<platform::ui::NavigationController>(
                platform::ui::ViewController::create<MySponsorViewController>());
            robot().application().mainWindow()->setRootViewController(navigation);
        });
        robot().drain();
    }
    std::shared_ptr<MySponsorViewController> sponsor() {
        return std::dynamic_pointer_cast<MySponsorViewController>(navigation->viewControllers().front());
    }
    // The screen on top of the stack as T, or nullptr.
    template <class T>
    std::shared_ptr<T> shown() {
        std::shared_ptr<T> top;
        robot().onMain([&] { top = std::dynamic_pointer_cast<T>(navigation->topViewController()); });
        return top;
    }
    // The row of the menu's table at that place.
    RowFinder menuRow(int section, int rowIndex) { return RowFinder(robot(), sponsor()->tableView(), {section, rowIndex}); }
    // Opens the menu's row and answers the screen it pushed as T.
    template <class T>
    std::shared_ptr<T> openMenuRow(platform::ui::IndexPath indexPath) {
        EXPECT_TRUE(robot().tapRow(sponsor()->tableView(), indexPath));
        return shown<T>();
    }
    // The alert showing now, as "<title> / <message>", or "".
    std::string alertShown() {
        auto alert = robot().alert();
        if (!alert) return "";
        std::string text;
        robot().onMain([&] { text = alert->title() + " / " + alert->message(); });
        return text;
    }
};

}  // namespace tandivo::test
