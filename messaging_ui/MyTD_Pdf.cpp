/*
 * Turns one of three sources into bytes and presents a reader screen for them. showPdf picks the
 * source; a resource or held bytes go on at once, an address only when its download ends. All of
 * them meet in present, which may check the bytes first, and then in showPdfFromData, which writes
 * the copy and presents the reader. Failures on the way go through fail, which logs the reason but
 * gives the completion only a generic error.
 */
#include "messaging_ui/MyTD_Pdf.h"

#include <memory>

#include "core/MyTD_DataDownloader.h"
#include "core/MyTD_Utils.h"
#include "messaging_ui/MyPdfReaderViewController.h"
#include "messaging_ui/PdfCopy.h"
#include "platform/foundation/files.h"
#include "platform/foundation/log.h"
#include "platform/foundation/main_bundle.h"
#include "platform/media/pdf_document.h"
#include "platform/runtime/device.h"

namespace tandivo {
namespace {

using platform::ui::ViewController;

void fail(const MyTD_Pdf::Completion& completion, const std::string& why) {
    platform::systemLog("MyTD_Pdf: nothing shown: " + why);
    if (completion) completion(MyTD_Utils::createGenericErrorWithCode(0));
}

// The resource "name.ext" of the application's bundle: the text before the first dot and the one after it.
std::optional<platform::Bytes> readResource(const std::string& resourceName) {
    const size_t dot = resourceName.find('.');
    if (dot == std::string::npos) return std::nullopt;
    const size_t end = resourceName.find('.', dot + 1);
    const std::string name = resourceName.substr(0, dot);
    // In "guide.pdf" the dot is at 5 and there is no second one, so the extension runs to the end:
    // "pdf". In "guide.v2.pdf" the second dot is at 8, so the extension is the two characters "v2"
    // and the file read is "guide.v2".
    const std::string extension = resourceName.substr(dot + 1, end == std::string::npos ? end : end - dot - 1);
    const std::string file = name + "." + extension;
    // Names such as ".pdf" or "guide." leave one half empty and are refused, as is a result that
    // is not a plain path component, before it is joined to the bundle's folder.
    if (name.empty() || extension.empty() || !platform::isPlainPathComponent(file)) return std::nullopt;
    return platform::readFile(platform::MainBundle::current().folder() / file);
}

// Hands the bytes to the reader, or fails when only a readable PDF may be shown and they are none.
void present(const platform::Bytes& bytes, bool onlyReadable, ViewController& presenter, const std::string& id,
             MyTD_Pdf::Completion completion) {
    // Without onlyReadable the bytes go on unchecked, and the reader shows its placeholder if they
    // do not open.
    if (onlyReadable && !platform::media::PdfDocument::load(bytes).ok()) return fail(completion, "the bytes are no PDF");
    MyTD_Pdf::showPdfFromData(bytes, presenter, id, std::move(completion));
}

}  // namespace

void MyTD_Pdf::showPdf(ViewController& presenter, const std::string& id, Completion completion) const {
    platform::assertMainQueue("MyTD_Pdf::showPdf");
    // A source that is set is final: when the resource cannot be read, the address and the bytes
    // are not tried instead.
    if (!MyTD_Utils::isStringEmptyOrNull(resourceName)) {
        auto bytes = readResource(resourceName);
        if (!bytes) return fail(completion, "the resource cannot be read: " + resourceName);
        return present(*bytes, onlyReadable, presenter, id, std::move(completion));
    }
    if (!MyTD_Utils::isStringEmptyOrNull(url)) {
        auto downloader = std::make_shared<MyTD_DataDownloader>(platform::Device::current());
        downloader->setMaxBytes(kMaxDownloadBytes);
        // The download must not keep the presenter alive, since its screen may close meanwhile.
        // The callback also copies the id, the completion and the flag rather than this holder,
        // which may be gone by then, as the local one in MyTD_Document::showDocument is.
        std::weak_ptr<ViewController> weak = presenter.shared_from_this();
        downloader->downloadDataFromUrl(
            url,
            [weak, id, completion, only = onlyReadable](const std::optional<platform::Bytes>& bytes,
                                                        const std::optional<platform::Error>& error) {
                // Download addresses may carry access tokens: only the error's kind is logged.
                if (!bytes) {
                    return fail(completion, "the address cannot be read (" +
                                                (error ? error->domain + " " + std::to_string(error->code) : "") + ")");
                }
                auto shownFrom = weak.lock();
                if (!shownFrom) return fail(completion, "the screen that asked is gone");
                present(*bytes, only, *shownFrom, id, completion);
            },
            nullptr);
        return;
    }
    if (!data) return fail(completion, "no bytes, address or resource");
    present(*data, onlyReadable, presenter, id, std::move(completion));
}

void MyTD_Pdf::showPdfFromData(const platform::Bytes& bytes, ViewController& presenter, const std::string& /*id*/,
                               Completion completion) {
    platform::assertMainQueue("MyTD_Pdf::showPdfFromData");
    auto copy = writeNewPdfCopy(MyTD_Utils::getCurrentTimestampString(), bytes);
    if (!copy.ok()) return fail(completion, copy.error->text());
    // From here the reader owns the copy and removes it in its destructor.
    auto reader = ViewController::create<MyPdfReaderViewController>(*copy.value, presenter.weak_from_this());
    // Success is reported from the presentation's own completion, not when present returns.
    presenter.present(reader, true, [completion = std::move(completion)] {
        if (completion) completion(std::nullopt);
    });
}

}  // namespace tandivo
