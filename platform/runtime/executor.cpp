#include "platform/runtime/executor.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <sstream>

#include "platform/runtime/device.h"
#include "platform/runtime/failure.h"

namespace platform {
namespace {
thread_local Queue* tCurrentQueue = nullptr;
thread_local bool tDraining = false;

// How long drain() waits for work on real threads before it names the stuck ticket.
constexpr auto kTicketLimit = std::chrono::seconds(60);

int64_t realNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

struct QueueScope {
    explicit QueueScope(Queue* queue) : previous(tCurrentQueue) { tCurrentQueue = queue; }
    ~QueueScope() { tCurrentQueue = previous; }
    Queue* previous;
};
}  // namespace

Queue* Queue::current() { return tCurrentQueue; }

void Cancellable::cancel() const {
    if (state_) state_->cancelled = true;
}
bool Cancellable::cancelled() const { return state_ && state_->cancelled; }

class Executor::ExecQueue : public Queue, public std::enable_shared_from_this<ExecQueue> {
public:
    ExecQueue(std::weak_ptr<Executor> executor, std::string label, bool serial, uint64_t order)
        : order(order), executor_(std::move(executor)), label_(std::move(label)), serial_(serial) {}

    void async(Task task) override {
        if (auto executor = executor_.lock()) executor->enqueue(shared_from_this(), executor->makeJob(std::move(task), nullptr));
    }
    Cancellable after(int64_t delayMs, Task task) override {
        auto executor = executor_.lock();
        if (!executor) return Cancellable();
        auto cancel = std::make_shared<CancelState>();
        return executor->schedule(shared_from_this(), delayMs, executor->makeJob(std::move(task), cancel));
    }
    const std::string& label() const override { return label_; }
    bool serial() const override { return serial_; }

    const uint64_t order;  // made after `order` other queues of the executor

    // Guarded by the executor's mutex.
    std::deque<Job> tasks;
    bool running = false;  // serial queues: a task is executing
    bool inReady = false;

    bool runnable() const { return !tasks.empty() && !(serial_ && running); }

private:
    std::weak_ptr<Executor> executor_;
    std::string label_;
    bool serial_;
};

Executor::Executor(Mode mode, uint64_t seed, int64_t startTimeMs, int threads)
    : mode_(mode), seed_(seed), threadCount_(std::max(1, threads)), random_(seed), virtualNowMs_(startTimeMs),
      maker_(std::this_thread::get_id()) {}

Executor::~Executor() { shutdown(); }

void Executor::start() {
    if (mode_ != Mode::Threaded) return;
    std::lock_guard lock(mutex_);
    if (!workers_.empty()) return;
    // Each worker keeps the executor alive: the last owner of the World may let go inside a task, and the
    // worker must still be able to finish that task's bookkeeping and leave its loop.
    for (int i = 0; i < threadCount_; ++i) {
        workers_.emplace_back([self = shared_from_this()] { self->workerLoop(); });
    }
    timerThread_ = std::thread([this] { timerLoop(); });
}

void Executor::shutdown() {
    std::vector<std::shared_ptr<ExecQueue>> queues;
    std::multimap<std::pair<int64_t, uint64_t>, Timer> timers;
    std::vector<HandedOver> handedOver;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queues.swap(ready_);
        timers.swap(timers_);
        handedOver.swap(handedOver_);
        ++changes_;
    }
    changed_.notify_all();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& worker : workers) {
        // A worker whose task released the World stops here: it cannot wait for itself, and leaves its
        // loop on its own once this task returns.
        if (worker.get_id() == std::this_thread::get_id()) worker.detach();
        else worker.join();
    }
    if (timerThread_.joinable()) timerThread_.join();
    // Dropped tasks are destroyed here, outside the lock: their captures may queue nothing more.
    std::vector<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        for (auto& queue : queues) {
            for (auto& job : queue->tasks) dropped.push_back(std::move(job));
            queue->tasks.clear();
        }
    }
}

std::shared_ptr<Queue> Executor::makeQueue(std::string label, bool serial) {
    uint64_t order;
    {
        std::lock_guard lock(mutex_);
        order = nextQueueOrder_++;
    }
    return std::make_shared<ExecQueue>(weak_from_this(), std::move(label), serial, order);
}

int64_t Executor::nowMs() const {
    if (mode_ == Mode::Threaded) return realNowMs();
    std::lock_guard lock(mutex_);
    return virtualNowMs_;
}

Executor::Job Executor::makeJob(Task task, std::shared_ptr<CancelState> cancel) const {
    Job job;
    job.fn = std::move(task);
    job.cancel = std::move(cancel);
    if (Device* device = Device::currentOrNull()) {
        job.device = device->weak_from_this();
        job.hadDevice = true;
    }
    return job;
}

void Executor::enqueue(const std::shared_ptr<ExecQueue>& queue, Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        queue->tasks.push_back(std::move(job));
        markReady(queue);
        ++changes_;
    }
    changed_.notify_all();
}

Cancellable Executor::schedule(const std::shared_ptr<ExecQueue>& queue, int64_t delayMs, Job job) {
    Cancellable handle(job.cancel);
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return handle;
        const int64_t now = mode_ == Mode::Threaded ? realNowMs() : virtualNowMs_;
        timers_.emplace(std::make_pair(now + std::max<int64_t>(0, delayMs), nextTimerSeq_++), Timer{queue, std::move(job)});
        ++changes_;
    }
    changed_.notify_all();
    return handle;
}

void Executor::run(ExecQueue& queue, Job& job) {
    Task fn = std::move(job.fn);  // the task and its captures end in here, before its queue runs the next one
    std::shared_ptr<Device> device;
    if (job.hadDevice) {
        device = job.device.lock();
        if (!device) return;  // the Device that queued this is gone
    }
    QueueScope queueScope(&queue);
    std::optional<DeviceScope> deviceScope;
    if (device) deviceScope.emplace(*device);
    if (!(job.cancel && job.cancel->cancelled)) fn();
    // The captures die on the task's queue and inside its Device: the last reference to a screen may sit in
    // one, and the screen's destructor belongs to that Device's main queue. A cancelled task goes the same way.
    fn = nullptr;
}

void Executor::markReady(const std::shared_ptr<ExecQueue>& queue) {
    if (queue->inReady || !queue->runnable()) return;
    queue->inReady = true;
    if (mode_ == Mode::Threaded) {
        ready_.push_back(queue);  // first come, first run: no queue waits behind one that stays busy
        return;
    }
    const auto place = std::upper_bound(ready_.begin(), ready_.end(), queue->order,
                                        [](uint64_t order, const auto& other) { return order < other->order; });
    ready_.insert(place, queue);
}

void Executor::admitHandedOver(std::unique_lock<std::mutex>&) {
    if (handedOver_.empty()) return;
    // Ordered by the tasks that began the calls: a ticket a task began has the same turn at every run of a seed,
    // while the tickets real threads take are numbered as they race.
    const auto turns = [this](const HandedOver& handed) {
        std::vector<uint64_t> turns;
        for (const uint64_t id : handed.job.parked) {
            const auto ticket = tickets_.find(id);
            turns.push_back(ticket == tickets_.end() ? 0 : ticket->second.turn);
        }
        std::sort(turns.begin(), turns.end(), std::greater<>());
        return turns;
    };
    std::stable_sort(handedOver_.begin(), handedOver_.end(),
                     [&](const HandedOver& a, const HandedOver& b) { return turns(a) < turns(b); });
    for (auto& handed : handedOver_) {
        handed.queue->tasks.push_back(std::move(handed.job));
        markReady(handed.queue);
    }
    handedOver_.clear();
}

bool Executor::takeJob(std::unique_lock<std::mutex>&, std::shared_ptr<ExecQueue>& queue, Job& job) {
    if (ready_.empty()) return false;
    size_t index = 0;
    if (mode_ == Mode::Deterministic && ready_.size() > 1) index = random_() % ready_.size();
    queue = ready_[index];
    job = std::move(queue->tasks.front());
    queue->tasks.pop_front();
    if (queue->serial()) queue->running = true;
    if (!queue->runnable()) {
        queue->inReady = false;
        ready_.erase(ready_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    ++active_;
    return true;
}

void Executor::finishJob(std::unique_lock<std::mutex>&, const std::shared_ptr<ExecQueue>& queue, const Job& job) {
    --active_;
    parkTickets(job.parked, -1);
    if (queue->serial()) queue->running = false;
    markReady(queue);
}

bool Executor::runOne() {
    std::shared_ptr<ExecQueue> queue;
    Job job;
    {
        std::unique_lock lock(mutex_);
        settle(lock);
        admitHandedOver(lock);
        if (!takeJob(lock, queue, job)) return false;
    }
    run(*queue, job);  // the captures die in there, before the queue is released for its next task
    std::unique_lock lock(mutex_);
    finishJob(lock, queue, job);
    return true;
}

void Executor::parkTickets(const std::vector<uint64_t>& ids, int change) {
    for (const uint64_t id : ids) {
        if (auto ticket = tickets_.find(id); ticket != tickets_.end()) ticket->second.parked += change;
    }
}

void Executor::settle(std::unique_lock<std::mutex>& lock) {
    const auto underWay = [this] {
        return std::any_of(tickets_.begin(), tickets_.end(),
                           [](const auto& entry) { return entry.second.parked == 0 && !entry.second.overdue; });
    };
    if (changed_.wait_for(lock, kTicketLimit, [&] { return !underWay(); })) return;
    for (auto& [id, ticket] : tickets_) ticket.overdue = ticket.overdue || ticket.parked == 0;
    lock.unlock();
    stuck("work in flight neither finished nor handed its task over");
    lock.lock();
}

bool Executor::fireDueTimers(std::unique_lock<std::mutex>&, int64_t until) {
    bool moved = false;
    while (!timers_.empty() && timers_.begin()->first.first <= until) {
        auto node = timers_.extract(timers_.begin());
        Timer& timer = node.mapped();
        // A cancelled timer still goes to its queue, where run() lets its captures go inside its Device rather
        // than here under our lock.
        if (mode_ == Mode::Deterministic) virtualNowMs_ = std::max(virtualNowMs_, node.key().first);
        timer.queue->tasks.push_back(std::move(timer.job));
        markReady(timer.queue);
        moved = true;
    }
    return moved;
}

void Executor::stuck(const std::string& what) {
    std::string pending;
    {
        std::lock_guard lock(mutex_);
        pending = describePendingLocked();
    }
    reportFailure(what + " (seed " + std::to_string(seed_) + ")\n" + pending);
}

struct DrainGuard {
    DrainGuard() {
        if (tDraining) reportFailure("drain() called from inside a task");
        tDraining = true;
    }
    ~DrainGuard() { tDraining = false; }
};

void Executor::drain() {
    DrainGuard guard;
    if (mode_ == Mode::Threaded) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, kTicketLimit, [this] { return quietLocked(); })) {
            lock.unlock();
            stuck("drain: the executor did not become quiet");
        }
        return;
    }
    for (;;) {
        if (runOne()) continue;
        std::unique_lock lock(mutex_);
        if (fireDueTimers(lock, virtualNowMs_)) continue;
        if (!ready_.empty() || !handedOver_.empty()) continue;
        if (tickets_.empty()) return;
        // Work on real threads may still queue tasks: wait for it.
        if (!changed_.wait_for(lock, kTicketLimit, [this] { return !ready_.empty() || !handedOver_.empty() || tickets_.empty(); })) {
            lock.unlock();
            stuck("drain: work in flight did not finish");
            return;
        }
    }
}

void Executor::advance(int64_t ms) {
    if (mode_ == Mode::Threaded) {
        reportFailure("advance() needs a deterministic World");
        return;
    }
    drain();
    int64_t target;
    {
        std::lock_guard lock(mutex_);
        target = virtualNowMs_ + std::max<int64_t>(0, ms);
    }
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (timers_.empty() || timers_.begin()->first.first > target) {
                virtualNowMs_ = target;
                break;
            }
            // Fire one instant at a time so that what it schedules is ordered with the rest.
            const int64_t due = timers_.begin()->first.first;
            fireDueTimers(lock, due);
        }
        drain();
    }
    drain();
}

bool Executor::waitFor(const std::function<bool()>& predicate, int64_t maxAdvanceMs) {
    if (mode_ == Mode::Threaded) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<int64_t>(maxAdvanceMs, 10000));
        for (;;) {
            // The count is read before the predicate: a change made while the predicate runs (whose
            // notification comes before the wait) moves it on, so the wait below does not miss it.
            uint64_t seen;
            {
                std::lock_guard lock(mutex_);
                seen = changes_;
            }
            if (predicate()) return true;
            std::unique_lock lock(mutex_);
            if (!changed_.wait_until(lock, deadline, [&] { return changes_ != seen; })) {
                lock.unlock();
                if (predicate()) return true;
                std::fprintf(stderr, "waitFor gave up; pending:\n%s\n", describePending().c_str());
                return false;
            }
        }
    }
    DrainGuard guard;
    int64_t deadline;
    {
        std::lock_guard lock(mutex_);
        deadline = virtualNowMs_ + std::max<int64_t>(0, maxAdvanceMs);
    }
    for (;;) {
        if (predicate()) return true;
        if (runOne()) continue;
        std::unique_lock lock(mutex_);
        if (fireDueTimers(lock, virtualNowMs_) || !ready_.empty() || !handedOver_.empty()) continue;
        if (!tickets_.empty()) {
            changed_.wait_for(lock, kTicketLimit, [this] { return !ready_.empty() || !handedOver_.empty() || tickets_.empty(); });
            continue;
        }
        if (!timers_.empty() && timers_.begin()->first.first <= deadline) {
            fireDueTimers(lock, timers_.begin()->first.first);
            continue;
        }
        lock.unlock();
        if (predicate()) return true;
        std::fprintf(stderr, "waitFor gave up (seed %llu); pending:\n%s\n", static_cast<unsigned long long>(seed_),
                     describePending().c_str());
        return false;
    }
}

bool Executor::quietLocked() const {
    if (!ready_.empty() || !handedOver_.empty() || active_ > 0 || !tickets_.empty()) return false;
    const int64_t now = mode_ == Mode::Threaded ? realNowMs() : virtualNowMs_;
    return timers_.empty() || timers_.begin()->first.first > now;
}

std::string Executor::describePending() const {
    std::lock_guard lock(mutex_);
    return describePendingLocked();
}

std::string Executor::describePendingLocked() const {
    std::ostringstream out;
    for (const auto& queue : ready_) out << "  queue " << queue->label() << ": " << queue->tasks.size() << " task(s)\n";
    for (const auto& handed : handedOver_) out << "  handed over to " << handed.queue->label() << "\n";
    if (active_ > 0) out << "  " << active_ << " task(s) running\n";
    for (const auto& [key, timer] : timers_) {
        out << "  timer at " << key.first << " on " << timer.queue->label() << "\n";
    }
    for (const auto& [id, ticket] : tickets_) out << "  in flight: " << ticket.what << "\n";
    const std::string text = out.str();
    return text.empty() ? "  nothing\n" : text;
}

void Executor::runAs(Queue& queue, const std::function<void()>& fn) {
    QueueScope scope(&queue);
    fn();
}

uint64_t Executor::beginTicket(const std::string& what) {
    std::lock_guard lock(mutex_);
    const uint64_t id = nextTicket_++;
    // Tasks run one at a time on the thread that drains (the one that made us, as a rule), so the tickets they
    // and that thread begin take their turns in the seed's order; a real thread's come when its speed says.
    const bool begunByATask = Queue::current() || std::this_thread::get_id() == maker_;
    tickets_.emplace(id, Ticket{what, begunByATask ? ++ticketTurns_ : 0});
    return id;
}

void Executor::releaseTicket(uint64_t id) {
    {
        std::lock_guard lock(mutex_);
        tickets_.erase(id);
        ++changes_;
    }
    changed_.notify_all();
}

void Executor::handOver(Queue& queue, Task task, std::vector<uint64_t> tickets) {
    auto* target = dynamic_cast<ExecQueue*>(&queue);
    if (!target) {
        queue.async(std::move(task));
        return;
    }
    Job job = makeJob(std::move(task), nullptr);
    if (mode_ == Mode::Threaded) {
        enqueue(target->shared_from_this(), std::move(job));  // no pick waits for tickets there
        return;
    }
    job.parked = std::move(tickets);
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        parkTickets(job.parked, 1);
        handedOver_.push_back({target->shared_from_this(), std::move(job)});
        ++changes_;
    }
    changed_.notify_all();
}

void Executor::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
        if (stopping_) return;
        std::shared_ptr<ExecQueue> queue;
        Job job;
        if (!takeJob(lock, queue, job)) continue;
        lock.unlock();
        run(*queue, job);
        lock.lock();
        finishJob(lock, queue, job);
        ++changes_;
        changed_.notify_all();
    }
}

void Executor::timerLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (timers_.empty()) {
            changed_.wait(lock);
            continue;
        }
        const int64_t due = timers_.begin()->first.first;
        const int64_t now = realNowMs();
        if (due > now) {
            changed_.wait_for(lock, std::chrono::milliseconds(due - now));
            continue;
        }
        if (fireDueTimers(lock, now)) {
            ++changes_;
            changed_.notify_all();
        }
    }
}

}  // namespace platform
