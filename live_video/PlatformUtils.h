#pragma once
// What the video-rooms sample asks of the platform it runs on. No state; any thread.
namespace tandivo {

class PlatformUtils {
public:
    PlatformUtils() = delete;

    // This build always runs on a device with a camera stand-in, never in a simulator.
    static bool isSimulator() { return false; }
};

}  // namespace tandivo
