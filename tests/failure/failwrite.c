/* Preloaded into a program under test: pwrite() (the readers' only way of writing) fails with
 * ENOSPC once VIDORRA_FAIL_AFTER bytes have been written through it, the write that crosses the
 * limit being cut short there. Without VIDORRA_FAIL_AFTER every write goes through. With
 * VIDORRA_FAIL_REPORT the bytes asked to be written are appended to that file at exit, so a test
 * learns how far across the output its limits must reach. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

typedef ssize_t (*pwrite_fn)(int, const void*, size_t, off_t);

static unsigned long long g_asked;
static unsigned long long g_written;

static ssize_t limited(pwrite_fn real, int fd, const void* buf, size_t n, off_t off)
{
    const char* limit = getenv("VIDORRA_FAIL_AFTER");
    g_asked += n;
    if (limit) {
        const unsigned long long max = strtoull(limit, NULL, 10);
        if (g_written >= max) {
            errno = ENOSPC;
            return -1;
        }
        if (g_written + n > max)
            n = (size_t)(max - g_written);
    }
    ssize_t put = real(fd, buf, n, off);
    if (put > 0)
        g_written += (unsigned long long)put;
    return put;
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t off)
{
    static pwrite_fn real;
    if (!real)
        real = (pwrite_fn)dlsym(RTLD_NEXT, "pwrite");
    return limited(real, fd, buf, n, off);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t off)
{
    static pwrite_fn real;
    if (!real)
        real = (pwrite_fn)dlsym(RTLD_NEXT, "pwrite64");
    return limited(real, fd, buf, n, off);
}

__attribute__((destructor)) static void report(void)
{
    const char* path = getenv("VIDORRA_FAIL_REPORT");
    if (!path)
        return;
    FILE* f = fopen(path, "a");
    if (f) {
        fprintf(f, "%llu\n", g_asked);
        fclose(f);
    }
}
