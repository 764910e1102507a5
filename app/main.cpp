// The tandivo executable: one threaded World on the embedded default (a data folder on disk) and one
// Device, the installation of the application on it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/runtime/device.h"
#include "platform/runtime/world.h"

namespace {

std::filesystem::path dataFolder() {
    if (const char* folder = std::getenv("TANDIVO_DATA"); folder && *folder) return folder;
    return std::filesystem::current_path() / "tandivo-data";
}

}  // namespace

int main() {
    platform::WorldOptions options;
    options.dataFolder = std::filesystem::absolute(dataFolder());
    options.mode = platform::WorldOptions::Mode::Threaded;
    auto world = platform::World::create(options);
    auto device = world->makeDevice("phone");
    platform::DeviceScope scope(*device);

    std::printf("tandivo: data folder %s\n", world->dataFolder().c_str());
    std::printf("tandivo: device \"%s\" keeps its data in %s\n", device->name().c_str(), device->dataFolder().c_str());
    world->drain();
    std::printf("tandivo: stopped cleanly\n");
    return 0;
}
