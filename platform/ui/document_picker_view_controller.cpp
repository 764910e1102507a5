/*
 * Plays a document pick from file to delegate: check the type by extension, read the file, write a
 * copy into the temporary folder, close the picker, report the copy. Each failure returns before
 * the closing step, so the picker stays open and the delegate hears nothing. Picking and
 * cancelling share closeThen, which fixes the order of dismissal first and news second.
 */
#include "platform/ui/document_picker_view_controller.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/foundation/files.h"
#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/stand_in_panel.h"
#include "platform/ui/system_texts.h"

namespace platform::ui {
namespace {

constexpr size_t kMaxExtensionLength = 8;

std::string lowerExtension(const std::filesystem::path& name) {
    std::string ext = name.extension().string();
    // extension() includes the dot, so "Scan.PDF" goes from ".PDF" to "pdf".
    if (!ext.empty()) ext.erase(0, 1);
    // The unsigned char parameter matters: passing tolower a negative char is undefined behaviour.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Our own name for a copy: a counter and the original's extension when that is plain letters and digits.
std::filesystem::path copyPath(const std::filesystem::path& folder, const std::filesystem::path& original) {
    std::string ext = lowerExtension(original.filename());
    // Only a short alphanumeric extension reaches the new name: "pdf" is kept, while "a-b" or one
    // of nine letters is dropped and the copy has no extension.
    const bool plain = !ext.empty() && ext.size() <= kMaxExtensionLength &&
                       std::all_of(ext.begin(), ext.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
    const std::string suffix = plain ? "." + ext : "";
    // Takes the first free number: with document-1.pdf and document-2.pdf present the result is
    // document-3.pdf. The suffix is part of the test, so document-1.png does not block
    // document-1.pdf.
    for (int n = 1;; ++n) {
        auto candidate = folder / ("document-" + std::to_string(n) + suffix);
        if (!std::filesystem::exists(candidate)) return candidate;
    }
}

Error pickError(const std::string& description) { return {"DocumentPicker", 1, description}; }

}  // namespace

DocumentPickerViewController::DocumentPickerViewController(std::vector<std::string> contentTypes, Mode mode)
    : contentTypes_(std::move(contentTypes)), mode_(mode) {}

std::string DocumentPickerViewController::contentTypeOf(const std::filesystem::path& name) {
    static const std::map<std::string, std::string> kTypes = {
        {"pdf", kPdfType}, {"jpg", kJpegType}, {"jpeg", kJpegType}, {"png", kPngType}, {"bmp", kBmpType}};
    auto it = kTypes.find(lowerExtension(name.filename()));
    return it == kTypes.end() ? "" : it->second;
}

void DocumentPickerViewController::loadView() {
    auto panel = std::make_shared<StandInPanel>(systemText(SystemText::Documents));
    panel->setFrame(Application::current().screen().bounds());
    panel->setLines({systemText(mode_ == Mode::Import ? SystemText::ImportACopy : SystemText::OpenInPlace),
                     contentTypes_.empty() ? systemText(SystemText::AnyFile) : StandInPanel::listed(contentTypes_),
                     systemText(allowsMultipleSelection_ ? SystemText::SeveralFiles : SystemText::OneFile)});
    setView(std::move(panel));
}

Result<PickedDocument> DocumentPickerViewController::userPicks(const std::filesystem::path& file) {
    assertMainQueue("DocumentPickerViewController::userPicks");
    const std::string type = contentTypeOf(file);
    // An empty list accepts every file. Otherwise an unknown extension, whose type is "", is
    // refused unless the list itself holds "".
    if (!contentTypes_.empty() && std::find(contentTypes_.begin(), contentTypes_.end(), type) == contentTypes_.end()) {
        return Result<PickedDocument>::failure(pickError("the picker does not offer files like " + file.filename().string()));
    }
    auto contents = readFile(file);
    if (!contents) return Result<PickedDocument>::failure(pickError("cannot read " + file.filename().string()));
    const auto folder = Device::current().temporaryFolder();
    if (auto error = ensureFolder(folder)) return Result<PickedDocument>::failure(*error);
    // The original name travels only as data beside the copy's path; it takes no part in building
    // that path beyond the extension.
    PickedDocument picked{copyPath(folder, file), file.filename().string()};
    // The copy must be complete before the picker closes, because the delegate is handed its path.
    // Mode 0600 limits it to the owner.
    if (auto error = writeFileAtomically(picked.path, *contents, 0600, Durability::Process)) {
        return Result<PickedDocument>::failure(*error);
    }
    // Captures picked by value, since the dismissal may finish after this method has returned.
    closeThen([picked](DocumentPickerDelegate& d, DocumentPickerViewController& picker) { d.didPickDocuments(picker, {picked}); });
    return Result<PickedDocument>::success(picked);
}

void DocumentPickerViewController::userCancels() {
    assertMainQueue("DocumentPickerViewController::userCancels");
    closeThen([](DocumentPickerDelegate& d, DocumentPickerViewController& picker) { d.wasCancelled(picker); });
}

void DocumentPickerViewController::closeThen(Tell tell) {
    auto self = std::static_pointer_cast<DocumentPickerViewController>(shared_from_this());
    // Holding self keeps the picker alive until the dismissal completes. The delegate is looked up
    // only then, so one that died in the meantime is skipped.
    auto told = [self, tell = std::move(tell)] {
        if (auto d = self->delegate_.lock()) tell(*d, *self);
    };
    // A picker that was never presented has nothing to dismiss, so the delegate hears at once.
    if (presentingViewController()) dismiss(true, std::move(told));
    else told();
}

}  // namespace platform::ui
