// Linked into every test program of a build without sanitizers: counts the threads the program starts and
// fails a test that starts one of its own (a pool, a server, a transfer, its own std::thread) in an entry of
// the suite not labelled threaded. The thread sanitizer's run picks its entries by that label (-L threaded),
// so the label has to follow what the tests do. The suite's entries say whether they carry it
// (TANDIVO_ENTRY_THREADED, 1 or 0); a program run by hand checks nothing.
#include <atomic>
#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <pthread.h>

#include <gtest/gtest.h>

namespace {

std::atomic<uint64_t> threadsStarted{0};

class ThreadsOfItsOwn : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { before_ = threadsStarted.load(); }
    // Runs before the printer's line for the test, which the failure then turns into FAILED.
    void OnTestEnd(const ::testing::TestInfo&) override {
        const uint64_t started = threadsStarted.load() - before_;
        if (started == 0) return;
        ADD_FAILURE() << "this test started " << started
                      << " thread(s) of its own: its entry must carry the label threaded (tests/CMakeLists.txt)";
    }
    uint64_t before_ = 0;
};

[[maybe_unused]] const bool kInstalled = [] {
    const char* labelled = std::getenv("TANDIVO_ENTRY_THREADED");
    if (labelled && std::string(labelled) == "0") {
        ::testing::UnitTest::GetInstance()->listeners().Append(new ThreadsOfItsOwn);  // gtest owns listeners
    }
    return true;
}();

}  // namespace

// Every thread the program starts comes through here (std::thread, the libraries' own), then goes on to the C
// library's.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    ++threadsStarted;
    return create(thread, attributes, start, argument);
}
