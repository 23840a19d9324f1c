// Preloaded into the game by endings.sh: every write to a learning file lands
// in two parts 200 ms apart, as on a disk that is slow to take it. While the
// first part has landed and the second waits, the file named by
// SLOW_WRITES_MARK exists.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int is_learning_file(int fd) {
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    const char* base = strrchr(path, '/');
    return strncmp(base ? base + 1 : path, "VRTLNB8X8DATA", 13) == 0;
}

ssize_t write(int fd, const void* bytes, size_t count) {
    ssize_t (*real_write)(int, const void*, size_t) = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (count < 2 || !is_learning_file(fd)) return real_write(fd, bytes, count);
    const size_t half = count / 2;
    const ssize_t first = real_write(fd, bytes, half);
    if (first != (ssize_t)half) return first;
    const char* mark = getenv("SLOW_WRITES_MARK");
    if (mark) close(open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    const struct timespec pause = {0, 200 * 1000 * 1000};
    nanosleep(&pause, NULL);
    if (mark) unlink(mark);
    const ssize_t rest = real_write(fd, (const char*)bytes + half, count - half);
    return rest < 0 ? first : first + rest;
}
