#pragma once

#include <chrono>
#include <functional>

class QWidget;

// Calls function once, soon after window (shown or about to be) has first been painted, or after
// fallback when no paint comes (a window kept off screen). Work that is not needed for the first
// picture, above all work that loads libraries on another thread and so holds up the loading
// the first paint needs, waits for it this way.
void callAfterFirstPaint(QWidget& window, std::function<void()> function,
                         std::chrono::milliseconds fallback = std::chrono::seconds(2));
