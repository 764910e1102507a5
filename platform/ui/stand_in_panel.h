#pragma once
// How a recording stand-in shows itself: a grey panel with a title ("Mail", "Documents", ...) and a few
// lines saying what it holds, or why it holds nothing. Made by the stand-ins; main queue only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view.h"

namespace platform::ui {

class Label;

class StandInPanel : public View {
public:
    explicit StandInPanel(std::string title);

    void setLines(const std::vector<std::string>& lines);
    // A "Done" button at the top left with the identifier, running action on a tap (capture weakly).
    void addDoneButton(std::string identifier, std::function<void()> action);
    // A button beside the title, at the top left or right, as wide as its title, running action on a tap.
    void addBarButton(std::string identifier, std::string title, bool onTheRight, std::function<void()> action);
    std::string title() const;
    // Items on one line, as "a, b, c".
    static std::string listed(const std::vector<std::string>& items);
    std::vector<std::string> lines() const;
    // Room for the stand-in's own content (a page, a button bar) under the text.
    Rect contentArea() const;

    void layoutSubviews() override;
    std::string kindName() const override { return "StandInPanel"; }

private:
    std::shared_ptr<Label> title_;
    std::shared_ptr<Label> lines_;
    std::shared_ptr<View> leftButton_;
    std::shared_ptr<View> rightButton_;
};

}  // namespace platform::ui
