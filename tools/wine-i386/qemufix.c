/* i386 LD_PRELOAD for 32-bit Wine under qemu-user 7.2 (no libc at link time).
 * 1. qemu ignores MAP_FIXED_NOREPLACE (maps elsewhere): map exactly there or fail EEXIST.
 * 2. qemu puts trapno = -1 and err = 0 in the signal context of SIGSEGV/SIGFPE/SIGTRAP, so Wine
 *    turns every access violation into an illegal-instruction exception and cannot resolve
 *    write-copy / exec faults: rebuild trapno and err before Wine's handler sees them.
 * 3. qemu shares the thread-local segment descriptors among threads: see pin_tls below. */
typedef unsigned int size_t;
typedef long long off64_t;
#define MAP_FIXED_NOREPLACE 0x100000
#define MAP_FAILED ((void *)-1)
extern int *__errno_location(void);
extern int unsetenv(const char *);
extern int __sigaction(int, const void *, void *);

static long sys6(long n, long a, long b, long c, long d, long e, long f)
{
    long r, args[2] = { n, f };   /* 6th argument in %ebp, fetched through a register */
    __asm__ volatile ("push %%ebp\n\tmovl 4(%%eax),%%ebp\n\tmovl (%%eax),%%eax\n\t"
                      "int $0x80\n\tpop %%ebp"
                      : "=a"(r) : "a"(args), "b"(a), "c"(b), "d"(c), "S"(d), "D"(e) : "memory");
    return r;
}
static void *do_mmap(void *addr, size_t len, int prot, int flags, int fd, off64_t off)
{
    long r;
    if (off & 4095) { *__errno_location() = 22; return MAP_FAILED; }
    r = sys6(192 /* mmap2 */, (long)addr, len, prot, flags & ~MAP_FIXED_NOREPLACE, fd, (long)(off >> 12));
    if ((unsigned long)r > 0xfffff000UL) { *__errno_location() = -r; return MAP_FAILED; }
    if ((flags & MAP_FIXED_NOREPLACE) && (void *)r != addr)
    {
        sys6(91 /* munmap */, r, len, 0, 0, 0, 0);
        *__errno_location() = 17 /* EEXIST */;
        return MAP_FAILED;
    }
    return (void *)r;
}
void *mmap64(void *addr, size_t len, int prot, int flags, int fd, off64_t off)
{ return do_mmap(addr, len, prot, flags, fd, off); }
void *mmap(void *addr, size_t len, int prot, int flags, int fd, long off)
{ return do_mmap(addr, len, prot, flags, fd, (off64_t)(unsigned long)off); }

/* --- signal contexts --------------------------------------------------------------------- */
struct ksiginfo { int si_signo, si_errno, si_code; void *si_addr; };
struct kaction { void *handler; unsigned long mask[32]; int flags; void *restorer; };  /* glibc i386 */
#define SA_SIGINFO 4
enum { SIGTRAP_ = 5, SIGFPE_ = 8, SIGSEGV_ = 11, NSIG_ = 65 };
enum { REG_TRAPNO = 12, REG_ERR = 13, REG_EIP = 14 };
static void (*wine_handler[NSIG_])(int, struct ksiginfo *, void *);
static int devnull = -1;

static int readable(void *addr)   /* qemu checks guest page flags before a write(2) */
{
    if (devnull < 0) return 1;
    return sys6(4 /* write */, devnull, (long)addr, 1, 0, 0, 0) != -14 /* EFAULT */;
}
/* --- thread-local segments --------------------------------------------------------------
 * qemu-user keeps one guest GDT per process, where a kernel keeps the thread-local entries (6-8)
 * per thread: the entries that set_thread_area writes for each new thread (glibc's %gs, its TCB;
 * Wine's %fs, the TEB) are shared by all threads, and the newest thread's write wins. A thread
 * that reloads %fs or %gs (Wine's signal handlers do, and so does qemu's sigreturn) then runs with
 * another thread's TEB: it sends its server requests through that thread's pipe and waits for a
 * wake-up that never comes (seen as GetOpenFileNameW never showing its dialog: its drive query
 * completes by a signal just after the dialog's RPC thread has started).
 * At a handler's entry the segment caches still hold this thread's own bases: they are written
 * back into the entries the selectors name before Wine's handler runs, and again after it
 * returns, before the sigreturn reloads them. Not airtight: a thread created, or another
 * thread's handler run, between the last write and the sigreturn can still mix them. The real
 * fix is per-thread TLS descriptors in qemu. */
struct user_desc_ { unsigned int entry, base, limit, flags; };
struct tls_pins { unsigned int fs, fs_base, gs, gs_base; };

static int tls_entry(unsigned int sel)   /* the GDT's thread-local entries 6-8, never the LDT */
{
    return !(sel & 4) && (sel >> 3) >= 6 && (sel >> 3) <= 8;
}
static void pin_entry(unsigned int sel, unsigned int base)
{
    struct user_desc_ d;
    if (!tls_entry(sel)) return;
    d.entry = sel >> 3;
    /* The entry's limit and flags are the same for every thread: keep them, change the base. */
    if (sys6(244 /* get_thread_area */, (long)&d, 0, 0, 0, 0, 0) != 0 || d.entry != sel >> 3)
    {
        d.entry = sel >> 3; d.limit = 0xfffff;
        d.flags = 1 /* seg_32bit */ | 1u << 4 /* limit_in_pages */ | 1u << 6 /* useable */;
    }
    if (d.base == base) return;
    d.base = base;
    sys6(243 /* set_thread_area */, (long)&d, 0, 0, 0, 0, 0);
}
static void read_tls(struct tls_pins *p)   /* this thread's own bases, from the segment caches */
{
    unsigned int sel;
    p->fs = p->gs = 0;
    __asm__ volatile ("movl %%gs,%0" : "=r"(sel));
    if (tls_entry(sel)) { p->gs = sel; __asm__ volatile ("movl %%gs:0,%0" : "=r"(p->gs_base)); }     /* TCB self */
    __asm__ volatile ("movl %%fs,%0" : "=r"(sel));
    if (tls_entry(sel)) { p->fs = sel; __asm__ volatile ("movl %%fs:0x18,%0" : "=r"(p->fs_base)); }  /* TEB Self */
}
static void pin_tls(const struct tls_pins *p)
{
    if (p->gs) pin_entry(p->gs, p->gs_base);
    if (p->fs) pin_entry(p->fs, p->fs_base);
}
static void fix_handler(int sig, struct ksiginfo *si, void *uc)
{
    long *gregs = (long *)((char *)uc + 20);   /* uc_flags, uc_link, uc_stack[3] */
    struct tls_pins pins;
    read_tls(&pins);
    pin_tls(&pins);
    if (gregs[REG_TRAPNO] == -1)
    {
        switch (sig)
        {
        case SIGSEGV_:
            gregs[REG_TRAPNO] = 14;                                   /* page fault */
            gregs[REG_ERR] = 4 | (si->si_code == 2 /* SEGV_ACCERR */ ? 1 : 0);
            if (si->si_addr == (void *)gregs[REG_EIP]) gregs[REG_ERR] |= 0x10;   /* fetch */
            else if (readable(si->si_addr)) gregs[REG_ERR] |= 2;      /* readable: a write */
            break;
        case SIGFPE_:   /* FPE_INTDIV 1, FPE_INTOVF 2, others: x87/SSE */
            gregs[REG_TRAPNO] = si->si_code == 1 ? 0 : si->si_code == 2 ? 4 : 16;
            break;
        case SIGTRAP_:  /* TRAP_BRKPT 1, TRAP_TRACE 2 */
            gregs[REG_TRAPNO] = si->si_code == 2 ? 1 : 3;
            break;
        }
    }
    wine_handler[sig](sig, si, uc);
    pin_tls(&pins);
}
int sigaction(int sig, const struct kaction *act, struct kaction *old)
{
    struct kaction a;
    /* Every SA_SIGINFO handler is wrapped, for the thread-local segments; the trap fields are
     * rebuilt for SIGSEGV, SIGFPE and SIGTRAP only (their trapno is -1). */
    int ret, fix = act && sig > 0 && sig < NSIG_ &&
                   (act->flags & SA_SIGINFO) && (unsigned long)act->handler > 1;
    void *prev = (sig > 0 && sig < NSIG_) ? (void *)wine_handler[sig] : 0;
    if (fix)
    {
        a = *act;
        wine_handler[sig] = (void (*)(int, struct ksiginfo *, void *))act->handler;
        a.handler = (void *)fix_handler;
        act = &a;
    }
    ret = __sigaction(sig, act, old);
    if (!ret && old && old->handler == (void *)fix_handler) old->handler = prev;
    return ret;
}
__attribute__((constructor)) static void init(void)
{
    unsetenv("LD_PRELOAD");   /* keep the i386 library out of child processes */
    devnull = sys6(5 /* open */, (long)"/dev/null", 1 /* O_WRONLY */ | 02000000 /* O_CLOEXEC */, 0, 0, 0, 0);
}
