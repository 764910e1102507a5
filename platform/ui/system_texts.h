#pragma once
// The toolkit's own texts (the back button, Cancel, Done, the stand-ins' captions) in the language of the
// platform's texts (LocaleSettings::platformTextsInEnglish: English on an English Device, else Italian).
// Called on the Device's main queue, like the views that show them.
#include <string>

namespace platform::ui {

enum class SystemText {
    Back,
    Cancel,
    Done,
    Loading,
    // Stand-ins of the system's pickers, composer, player and document viewer.
    Documents,
    ImportACopy,
    OpenInPlace,
    AnyFile,
    SeveralFiles,
    OneFile,
    Camera,
    Photos,
    VideoQualityHigh,
    VideoQualityMedium,
    VideoQualityLow,
    Editing,
    Choose,
    Send,
    Mail,
    MailTo,
    MailSubject,
    Player,
    NothingToPlay,
    Playing,
    Paused,
    Document,
    DocumentNotOpened,
    PageNotDrawn,
    PageOfPages,   // "%d" of "%d"
    ItemOfItems,   // "%d" of "%d", a viewer's counter
    // A video view's panels.
    VideoWaiting,
    VideoOff,
    VideoEnded,
};

std::string systemText(SystemText text);
// The text of a format holding "%d" twice (PageOfPages, ItemOfItems) with n and of filled in.
std::string systemText(SystemText text, int n, int of);

}  // namespace platform::ui
