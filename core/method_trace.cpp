/*
 * Keeps one atomic flag, on at start, that threads may set and read without a lock.
 */
#include "core/method_trace.h"

#include <atomic>

namespace tandivo {
namespace {

std::atomic<bool> shownTrace{true};

}  // namespace

void showMethodTrace(bool shown) { shownTrace = shown; }

bool methodTraceShown() { return shownTrace.load(); }

}  // namespace tandivo
