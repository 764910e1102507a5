#pragma once
// The fixture of the media holders and viewers: a plain navigation stack installed as the phone's root,
// from whose root screen the holders show; files of each kind made on the spot; addresses served
// in-process; the documents folder's file names; what the root stack presents.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/bytes.h"
#include "platform/media/image.h"
#include "platform/net/url_handler_registry.h"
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

// Serves every address under prefix with status and body, in-process, until the subscription goes.
inline platform::Subscription serveAddresses(TestWorld& world, const std::string& prefix, int status, platform::Bytes body) {
    return world.world().shared<platform::net::UrlHandlerRegistry>().registerHandler(
        prefix, [status, body](const platform::net::UrlRequest&, const platform::net::UrlReply& reply) {
            reply({status, {}, body});
        });
}

// What the stack presents (every screen on it presents from the stack), or nullptr.
inline std::shared_ptr<platform::ui::ViewController> presentedBy(UiRobot& robot, ScreenStack& stack) {
    std::shared_ptr<platform::ui::ViewController> shown;
    robot.onMain([&] { shown = stack.navigation->presentedViewController(); });
    return shown;
}

class MediaViewerTest : public ShellScreenTest {
public:
    std::shared_ptr<platform::ui::ViewController> presented() { return presentedBy(robot, stack); }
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
