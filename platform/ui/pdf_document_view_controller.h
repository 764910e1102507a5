#pragma once
// A stand-in for the PDF document viewer: it opens a file by path through platform/media when made, shows
// the current page with "Page n of N", and its Done button ("documentDone") asks the delegate to close it.
// A file that does not open is the caller's error (error()) and, if shown anyway, an empty panel saying so.
// Main queue only.
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/foundation/error.h"
#include "platform/media/pdf_document.h"
#include "platform/ui/pdf_document_view_controller_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class ImageView;
class StandInPanel;

class PdfDocumentViewController : public ViewController {
public:
    explicit PdfDocumentViewController(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }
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

protected:
    void loadView() override;
    void layoutChildren() override;

private:
    void showCurrentPage();

    std::filesystem::path file_;
    std::optional<media::PdfDocument> document_;
    OptionalError error_;
    int page_ = 0;
    std::weak_ptr<PdfDocumentViewControllerDelegate> delegate_;
    std::shared_ptr<StandInPanel> panel_;
    std::shared_ptr<ImageView> pageView_;
};

}  // namespace platform::ui
