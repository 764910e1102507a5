#pragma once
// How a recording stand-in shows itself: a grey panel with a title ("Mail", "Documents", ...) and a few
// lines saying what it holds, or why it holds nothing. Made by the stand-ins; main queue only.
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
    std::string title() const;
    std::vector<std::string> lines() const;
    // Room for the stand-in's own content (a page, a button bar) under the text.
    Rect contentArea() const;

    void layoutSubviews() override;
    std::string kindName() const override { return "StandInPanel"; }

private:
    std::shared_ptr<Label> title_;
    std::shared_ptr<Label> lines_;
};

}  // namespace platform::ui
