/*
 * Opens a PDF copy on the first appearance and presents the viewer over this screen, or puts a
 * placeholder and a back button in its own view when opening fails. The viewer reports back
 * through dismissDocumentViewer, which closes from the presenter downwards. The presenter is held
 * weakly throughout, so each use has to cope with its being gone.
 */
#include "messaging_ui/MyPdfReaderViewController.h"

#include "core/MyTD_Utils.h"
#include "platform/foundation/log.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/pdf_document_view_controller.h"
#include "platform/ui/pdf_viewer_document.h"

namespace tandivo {

using namespace platform::ui;

MyPdfReaderViewController::MyPdfReaderViewController(std::filesystem::path pdfPath, std::weak_ptr<ViewController> presenter)
    : targetPath_(std::move(pdfPath)), parentC_(std::move(presenter)) {}

void MyPdfReaderViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Cleared before the open, so a later appearance, for instance once the viewer above has gone,
    // neither opens the copy again nor adds a second placeholder.
    if (!toLoad_) return;
    toLoad_ = false;
    auto document = PdfViewerDocument::open(targetPath_);
    if (!document.ok()) {
        platform::systemLog("MyPdfReaderViewController: cannot open the document " + targetPath_.string() + ": " +
                            document.error->text());
        showPlaceholder();
        return;
    }
    document.value->originController = parentC_;
    auto viewer = ViewController::create<PdfDocumentViewController>(std::move(*document.value));
    // The viewer needs this delegate to hand control back; dismissDocumentViewer is where both
    // screens get closed.
    viewer->setDelegate(std::static_pointer_cast<MyPdfReaderViewController>(shared_from_this()));
    viewer->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    viewer->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    present(viewer, true);
}

// The copy was made for this reading only; whoever closes the screen lets it go.
MyPdfReaderViewController::~MyPdfReaderViewController() { MyTD_Utils::removeFile(targetPath_); }

void MyPdfReaderViewController::dismissDocumentViewer(PdfDocumentViewController&) {
    platform::assertMainQueue("MyPdfReaderViewController::dismissDocumentViewer");
    // Held weakly because the completion below may run after this screen has been released.
    std::weak_ptr<ViewController> weak = shared_from_this();
    auto presenter = parentC_.lock();
    // With no presenter left to ask, the screen can only start the dismissal itself.
    if (!presenter) {
        dismiss(true);
        return;
    }
    presenter->dismiss(true, [weak] {
        auto self = weak.lock();
        // The presenter's dismissal may already have taken this screen away; only if it is still
        // presented does it dismiss itself, without a second animation.
        if (self && self->presentingViewController()) self->dismiss(false);
    });
}

void MyPdfReaderViewController::showPlaceholder() {
    placeholder_ = std::make_shared<Label>(platform::localizedString("strlocMediaDocumentNotShown"));
    placeholder_->setIdentifier("documentPlaceholder");
    placeholder_->setAlignment(TextAlignment::Center);
    placeholder_->setNumberOfLines(0);
    backButton_ = std::make_shared<Button>(platform::localizedString("strlocBack"));
    backButton_->setIdentifier("strlocBack");
    // The screen owns the button and the button owns its action, so a strong capture would form a
    // cycle: the destructor would never run and the copy would stay on disk.
    std::weak_ptr<ViewController> weak = shared_from_this();
    backButton_->addAction(ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->dismiss(true);
    });
    view()->addSubview(placeholder_);
    view()->addSubview(backButton_);
    view()->setNeedsLayout();
}

void MyPdfReaderViewController::viewWillLayoutSubviews() {
    // Layout also runs when the document opened or has not been tried yet. The label and the
    // button are made together, so testing one covers both.
    if (!placeholder_) return;
    const Rect bounds = view()->bounds();
    backButton_->setFrame({8, 28, 80, 44});
    // Centred vertically: in a view 400 wide and 800 high the label spans 360 to 440 and is 368
    // wide.
    placeholder_->setFrame({16, bounds.height() / 2 - 40, bounds.width() - 32, 80});
}

}  // namespace tandivo
