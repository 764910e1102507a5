/*
 * Turns in-memory video bytes into a file that the base player can open by address: the
 * constructor writes the file once, and each appearance plays it from there.
 */
#include "messaging_ui/MyVideoViewController.h"

#include "messaging_ui/MyTD_Video.h"
#include "platform/foundation/files.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"

namespace tandivo {

MyVideoViewController::MyVideoViewController(const MyTD_Video& video) {
    const auto folder = platform::Device::current().documentsFolder();
    const auto copy = folder / kCopyName;
    auto error = platform::ensureFolder(folder);
    // Skipped when the folder could not be made; a video without bytes is written as an empty
    // file.
    if (!error) error = platform::writeFileAtomically(copy, video.getData().value_or(platform::Bytes{}));
    if (error) platform::systemLog("Video was not successfully saved.");
    videoContentUrl_ = "file://" + copy.string();
}

void MyVideoViewController::viewWillAppear(bool animated) {
    PlayerViewController::viewWillAppear(animated);
    setUrl(videoContentUrl_);
    ++playersStarted_;
    play();
}

}  // namespace tandivo
