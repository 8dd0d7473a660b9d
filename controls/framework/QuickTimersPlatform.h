// What the timer component needs from the platform (Windows: QuickTimers_win32.cpp; elsewhere
// QuickTimersPlatform.cpp, where timers cannot be created).
#pragma once

#include <cstdint>

namespace rz {
class TQuickBaseTimer;
class TQuickCustomTimer;
}

namespace rz::timerplatform {

// The hidden timer window, created on first use; nullptr when it cannot be made.
void* EnsureWindow();
void DestroyWindow();
// A timer-queue timer calling T->TimerThreadFire() after Due and then every Period ms.
bool Create(rz::TQuickCustomTimer* T, int32_t Due, int32_t Period, void*& Handle);
// Deletes it and waits until a running firing has finished.
void Delete(void* Handle);
void Reschedule(void* Handle, int32_t Due);
bool Post(void* Window, rz::TQuickBaseTimer* T, intptr_t LParam);
// Takes the timer's tick messages out of the window's queue, keeping all others in order.
void Purge(void* Window, rz::TQuickBaseTimer* T);
bool CounterFrequency(int64_t& F);
// Counter units from now to the next vertical blank, and the refresh period.
bool VBlank(int64_t& UntilNext, int64_t& Period);

}  // namespace rz::timerplatform
