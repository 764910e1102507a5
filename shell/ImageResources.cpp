/*
 * Forwards a picture name unchanged to the platform's bundle lookup.
 */
#include "shell/ImageResources.h"

#include "platform/ui/bundle_images.h"

namespace tandivo {

platform::media::Image ImageResources::imageNamed(const std::string& name) {
    return platform::ui::BundleImages::named(name);
}

}  // namespace tandivo
