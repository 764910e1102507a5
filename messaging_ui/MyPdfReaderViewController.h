#pragma once
// The screen that MyTD_Pdf presents for a PDF copy in the documents folder: on its first appearance it
// opens the copy and presents the PDF document viewer over itself (cross-dissolve, full screen); when
// the viewer is done, the screen that presented this one dismisses both. A copy that does not open
// shows a placeholder and a "strlocBack" button that closes this screen. The copy is removed when the
// screen is let go. Presented by MyTD_Pdf; main queue only.
#include <filesystem>
#include <memory>

#include "platform/ui/pdf_document_view_controller_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

namespace tandivo {

class MyPdfReaderViewController : public platform::ui::ViewController,
                                  public platform::ui::PdfDocumentViewControllerDelegate {
public:
    MyPdfReaderViewController(std::filesystem::path pdfPath, std::weak_ptr<platform::ui::ViewController> presenter);
    ~MyPdfReaderViewController() override;

    const std::filesystem::path& targetPath() const { return targetPath_; }
    // Whether the viewer is still to be opened (until the first appearance).
    bool toLoad() const { return toLoad_; }
    std::shared_ptr<platform::ui::ViewController> parentC() const { return parentC_.lock(); }
    // The placeholder and its back button, made when the copy did not open.
    std::shared_ptr<platform::ui::Label> placeholder() const { return placeholder_; }
    std::shared_ptr<platform::ui::Button> backButton() const { return backButton_; }

    void dismissDocumentViewer(platform::ui::PdfDocumentViewController& viewer) override;

protected:
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    void showPlaceholder();

    std::filesystem::path targetPath_;
    bool toLoad_ = true;
    std::weak_ptr<platform::ui::ViewController> parentC_;
    std::shared_ptr<platform::ui::Label> placeholder_;
    std::shared_ptr<platform::ui::Button> backButton_;
};

}  // namespace tandivo
