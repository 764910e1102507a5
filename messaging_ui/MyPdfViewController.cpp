/*
 * Writes the given bytes to a file in the constructor and loads that file into a web view once the
 * view exists. The two steps share only the target path and the file address built from it, so the
 * write has to come first.
 */
#include "messaging_ui/MyPdfViewController.h"

#include "messaging_ui/ViewerBackItem.h"
#include "platform/foundation/files.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/ui/web_view.h"

namespace tandivo {

using namespace platform::ui;

MyPdfViewController::MyPdfViewController(const std::optional<platform::Bytes>& data) {
    const auto folder = platform::Device::current().documentsFolder();
    targetPath_ = folder / kCopyName;
    auto error = platform::ensureFolder(folder);
    // Runs only when the folder is there. Absent data is written as an empty file. A failure of
    // either step is just logged, and the address is set all the same.
    if (!error) error = platform::writeFileAtomically(targetPath_, data.value_or(platform::Bytes{}));
    if (error) platform::systemLog("Pdf was not successfully saved.");
    targetURL_ = "file://" + targetPath_.string();
}

void MyPdfViewController::backButtonPressed() {
    platform::assertMainQueue("MyPdfViewController::backButtonPressed");
    dismiss(true);
}

void MyPdfViewController::viewDidLoad() {
    std::weak_ptr<MyPdfViewController> weak = std::static_pointer_cast<MyPdfViewController>(shared_from_this());
    navigationItem().setLeftItem(viewerBackItem([weak] {
        if (auto self = weak.lock()) self->backButtonPressed();
    }));
    webView_ = std::make_shared<WebView>();
    webView_->setIdentifier("pdfWebView");
    view()->addSubview(webView_);
    webView_->load(targetURL_);
}

void MyPdfViewController::viewWillLayoutSubviews() { webView_->setFrame(view()->bounds()); }

}  // namespace tandivo
