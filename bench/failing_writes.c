// Preloaded into the game by stalled_undo.sh. Every FAIL_EVERY-th write to a
// learning file (3; 0 for none) lands only up to the first line end past its
// middle, and the game's next write on that descriptor fails with ENOSPC, as
// on a disk that fills mid-append. The ftruncate that undoes that append then
// sleeps STALL_MS (1300) first: a lock holder stalled between its failed
// write and its undo. FAILING_WRITES_LOG=folder keeps the bytes of every
// learning-file write that landed whole, one file <pid>.<n>.<file name> each,
// so that a script can tell afterwards which of them the files still hold.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { kMostFds = 4096 };
// The game writes from more than one thread.
static pthread_mutex_t guard = PTHREAD_MUTEX_INITIALIZER;
static unsigned long writes_seen, writes_kept;
static unsigned char fail_next[kMostFds];
// When the failure was given: only an ftruncate right after it is the undo,
// not a later one on a descriptor number used again.
static struct timespec failed_at[kMostFds];

static ssize_t real_write(int fd, const void* bytes, size_t count) {
    static ssize_t (*next)(int, const void*, size_t);
    if (!next) next = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    return next(fd, bytes, count);
}

static long knob(const char* name, long fallback) {
    const char* value = getenv(name);
    return value && *value ? atol(value) : fallback;
}

// The learning file's name, or NULL for any other descriptor.
static const char* learning_file(int fd, char* path, size_t size) {
    if (fd < 0 || fd >= kMostFds) return NULL;
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, size - 1);
    if (n <= 0) return NULL;
    path[n] = '\0';
    const char* base = strrchr(path, '/');
    base = base ? base + 1 : path;
    return strncmp(base, "VRTLNB8X8DATA", 13) == 0 ? base : NULL;
}

// Just past the first CR LF at or after the middle; 0 when that is the end,
// so a one-line write is never cut.
static size_t cut_point(const char* text, size_t count) {
    for (size_t i = count / 2; i + 1 < count; ++i) {
        if (text[i] == '\r' && text[i + 1] == '\n') return i + 2 < count ? i + 2 : 0;
    }
    return 0;
}

static void keep(const char* name, const void* bytes, size_t count) {
    const char* folder = getenv("FAILING_WRITES_LOG");
    if (!folder || !*folder) return;
    pthread_mutex_lock(&guard);
    const unsigned long n = ++writes_kept;
    pthread_mutex_unlock(&guard);
    char path[4096];
    snprintf(path, sizeof path, "%s/%d.%lu.%s", folder, (int)getpid(), n, name);
    const int out = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return;
    if (real_write(out, bytes, count) != (ssize_t)count) perror("failing_writes: log");
    close(out);
}

ssize_t write(int fd, const void* bytes, size_t count) {
    char path[4096];
    const char* name = learning_file(fd, path, sizeof path);
    if (!name) return real_write(fd, bytes, count);
    const long every = knob("FAIL_EVERY", 3);
    pthread_mutex_lock(&guard);
    if (fail_next[fd]) {
        fail_next[fd] = 0;
        clock_gettime(CLOCK_MONOTONIC, &failed_at[fd]);
        pthread_mutex_unlock(&guard);
        errno = ENOSPC;
        return -1;
    }
    const int due = every > 0 && (writes_seen + 1) % (unsigned long)every == 0;
    const size_t cut = due ? cut_point(bytes, count) : 0;
    if (!due || cut > 0) ++writes_seen;  // a due one-line write leaves the failure due
    pthread_mutex_unlock(&guard);
    if (cut == 0) {
        const ssize_t n = real_write(fd, bytes, count);
        if (n == (ssize_t)count) keep(name, bytes, count);
        return n;
    }
    const ssize_t n = real_write(fd, bytes, cut);
    if (n == (ssize_t)cut) {
        pthread_mutex_lock(&guard);
        fail_next[fd] = 1;
        pthread_mutex_unlock(&guard);
        fprintf(stderr, "failing_writes: %s: %zu of %zu bytes, then ENOSPC\n", name, cut, count);
    }
    return n;
}

int ftruncate(int fd, off_t size) {
    static int (*next)(int, off_t);
    if (!next) next = (int (*)(int, off_t))dlsym(RTLD_NEXT, "ftruncate");
    char path[4096];
    if (learning_file(fd, path, sizeof path)) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        pthread_mutex_lock(&guard);
        const struct timespec then = failed_at[fd];
        failed_at[fd] = (struct timespec){0, 0};
        pthread_mutex_unlock(&guard);
        const double since = (now.tv_sec - then.tv_sec) + (now.tv_nsec - then.tv_nsec) / 1e9;
        if (then.tv_sec != 0 && since < 0.1) {
            const long ms = knob("STALL_MS", 1300);
            const struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
            fprintf(stderr, "failing_writes: undo stalled %ld ms\n", ms);
            nanosleep(&pause, NULL);
        }
    }
    return next(fd, size);
}
