// What a ThreadSanitizer build needs of the code: the orderings between two threads it cannot
// see because they go through a library not built with it (Qt's blocking queued call: Release on
// one side, Acquire of the same token on the other; nothing in other builds), and how much longer
// the waits bounded in time must be under its slowdown.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define KALVIO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KALVIO_THREAD_SANITIZER 1
#endif
#endif

#ifdef KALVIO_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace kalvio {

#ifdef KALVIO_THREAD_SANITIZER
constexpr int kThreadSanitizerSlowdown = 10;
#else
constexpr int kThreadSanitizerSlowdown = 1;
#endif

inline void HandOffRelease([[maybe_unused]] void* token)
{
#ifdef KALVIO_THREAD_SANITIZER
    __tsan_release(token);
#endif
}

inline void HandOffAcquire([[maybe_unused]] void* token)
{
#ifdef KALVIO_THREAD_SANITIZER
    __tsan_acquire(token);
#endif
}

} // namespace kalvio
