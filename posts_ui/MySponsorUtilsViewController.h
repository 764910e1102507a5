#pragma once
// The sponsor utilities: three fixed links of the deployment, "DAS 28" and an outside tools site opened
// in the in-app web page, and the "Nota 79" document read from the file storage (its address, token
// included, is the deployment's setting) and shown in the PDF reader under the progress overlay. A
// document that cannot be had (no address, refused, no PDF) takes the overlay away and shows the
// connection alert, presenting nothing. Pushed per opening from the sponsor page; main queue only.
#include <memory>
#include <string>

#include "posts_ui/SponsorLinksScreen.h"
#include "shell/ScreenProgressOverlay.h"

namespace tandivo {

class MySponsorUtilsViewController : public SponsorLinksScreen {
public:
    enum Row { Das28Row, ToolsSiteRow, Nota79Row, RowCount };

    MySponsorUtilsViewController();

    static std::string getUtilsTitle_00();
    static std::string getUtilsUrl_00();
    static std::string getUtilsTitle_01();
    static std::string getUtilsUrl_01();
    static std::string getUtilsTitle_02();
    // The current World's setting; "" when the deployment gave none.
    static std::string getUtilsUrl_02();

    ScreenProgressOverlay& progressOverlay() { return hud_; }

    int numberOfSections(platform::ui::TableView&) override { return 1; }
    int numberOfRows(platform::ui::TableView&, int) override { return RowCount; }
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

private:
    void showDocument();

    ScreenProgressOverlay hud_;
};

}  // namespace tandivo
