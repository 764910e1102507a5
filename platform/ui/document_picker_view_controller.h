#pragma once
// A recording stand-in for the system's document picker: it keeps its mode, content types and selection
// setting, and the test plays the user. A picked file is copied into the Device's temporary folder under a
// plain name of our own (never a name or folder taken from the picked file); the picker then closes itself
// and the delegate hears the copy. Main queue only.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/ui/document_picker_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class DocumentPickerViewController : public ViewController {
public:
    enum class Mode { Import, Open };
    static constexpr const char* kPdfType = "com.adobe.pdf";
    static constexpr const char* kJpegType = "public.jpeg";
    static constexpr const char* kPngType = "public.png";
    static constexpr const char* kBmpType = "com.microsoft.bmp";

    DocumentPickerViewController(std::vector<std::string> contentTypes, Mode mode);

    const std::vector<std::string>& contentTypes() const { return contentTypes_; }
    Mode mode() const { return mode_; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    void setDelegate(std::weak_ptr<DocumentPickerDelegate> delegate) { delegate_ = std::move(delegate); }

    // The content type of a file name by its extension ("" for none we know).
    static std::string contentTypeOf(const std::filesystem::path& name);

    // The user's side, played by tests. A file that is missing, unreadable or of a type the picker does
    // not offer answers an error and the picker stays open.
    Result<PickedDocument> userPicks(const std::filesystem::path& file);
    void userCancels();

protected:
    void loadView() override;

private:
    using Tell = std::function<void(DocumentPickerDelegate&, DocumentPickerViewController&)>;
    // Closes the picker (when it is presented), then tells the delegate.
    void closeThen(Tell tell);

    std::vector<std::string> contentTypes_;
    Mode mode_;
    bool allowsMultipleSelection_ = false;
    std::weak_ptr<DocumentPickerDelegate> delegate_;
};

}  // namespace platform::ui
