#pragma once
// A stand-in for the PDF document viewer: it opens a file by path through platform/media when made (or
// takes a document record already opened), shows the current page with "Page n of N", and its Done button
// ("documentDone") asks the delegate to close it; two more toolbar actions go to the toolbar delegate, and
// it carries a progress overlay of its own.
// A file that does not open is the caller's error (error()) and, if shown anyway, an empty panel saying so.
// Main queue only.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/error.h"
#include "platform/ui/pdf_document_toolbar_delegate.h"
#include "platform/ui/pdf_document_view_controller_delegate.h"
#include "platform/ui/pdf_viewer_document.h"
#include "platform/ui/screen_progress_overlay.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class ImageView;
class StandInPanel;

class PdfDocumentViewController : public ViewController {
public:
    explicit PdfDocumentViewController(std::filesystem::path file);
    explicit PdfDocumentViewController(PdfViewerDocument document);

    const std::filesystem::path& file() const { return document_.file; }
    const PdfViewerDocument& document() const { return document_; }
    const OptionalError& error() const { return error_; }
    // 0 when the file did not open.
    int pageCount() const;
    // From 0.
    int currentPage() const { return page_; }
    // Out-of-range pages are ignored.
    void showPage(int index);
    void setDelegate(std::weak_ptr<PdfDocumentViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // The user's side, played by tests: Done asks the delegate to close the viewer.
    void userTapsDone();

    // The toolbar's related-studio and comments actions; no control of the stand-in triggers them.
    void setToolbarDelegate(std::weak_ptr<PdfDocumentToolbarDelegate> delegate) { toolbarDelegate_ = std::move(delegate); }
    void openRelatedStudioTapped();
    void openRelatedCommentoTapped();

    // The progress overlay in its deferred form: it shows only once 0.3 s have passed since showHUD, so a
    // shorter wait never shows it; showHUD() says the string table's "strlocUpdating". Nothing calls them.
    void showHUD(const std::string& text);
    void showHUD();
    void showHudNow() { overlay_.showHudNow(); }
    void hideHUD() { overlay_.hideHUD(); }
    void hideHUDWithDuration(float seconds) { overlay_.hideHUDWithDuration(seconds); }
    const ScreenProgressOverlay& progressOverlay() const { return overlay_; }

protected:
    void loadView() override;
    void layoutChildren() override;

private:
    void showCurrentPage();

    PdfViewerDocument document_;
    OptionalError error_;
    int page_ = 0;
    std::weak_ptr<PdfDocumentViewControllerDelegate> delegate_;
    std::weak_ptr<PdfDocumentToolbarDelegate> toolbarDelegate_;
    std::shared_ptr<StandInPanel> panel_;
    std::shared_ptr<ImageView> pageView_;
    ScreenProgressOverlay overlay_{ScreenProgressOverlay::Form::Deferred};
};

}  // namespace platform::ui
