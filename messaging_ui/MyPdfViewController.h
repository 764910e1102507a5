#pragma once
// A PDF shown in a web page: made with a holder's bytes, it writes them to "myPdf.pdf" in the documents
// folder and, inside a navigation stack, shows a "strlocBack" button and a web view loading the copy. No
// screen of the application opens it. Main queue only.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/bytes.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class WebView;
}

namespace tandivo {

class MyPdfViewController : public platform::ui::ViewController {
public:
    static constexpr const char* kCopyName = "myPdf.pdf";

    // initWithPdf: with what any holder's getData answers.
    explicit MyPdfViewController(const std::optional<platform::Bytes>& data);

    const std::string& targetURL() const { return targetURL_; }
    const std::filesystem::path& targetPath() const { return targetPath_; }
    std::shared_ptr<platform::ui::WebView> webView() const { return webView_; }

    // Dismisses the screen, animated.
    void backButtonPressed();

protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    std::filesystem::path targetPath_;
    std::string targetURL_;
    std::shared_ptr<platform::ui::WebView> webView_;
};

}  // namespace tandivo
