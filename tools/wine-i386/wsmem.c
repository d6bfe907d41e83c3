/* x86_64 LD_PRELOAD for wineserver: a qemu-i386 client's guest address A lives at host
 * address A + guest_base; shift /proc/PID/mem offsets and ptrace PEEK/POKE addresses. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <sys/types.h>
#include <sys/ptrace.h>
#define MAXFD 65536
static long fd_shift[MAXFD];
static long guest_base(void)
{
    const char *s = getenv("WINE_QEMU_GUEST_BASE");
    return s ? strtol(s, NULL, 0) : 0x10000;
}
static int is_qemu(unsigned pid)
{
    char link[64], exe[512]; ssize_t n;
    snprintf(link, sizeof link, "/proc/%u/exe", pid);
    if ((n = readlink(link, exe, sizeof exe - 1)) <= 0) return 0;
    exe[n] = 0;
    return strstr(exe, "qemu-i386") != NULL;
}
static long shift_for_path(const char *path)
{
    unsigned pid; char tail[8];
    if (!path || sscanf(path, "/proc/%u/%7s", &pid, tail) != 2 || strcmp(tail, "mem")) return 0;
    return is_qemu(pid) ? guest_base() : 0;
}
int open(const char *path, int flags, ...)
{
    static int (*real)(const char *, int, ...);
    mode_t mode = 0; int fd;
    if (!real) real = (int (*)(const char *, int, ...))dlsym(RTLD_NEXT, "open");
    if (flags & (O_CREAT | O_TMPFILE)) { va_list ap; va_start(ap, flags); mode = va_arg(ap, int); va_end(ap); }
    fd = real(path, flags, mode);
    if (fd >= 0 && fd < MAXFD) fd_shift[fd] = shift_for_path(path);
    return fd;
}
int close(int fd)
{
    static int (*real)(int);
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "close");
    if (fd >= 0 && fd < MAXFD) fd_shift[fd] = 0;
    return real(fd);
}
static long shift_of_fd(int fd)
{
    char link[64], path[64]; ssize_t n;
    if (fd < 0 || fd >= MAXFD || !fd_shift[fd]) return 0;
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);   /* still that file? */
    if ((n = readlink(link, path, sizeof path - 1)) <= 0) return fd_shift[fd] = 0;
    path[n] = 0;
    if (strncmp(path, "/proc/", 6) || !strstr(path, "/mem")) return fd_shift[fd] = 0;
    return fd_shift[fd];
}
ssize_t pread(int fd, void *buf, size_t count, off_t offset)
{
    static ssize_t (*real)(int, void *, size_t, off_t);
    if (!real) real = (ssize_t (*)(int, void *, size_t, off_t))dlsym(RTLD_NEXT, "pread");
    return real(fd, buf, count, offset + shift_of_fd(fd));
}
ssize_t pwrite(int fd, const void *buf, size_t count, off_t offset)
{
    static ssize_t (*real)(int, const void *, size_t, off_t);
    if (!real) real = (ssize_t (*)(int, const void *, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
    return real(fd, buf, count, offset + shift_of_fd(fd));
}
long ptrace(enum __ptrace_request req, ...)
{
    static long (*real)(enum __ptrace_request, ...);
    va_list ap; pid_t pid; char *addr; void *data;
    if (!real) real = (long (*)(enum __ptrace_request, ...))dlsym(RTLD_NEXT, "ptrace");
    va_start(ap, req); pid = va_arg(ap, pid_t); addr = va_arg(ap, char *); data = va_arg(ap, void *); va_end(ap);
    if ((req == PTRACE_PEEKDATA || req == PTRACE_POKEDATA || req == PTRACE_PEEKTEXT || req == PTRACE_POKETEXT)
        && is_qemu(pid)) addr += guest_base();
    return real(req, pid, addr, data);
}
