#pragma once
// The fixture of the media holders and viewers: a plain navigation stack installed as the phone's root,
// from whose root screen the holders show; files of each kind made on the spot; the documents folder's
// file names; what the root stack presents.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/bytes.h"
#include "platform/media/image.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/movie_maker.h"
#include "tests/support/pdf_maker.h"

namespace tandivo::test {

using platform::bytesOf;

// A PNG of width × height points, one colour.
inline platform::Bytes pngBytes(int width, int height) {
    return *platform::media::Image(width, height, platform::media::Rgba{0x74, 0xBD, 0x91, 0xFF}).encodePng().value;
}

// A PDF of pages pages, each with a bar drawn a little lower than the one before.
inline platform::Bytes pdfBytes(int pages) {
    std::vector<std::string> contents;
    for (int i = 0; i < pages; ++i) contents.push_back("0 0 1 rg 20 " + std::to_string(240 - 40 * i) + " 160 30 re f");
    return bytesOf(makePdf(contents));
}

class MediaViewerTest : public ShellScreenTest {
public:
    // What the root stack presents (every screen on it presents from the stack), or nullptr.
    std::shared_ptr<platform::ui::ViewController> presented() {
        std::shared_ptr<platform::ui::ViewController> shown;
        onMain([&] { shown = stack.navigation->presentedViewController(); });
        return shown;
    }
    // The names of the files in the phone's documents folder, sorted.
    std::vector<std::string> documents() {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(device.documentsFolder(), ignored)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace tandivo::test
