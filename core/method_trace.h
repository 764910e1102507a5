#pragma once
// Whether the data layer's method trace (MyTD_Utils::logCurrentMethod) is written: it is until the process
// turns it off, as the tandivo executable does unless asked for it. Process-wide; any thread.
namespace tandivo {

void showMethodTrace(bool shown);
bool methodTraceShown();

}  // namespace tandivo
