#pragma once
// Objects created on first use and kept until their owner goes: the process-wide objects of a Device and
// the services of a World. Each type is created exactly once, whatever the threads (a constructor may ask
// for other types); objects are destroyed in the reverse order of their creation.
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace platform {

class SharedRegistry {
public:
    SharedRegistry() = default;
    SharedRegistry(const SharedRegistry&) = delete;
    SharedRegistry& operator=(const SharedRegistry&) = delete;
    ~SharedRegistry() { clear(); }

    template <class T, class Make>
    T& get(Make&& make) {
        std::lock_guard lock(mutex_);
        const std::type_index key(typeid(T));
        if (auto it = objects_.find(key); it != objects_.end()) return *static_cast<T*>(it->second.get());
        std::shared_ptr<T> made = make();
        T& ref = *made;
        objects_.emplace(key, made);
        order_.push_back(std::move(made));
        return ref;
    }

    template <class T>
    T* find() {
        std::lock_guard lock(mutex_);
        auto it = objects_.find(std::type_index(typeid(T)));
        return it == objects_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    void clear() {
        std::vector<std::shared_ptr<void>> order;
        {
            std::lock_guard lock(mutex_);
            objects_.clear();
            order.swap(order_);
        }
        while (!order.empty()) order.pop_back();
    }

private:
    std::recursive_mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
    std::vector<std::shared_ptr<void>> order_;
};

}  // namespace platform
