/*
 * Renders one page of a document into an image view, or shows why it cannot. The file is opened in
 * the constructor, before there is a view, so a failure is kept in error_ until the panel can show
 * it. Loading, layout and showPage all lead to showCurrentPage, which does nothing without a panel
 * and otherwise draws page_ at the page view's present size. Taps are passed on to weakly held
 * delegates and are dropped when these are gone.
 */
#include "platform/ui/pdf_document_view_controller.h"

#include <cmath>

#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/image_view.h"
#include "platform/ui/stand_in_panel.h"
#include "platform/ui/system_texts.h"

namespace platform::ui {

PdfDocumentViewController::PdfDocumentViewController(std::filesystem::path file) {
    auto opened = PdfViewerDocument::open(file);
    if (opened.ok()) {
        document_ = std::move(*opened.value);
    } else {
        // open was given a copy of the path, so it is still whole here and file() can answer it
        // after a failure.
        document_.file = std::move(file);
        error_ = opened.error;
    }
}

PdfDocumentViewController::PdfDocumentViewController(PdfViewerDocument document) : document_(std::move(document)) {}

void PdfDocumentViewController::showHUD(const std::string& text) { overlay_.showHUD(*view(), text); }

void PdfDocumentViewController::showHUD() { showHUD(localizedString("strlocUpdating")); }

// A count of 0 makes showPage turn away every index, 0 included.
int PdfDocumentViewController::pageCount() const { return document_.pages ? document_.pages->pageCount() : 0; }

void PdfDocumentViewController::showPage(int index) {
    assertMainQueue("PdfDocumentViewController::showPage");
    if (index < 0 || index >= pageCount()) return;
    page_ = index;
    showCurrentPage();
}

void PdfDocumentViewController::userTapsDone() {
    assertMainQueue("PdfDocumentViewController::userTapsDone");
    // Closing the viewer may drop its last other owner, so this reference keeps it alive until the
    // delegate returns.
    auto self = shared_from_this();
    if (auto d = delegate_.lock()) d->dismissDocumentViewer(*this);
}

void PdfDocumentViewController::openRelatedStudioTapped() {
    assertMainQueue("PdfDocumentViewController::openRelatedStudioTapped");
    if (auto d = toolbarDelegate_.lock()) d->tappedInToolbarStudioButton(*this);
}

void PdfDocumentViewController::openRelatedCommentoTapped() {
    assertMainQueue("PdfDocumentViewController::openRelatedCommentoTapped");
    if (auto d = toolbarDelegate_.lock()) d->tappedInToolbarCommentoButton(*this);
}

void PdfDocumentViewController::loadView() {
    panel_ = std::make_shared<StandInPanel>(systemText(SystemText::Document));
    panel_->setIdentifier("documentViewer");
    panel_->setFrame(Application::current().screen().bounds());
    pageView_ = std::make_shared<ImageView>();
    pageView_->setIdentifier("documentPage");
    pageView_->setContentMode(ContentMode::AspectFit);
    panel_->addSubview(pageView_);
    // The controller owns the panel and the panel's button keeps the action, so a strong capture
    // would make a cycle that never frees either.
    std::weak_ptr<PdfDocumentViewController> weak = std::static_pointer_cast<PdfDocumentViewController>(shared_from_this());
    panel_->addDoneButton("documentDone", [weak] {
        if (auto self = weak.lock()) self->userTapsDone();
    });
    setView(panel_);
    showCurrentPage();
}

void PdfDocumentViewController::layoutChildren() {
    if (!panel_) return;
    panel_->layoutIfNeeded();
    const Rect area = panel_->contentArea().inset({0, 16, 16, 16});
    // The picture is rendered for one exact size, so it is drawn again when the area changes, and
    // a layout pass that changes nothing costs no rendering.
    if (pageView_->frame() != area) {
        pageView_->setFrame(area);
        showCurrentPage();
    }
}

void PdfDocumentViewController::showCurrentPage() {
    if (!panel_) return;
    // The file is the reader's temporary copy: its name means nothing to a member, so only the page shows.
    if (!document_.pages) {
        panel_->setLines({systemText(SystemText::DocumentNotOpened), error_ ? error_->description : ""});
        pageView_->setImage(std::nullopt);
        return;
    }
    panel_->setLines({systemText(SystemText::PageOfPages, page_ + 1, pageCount())});
    const Rect area = pageView_->frame();
    // Until layout has given the page view an area there is nothing to render into; layoutChildren
    // sets the frame and calls this again.
    if (area.isEmpty()) return;
    const double scale = Application::current().screen().scale;
    // The size asked for is in pixels: an area of 343 by 600 at scale 3 is rendered at 1029 by
    // 1800.
    auto page = document_.pages->renderPage(page_, static_cast<int>(std::lround(area.width() * scale)),
                                      static_cast<int>(std::lround(area.height() * scale)), media::PdfDocument::Fit::ScaleToFit);
    if (page.ok()) {
        pageView_->setImage(std::move(*page.value));
    } else {
        // Clears the picture so that the page shown before does not stay under the error message.
        pageView_->setImage(std::nullopt);
        panel_->setLines({systemText(SystemText::PageNotDrawn), page.error->description});
    }
}

}  // namespace platform::ui
