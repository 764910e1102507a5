#pragma once
// The heights of the bars across the top of the phone's screen, in points: the toolkit's bars and the
// screens' own headers lay out under one status bar and share one navigation bar height.

namespace platform::ui {

inline constexpr double kStatusBarHeight = 20;
inline constexpr double kNavigationBarHeight = 44;

}  // namespace platform::ui
