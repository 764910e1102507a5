#pragma once
// The application bundle's own pictures, read by name from <resources>/images/ (the folder of the string
// tables' resources). A name that is not a plain file name, a missing file or one that is no picture
// gives a visible placeholder that shows the name, and a log line. Stateless; main queue (it draws).
#include <string>

#include "platform/media/image.h"

namespace platform::ui {

class BundleImages {
public:
    BundleImages() = delete;

    static media::Image named(const std::string& name);
};

}  // namespace platform::ui
