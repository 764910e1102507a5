#include "posts_ui/MySponsorUtilsViewController.h"

#include "messaging_ui/MyTD_Pdf.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "posts_ui/SponsorDeployment.h"
#include "shell/ConnectionAlert.h"

namespace tandivo {

MySponsorUtilsViewController::MySponsorUtilsViewController() : SponsorLinksScreen("strlocSponsor_Utils", "utilsTable") {}

std::string MySponsorUtilsViewController::getUtilsTitle_00() { return "DAS 28"; }
std::string MySponsorUtilsViewController::getUtilsUrl_00() { return SponsorDeployment::kDas28Url; }
std::string MySponsorUtilsViewController::getUtilsTitle_01() { return SponsorDeployment::kToolsSiteTitle; }
std::string MySponsorUtilsViewController::getUtilsUrl_01() { return SponsorDeployment::kToolsSiteUrl; }
std::string MySponsorUtilsViewController::getUtilsTitle_02() { return "Nota 79"; }

std::string MySponsorUtilsViewController::getUtilsUrl_02() {
    return platform::Device::current().world().setting(SponsorDeployment::kNota79UrlSetting);
}

std::shared_ptr<platform::ui::TableViewCell> MySponsorUtilsViewController::cellForRow(platform::ui::TableView& table,
                                                                                     platform::ui::IndexPath indexPath) {
    switch (indexPath.row) {
        case Das28Row: return linkRow(table, getUtilsTitle_00());
        case ToolsSiteRow: return linkRow(table, getUtilsTitle_01());
        case Nota79Row: return linkRow(table, getUtilsTitle_02());
        default: return nullptr;
    }
}

void MySponsorUtilsViewController::didSelectRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) {
    switch (indexPath.row) {
        case Das28Row: return openWebPage(getUtilsUrl_00(), getUtilsTitle_00());
        case ToolsSiteRow: return openWebPage(getUtilsUrl_01(), getUtilsTitle_01());
        case Nota79Row: return showDocument();
        default: return;
    }
}

void MySponsorUtilsViewController::showDocument() {
    platform::assertMainQueue("MySponsorUtilsViewController::showDocument");
    hud_.showHUD(*view(), "");
    MyTD_Pdf pdf;
    pdf.setFromUrl(getUtilsUrl_02());
    // A page of an error answer is no document: it fails here rather than as an empty reader.
    pdf.setOnlyReadable(true);
    const std::weak_ptr<MySponsorUtilsViewController> weak =
        std::static_pointer_cast<MySponsorUtilsViewController>(shared_from_this());
    pdf.showPdf(*this, getUtilsTitle_02(), [weak](const std::optional<platform::Error>& error) {
        const auto shown = weak.lock();
        if (!shown) return;
        shown->hud_.hideHUD();
        if (error) {
            showConnectionAlert();
        }
    });
}

}  // namespace tandivo
