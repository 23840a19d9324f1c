// Preloaded into the game by window_series.sh (FROZEN_CLOCK=1): the wall
// clock stands still at noon of 1 January 2026, so that the random draws, and
// with them the games of a series, are the same from run to run and build to
// build. Monotonic clocks run on.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <time.h>

int clock_gettime(clockid_t clock, struct timespec* now) {
    if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) {
        now->tv_sec = 1767268800;
        now->tv_nsec = 0;
        return 0;
    }
    int (*real)(clockid_t, struct timespec*) = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
    return real(clock, now);
}
