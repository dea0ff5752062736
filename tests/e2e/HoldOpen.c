// Preloaded into the program by a journey: holds the program at its first open of each file
// named in PORUMERA_E2E_HOLD_OPEN (last path components, separated by '/') until the journey
// has looked at the screen. At such an open it writes the name and a newline to the socket
// PORUMERA_E2E_HOLD_FD and waits for one byte back; then the open goes ahead as asked. So the
// journey sees exactly what the program had shown before it opened that file, however the
// two are scheduled.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static unsigned long long held;  // bit i: the i-th name has been held once

static void Hold(const char* path) {
    const char* names = getenv("PORUMERA_E2E_HOLD_OPEN");
    const char* fdText = getenv("PORUMERA_E2E_HOLD_FD");
    if (!names || !fdText || !path) return;
    const char* slash = strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    const size_t len = strlen(base);
    int index = -1, i = 0;
    for (const char* p = names; *p && i < 64; ++i) {
        const char* end = strchr(p, '/');
        const size_t n = end ? (size_t)(end - p) : strlen(p);
        if (index < 0 && n == len && memcmp(p, base, n) == 0) index = i;
        p += n + (end ? 1 : 0);
    }
    if (index < 0) return;
    const int saved = errno;
    pthread_mutex_lock(&lock);
    if (!(held & (1ull << index))) {
        held |= 1ull << index;
        const int fd = atoi(fdText);
        char go = 0;
        // A journey that has gone lets the program run on: the write or the read fails.
        if (write(fd, base, len) == (ssize_t)len && write(fd, "\n", 1) == 1) {
            while (read(fd, &go, 1) < 0 && errno == EINTR) {
            }
        }
    }
    pthread_mutex_unlock(&lock);
    errno = saved;
}

static int HasMode(int flags) { return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE; }

// The function this one stands in front of (ISO C has no cast from dlsym's pointer).
static void Next(void* function, size_t size, const char* name) {
    void* found = dlsym(RTLD_NEXT, name);
    memcpy(function, &found, size);
}

// The mode is passed on whether or not the flags ask for one: the callee reads it only then.
#define MODE_ARG(last)             \
    mode_t mode = 0;               \
    if (HasMode(flags)) {          \
        va_list ap;                \
        va_start(ap, last);        \
        mode = va_arg(ap, mode_t); \
        va_end(ap);                \
    }

int open(const char* path, int flags, ...) {
    MODE_ARG(flags)
    Hold(path);
    int (*next)(const char*, int, ...);
    Next(&next, sizeof next, "open");
    return next(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    MODE_ARG(flags)
    Hold(path);
    int (*next)(int, const char*, int, ...);
    Next(&next, sizeof next, "openat");
    return next(dir, path, flags, mode);
}

// What _FORTIFY_SOURCE makes of an open whose flags are not known when compiled.
int __open_2(const char* path, int flags) {
    Hold(path);
    int (*next)(const char*, int);
    Next(&next, sizeof next, "__open_2");
    return next(path, flags);
}

int __openat_2(int dir, const char* path, int flags) {
    Hold(path);
    int (*next)(int, const char*, int);
    Next(&next, sizeof next, "__openat_2");
    return next(dir, path, flags);
}

FILE* fopen(const char* path, const char* mode) {
    Hold(path);
    FILE* (*next)(const char*, const char*);
    Next(&next, sizeof next, "fopen");
    return next(path, mode);
}

// On this 64-bit system the *64 names are the same functions.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int dir, const char* path, int flags, ...) __attribute__((alias("openat")));
int __open64_2(const char* path, int flags) __attribute__((alias("__open_2")));
int __openat64_2(int dir, const char* path, int flags) __attribute__((alias("__openat_2")));
FILE* fopen64(const char* path, const char* mode) __attribute__((alias("fopen")));
