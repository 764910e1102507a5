/*
 * Gates trace text behind one atomic flag, so a thread can switch the trace while others are
 * writing to it.
 */
#include "chat_engine/ChatTrace.h"

#include <atomic>

#include "platform/foundation/log.h"

namespace tandivo::chat {
namespace {

std::atomic<bool> shownTrace{false};

}  // namespace

void showChatTrace(bool shown) { shownTrace = shown; }

bool chatTraceShown() { return shownTrace.load(); }

void chatTrace(std::string_view text) {
    if (shownTrace.load()) platform::systemLog(text);
}

}  // namespace tandivo::chat
