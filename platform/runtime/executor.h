#pragma once
// Runs the World's queues. Deterministic mode (tests): nothing runs until drain()/advance()/waitFor() is
// called, on the calling thread, the next runnable queue picked by a seeded generator, on virtual time.
// Threaded mode (the executable): a pool of worker threads and a timer thread on the real clock.
// Serial queues run one task at a time in order; global queues run their tasks concurrently.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/queue.h"

namespace platform {

class Device;

struct CancelState {
    std::atomic<bool> cancelled{false};
};

class Executor : public std::enable_shared_from_this<Executor> {
public:
    enum class Mode { Deterministic, Threaded };
    Executor(Mode mode, uint64_t seed, int64_t startTimeMs, int threads);
    ~Executor();
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    // Starts the worker threads (threaded mode); separate from construction so queues can hold us.
    void start();
    // Stops the threads and drops every task not yet run.
    void shutdown();

    std::shared_ptr<Queue> makeQueue(std::string label, bool serial);
    int64_t nowMs() const;
    bool deterministic() const { return mode_ == Mode::Deterministic; }
    uint64_t seed() const { return seed_; }

    void drain();
    void advance(int64_t ms);
    bool waitFor(const std::function<bool()>& predicate, int64_t maxAdvanceMs);
    std::string describePending() const;

    // Runs fn at once on the calling thread as if it were a task of queue (tests calling screen code).
    static void runAs(Queue& queue, const std::function<void()>& fn);

    uint64_t beginTicket(const std::string& what);
    void releaseTicket(uint64_t id);
    // Work on a real thread hands task over, to run on queue as one of the executor's tasks. The tickets named
    // (that work's own, and those of work waiting on it) are parked from now until the task has run: a
    // deterministic executor picks its next task only once no ticket's work is under way unparked, since the
    // tasks such work queues or hands over would otherwise join the pick at a moment set by its speed. Nor
    // does the task join its queue when it comes: it waits beside the queues until the next pick, where the
    // tasks handed over meanwhile join theirs in the order of the tasks that started their work, after
    // whatever the task running as they came queued.
    void handOver(Queue& queue, Task task, std::vector<uint64_t> tickets);

private:
    class ExecQueue;
    struct Job {
        Task fn;
        std::weak_ptr<Device> device;
        bool hadDevice = false;
        std::shared_ptr<CancelState> cancel;
        std::vector<uint64_t> parked;  // tickets parked while this handed-over task waits and runs
    };
    struct Ticket {
        std::string what;
        uint64_t turn = 0;     // begun by a task: how many tickets tasks began before it, plus one; else 0
        int parked = 0;        // handed-over tasks of this work not yet run
        bool overdue = false;  // reported as stuck: no longer waited for before a pick
    };
    struct Timer {
        std::shared_ptr<ExecQueue> queue;
        Job job;
    };
    struct HandedOver {
        std::shared_ptr<ExecQueue> queue;
        Job job;
    };

    Job makeJob(Task task, std::shared_ptr<CancelState> cancel) const;
    void enqueue(const std::shared_ptr<ExecQueue>& queue, Job job);
    Cancellable schedule(const std::shared_ptr<ExecQueue>& queue, int64_t delayMs, Job job);
    static void run(ExecQueue& queue, Job& job);
    // Puts a queue that has become runnable among the ready ones: deterministic, in the order the queues were
    // made, so that a pick never depends on which of them became ready first.
    void markReady(const std::shared_ptr<ExecQueue>& queue);
    // Deterministic: the tasks handed over since the last pick join their queues (see handOver).
    void admitHandedOver(std::unique_lock<std::mutex>& lock);

    // Takes the next job under the lock (random pick when deterministic); false when nothing is runnable.
    bool takeJob(std::unique_lock<std::mutex>& lock, std::shared_ptr<ExecQueue>& queue, Job& job);
    void finishJob(std::unique_lock<std::mutex>& lock, const std::shared_ptr<ExecQueue>& queue, const Job& job);
    // Deterministic: waits until no ticket's work is under way unparked (see handOver).
    void settle(std::unique_lock<std::mutex>& lock);
    void parkTickets(const std::vector<uint64_t>& ids, int change);
    bool runOne();
    // Moves timers due at or before `until` onto their queues; answers whether any moved.
    bool fireDueTimers(std::unique_lock<std::mutex>& lock, int64_t until);
    bool quietLocked() const;
    std::string describePendingLocked() const;
    void workerLoop();
    void timerLoop();
    void stuck(const std::string& what);

    const Mode mode_;
    const uint64_t seed_;
    const int threadCount_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t changes_ = 0;  // guarded by mutex_; one more at each change changed_ announces
    std::mt19937_64 random_;
    int64_t virtualNowMs_;
    const std::thread::id maker_;
    std::vector<std::shared_ptr<ExecQueue>> ready_;
    uint64_t nextQueueOrder_ = 0;
    std::vector<HandedOver> handedOver_;
    std::multimap<std::pair<int64_t, uint64_t>, Timer> timers_;
    uint64_t nextTimerSeq_ = 0;
    std::map<uint64_t, Ticket> tickets_;
    uint64_t nextTicket_ = 1;
    uint64_t ticketTurns_ = 0;
    int active_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::thread timerThread_;
};

}  // namespace platform
