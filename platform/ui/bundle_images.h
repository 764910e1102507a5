#pragma once
// The application bundle's own pictures, read by name from <resources>/images/ (the folder of the string
// tables' resources). A name that is not a plain file name, a missing file or one that is no picture
// gives a visible placeholder that shows the name, and a log line. Each file is decoded once per process
// (the bundle never changes while it runs) and every answer shares that bitmap. Any thread.
#include <string>

#include "platform/media/image.h"

namespace platform::ui {

class BundleImages {
public:
    BundleImages() = delete;

    static media::Image named(const std::string& name);
};

}  // namespace platform::ui
