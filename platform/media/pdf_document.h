#pragma once
// A PDF document opened for its pages: how many there are, and any page drawn into an Image. Owned by
// whoever opened it; used by one thread at a time (it may move between threads).
#include <filesystem>
#include <memory>

#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"
#include "platform/media/image.h"

namespace platform::media {

class PdfDocument {
public:
    // How a page meets the picture it is drawn into. Both keep the page's proportions and centre it.
    enum class Fit {
        ShrinkToFit,  // smaller pages stay at one pixel per point; larger ones shrink to fit
        ScaleToFit,   // the page grows or shrinks until it touches the picture's sides
    };

    // A missing or unreadable file, data that is no PDF, and a password-protected document answer an error.
    static Result<PdfDocument> open(const std::filesystem::path& file);
    static Result<PdfDocument> load(Bytes data);

    PdfDocument(PdfDocument&&) noexcept;
    PdfDocument& operator=(PdfDocument&&) noexcept;
    ~PdfDocument();

    int pageCount() const;
    // The page at index (from 0) drawn upright (its own rotation applied) into a width × height picture at
    // scale 1, opaque white wherever the page does not reach. An index outside the document, a side below 1
    // or a picture over kMaxImagePixels answers an error.
    Result<Image> renderPage(int index, int width, int height, Fit fit = Fit::ShrinkToFit) const;

private:
    struct Document;
    explicit PdfDocument(std::unique_ptr<Document> document);

    std::unique_ptr<Document> document_;
};

}  // namespace platform::media
