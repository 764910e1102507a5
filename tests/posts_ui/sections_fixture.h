#pragma once
// The sections page of member B (specialization "b") in a navigation stack on B's phone, over the news
// fixture's members and posts: B's own sections written on the World side with their sequence and card
// colours, the layout constant, and finders for the page and the list of posts it opens.
#include <memory>
#include <string>

#include "posts_ui/MyPostSectionViewController.h"
#include "posts_ui/MySectionsViewController.h"
#include "tests/posts_ui/news_fixture.h"

namespace tandivo::test {

class SectionsPageTest : public NewsFeedTest {
protected:
    SectionsPageTest() { specializationOf(bob, "b"); }

    void specializationOf(const std::string& uid, const std::string& specialization) {
        setCloud("users/" + uid + "/public/details/specialization", specialization);
        world_.drain();
    }
    // A normal section of specialization on the World side.
    void worldSection(const std::string& sectionId, const std::string& specialization, int64_t sequence,
                      const std::string& title, const nlohmann::json& extra = nlohmann::json::object()) {
        nlohmann::json details = {{"sectionId", sectionId},       {"section_type", "SECTION_TYPE_NORMAL"},
                                  {"section_specialization", specialization}, {"title", title},
                                  {"description", "about " + title},     {"sequence", sequence}};
        details.update(extra);
        setCloud("sections/" + sectionId, {{"details", details}});
        world_.drain();
    }
    void visualizationMode(const nlohmann::json& value) {
        setCloud("constants/SECTION_VISUALIZATION_MODE",
                 {{"details", {{"constantId", "SECTION_VISUALIZATION_MODE"}, {"value", value}}}});
        world_.drain();
    }

    // B's sections page at the bottom of a navigation stack, as the main window's root.
    void showSectionsOnB() {
        openRobotOnB();
        robot().onMain([&] {
            navigation = platform::ui::ViewController::create<platform::ui::NavigationController>(
                platform::ui::ViewController::create<MySectionsViewController>());
            robot().application().mainWindow()->setRootViewController(navigation);
        });
        robot().drain();
    }
    std::shared_ptr<MySectionsViewController> page() {
        return std::dynamic_pointer_cast<MySectionsViewController>(navigation->viewControllers().front());
    }
    // The list of posts on top of the stack, or nullptr.
    std::shared_ptr<MyPostSectionViewController> list() {
        return std::dynamic_pointer_cast<MyPostSectionViewController>(navigation->topViewController());
    }
    std::vector<std::string> sectionTitles() {
        std::vector<std::string> titles;
        robot().onMain([&] {
            for (const auto& section : page()->toShow()) titles.push_back(section.details.title);
        });
        return titles;
    }
    std::vector<std::string> listedIds() {
        std::vector<std::string> listed;
        robot().onMain([&] { listed = ids(list()->toShow()); });
        return listed;
    }
    // Row counts and heights of the table as laid out now, by table section.
    std::vector<std::vector<double>> heights(const std::shared_ptr<platform::ui::TableView>& shown) {
        std::vector<std::vector<double>> all;
        robot().onMain([&] {
            robot().application().layoutNow();
            for (int s = 0; s < shown->numberOfSections(); ++s) {
                std::vector<double> rows;
                for (int r = 0; r < shown->numberOfRows(s); ++r) rows.push_back(shown->rectForRow({s, r}).height());
                all.push_back(rows);
            }
        });
        return all;
    }
};

}  // namespace tandivo::test
