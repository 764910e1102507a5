#pragma once
// The slot of an object made once per Device and kept for its life: what the shell's class-level
// `instance` operations answer. Main queue only.
#include <memory>

#include "platform/runtime/device.h"

namespace tandivo {

template <class T>
class DeviceSingleton {
public:
    DeviceSingleton() = delete;

    // The current Device's object, or none before it is made or stored.
    static std::shared_ptr<T>& slot() { return platform::Device::current().shared<Holder>().object; }
    // The current Device's object, made by make when the slot is empty.
    template <class Make>
    static std::shared_ptr<T> get(Make make) {
        std::shared_ptr<T>& held = slot();
        if (!held) held = make();
        return held;
    }

private:
    struct Holder {
        std::shared_ptr<T> object;
    };
};

}  // namespace tandivo
