#pragma once
// The chat engine's trace: its statements, the snapshots it is sent and each step it takes, written to the
// system log only when asked (a program's --trace, or TANDIVO_TRACE=1, turns it on); its errors go to the
// log whatever this says. Off until the process turns it on. Process-wide; any thread.
#include <string_view>

namespace tandivo::chat {

void showChatTrace(bool shown);
bool chatTraceShown();
// Writes text to the system log while the trace is shown.
void chatTrace(std::string_view text);

}  // namespace tandivo::chat
