#pragma once
// What the PDF document viewer asks of its delegate: to close it when the user is done. Held weakly; main
// queue.
namespace platform::ui {

class PdfDocumentViewController;

class PdfDocumentViewControllerDelegate {
public:
    virtual ~PdfDocumentViewControllerDelegate() = default;
    virtual void dismissDocumentViewer(PdfDocumentViewController&) {}
};

}  // namespace platform::ui
