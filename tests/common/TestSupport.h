// Small helpers shared by the test executables.
#pragma once
#include <functional>

// Runs the application's event loop until Condition holds or TimeoutMs passes;
// returns whether the condition held.
bool WaitUntil(const std::function<bool()>& Condition, int TimeoutMs = 5000);

// Runs the event loop until no task of the program's shared pool runs (a task
// may hand work to the UI thread before it ends); returns whether it came.
bool AttendPoolLibre(int TimeoutMs);
