// Handing memory that the program has freed back to the system.
#pragma once

// Returns the free pages of every malloc arena to the system (glibc's
// malloc_trim; nothing elsewhere). glibc keeps what a thread frees in that
// thread's arena, and a few live blocks above the freed ones keep the arena
// from shrinking by itself: after a load whose temporaries run to tens of
// megabytes (answer bytes, decoded JSON, records) the resident size would
// stay that much higher for good. Costs a few milliseconds per hundred
// megabytes freed; meant for the end of such a load, not for every small one.
void ReleaseFreeMemory();
