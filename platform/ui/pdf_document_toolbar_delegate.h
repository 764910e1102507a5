#pragma once
// What the PDF document viewer's toolbar asks of its delegate besides closing: to open the document's
// related studio and its comments. Held weakly; main queue.
namespace platform::ui {

class PdfDocumentViewController;

class PdfDocumentToolbarDelegate {
public:
    virtual ~PdfDocumentToolbarDelegate() = default;
    virtual void tappedInToolbarStudioButton(PdfDocumentViewController&) {}
    virtual void tappedInToolbarCommentoButton(PdfDocumentViewController&) {}
};

}  // namespace platform::ui
