/*
 * Hands the stored address to the base player before each appearance, then plays it.
 */
#include "messaging_ui/MyVideoAVStreamingViewController.h"

namespace tandivo {

void MyVideoAVStreamingViewController::viewWillAppear(bool animated) {
    PlayerViewController::viewWillAppear(animated);
    setUrl(streamUrl_);
    play();
}

}  // namespace tandivo
