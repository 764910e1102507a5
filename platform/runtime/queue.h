#pragma once
// A queue of tasks: the one interface through which all work is scheduled (Device main queues, the World's
// global queues of every priority and its serial queues). Queues are owned by the World's executor.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

using Task = std::function<void()>;

// Handle of a delayed task; cancel() before it runs and it never runs. Copies share the same task.
class Cancellable {
public:
    Cancellable() = default;
    explicit Cancellable(std::shared_ptr<struct CancelState> state) : state_(std::move(state)) {}
    void cancel() const;
    bool cancelled() const;
    bool valid() const { return state_ != nullptr; }

private:
    std::shared_ptr<struct CancelState> state_;
};

enum class Priority { Background, Utility, Default, UserInitiated, UserInteractive };

class Queue {
public:
    virtual ~Queue() = default;
    // Runs the task later, never inside this call. The task runs with the Device that was current when
    // it was queued; when that Device is gone by then, the task is dropped.
    virtual void async(Task task) = 0;
    // Runs the task on this queue once delayMs of World time have passed.
    virtual Cancellable after(int64_t delayMs, Task task) = 0;
    virtual const std::string& label() const = 0;
    virtual bool serial() const = 0;

    // The queue whose task the calling thread is running, or nullptr outside any task.
    static Queue* current();
};

}  // namespace platform
