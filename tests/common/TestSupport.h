// Small helpers shared by the test executables.
#pragma once
#include <functional>

// Runs the application's event loop until Condition holds or TimeoutMs passes;
// returns whether the condition held.
bool WaitUntil(const std::function<bool()>& Condition, int TimeoutMs = 5000);
