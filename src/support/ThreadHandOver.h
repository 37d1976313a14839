// Marks, for ThreadSanitizer, work handed from one thread to another through
// Qt's event queue. Qt locks its queue with its own futex-based mutex, which
// ThreadSanitizer does not see (Debian's Qt is not built with it): without
// these marks, everything the posting thread wrote before posting looks
// unordered with what the receiving thread reads. The posting thread calls
// HandOverPost(Key) right before posting, the posted work calls
// HandOverTake(Key) first. In other builds both are empty.
#pragma once

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* AAddress);
extern "C" void __tsan_release(void* AAddress);
inline void HandOverPost(const void* AKey) { __tsan_release(const_cast<void*>(AKey)); }
inline void HandOverTake(const void* AKey) { __tsan_acquire(const_cast<void*>(AKey)); }
#else
inline void HandOverPost(const void*) {}
inline void HandOverTake(const void*) {}
#endif
