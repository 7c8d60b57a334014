// zentor-q5: the program the user starts. It holds the end signals (SIGTERM,
// SIGINT, SIGHUP) and starts the stand-in, zentor-q5-main beside it, with the
// same arguments and environment; their dispositions it leaves alone. The held mask and the signals waiting in
// it survive the exec, so that a stop sent while the stand-in's shared
// libraries load waits for its handlers instead of killing it or being lost.
// Linked statically and without the sanitizers; nothing else belongs here.
#define _GNU_SOURCE
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

extern char** environ;

// The program's entry (the link's -e): the signals are held by its first
// instruction, before the C library's start-up, which takes a few hundred
// microseconds of a static program's first moments; then the C library's
// own entry runs as usual. The registers that entry reads are as the kernel
// left them: the stack, and the exit function's (zero for a static program).
_Static_assert(SIGHUP == 1 && SIGINT == 2 && SIGTERM == 15, "the held mask below");
#define HELD_MASK                                                                                                      \
    ".pushsection .rodata\n"                                                                                           \
    ".balign 8\n"                                                                                                      \
    "zentor_q5_held: .quad 0x4003\n" /* SIGHUP, SIGINT, SIGTERM */                                                     \
    ".popsection\n"
#if defined(__x86_64__)
__asm__(HELD_MASK
        ".text\n"
        ".globl zentor_q5_entry\n"
        ".type zentor_q5_entry, @function\n"
        "zentor_q5_entry:\n"
        "  mov $14, %eax\n" // rt_sigprocmask(SIG_BLOCK, &held, NULL, 8)
        "  xor %edi, %edi\n"
        "  lea zentor_q5_held(%rip), %rsi\n"
        "  xor %edx, %edx\n"
        "  mov $8, %r10d\n"
        "  syscall\n"
        "  xor %edx, %edx\n"
        "  jmp _start\n"
        ".size zentor_q5_entry, .-zentor_q5_entry\n");
#elif defined(__aarch64__)
__asm__(HELD_MASK
        ".text\n"
        ".globl zentor_q5_entry\n"
        ".type zentor_q5_entry, %function\n"
        "zentor_q5_entry:\n"
        "  mov x8, #135\n" // rt_sigprocmask(SIG_BLOCK, &held, NULL, 8)
        "  mov x0, #0\n"
        "  adr x1, zentor_q5_held\n"
        "  mov x2, #0\n"
        "  mov x3, #8\n"
        "  svc #0\n"
        "  mov x0, #0\n"
        "  b _start\n"
        ".size zentor_q5_entry, .-zentor_q5_entry\n");
#else
// Elsewhere main holds them, a little later.
__asm__(".globl zentor_q5_entry\n"
        ".set zentor_q5_entry, _start\n");
#endif

static const char kProgram[] = "zentor-q5-main";

int main(int argc, char** argv) {
    (void)argc;
    // Held already by the entry, where it has one.
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGHUP);
    sigprocmask(SIG_BLOCK, &held, NULL);
    // What the caller set to be ignored (nohup's SIGHUP, a background job's
    // SIGINT) is left ignored: the exec keeps it, and the stand-in keeps it.

    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - sizeof kProgram);
    char* slash = n > 0 ? memrchr(path, '/', (size_t)n) : NULL;
    // Its only words are a failure's: a reader of standard error that has
    // gone leaves the exit code to say it, not SIGPIPE (the stand-in itself
    // gets SIGPIPE as the caller gave it).
    if (!slash) {
        signal(SIGPIPE, SIG_IGN);
        fprintf(stderr, "zentor-q5: cannot find the program's own folder (/proc/self/exe: %s)\n",
                n < 0 ? strerror(errno) : "no folder");
        return 127;
    }
    memcpy(slash + 1, kProgram, sizeof kProgram);
    execve(path, argv, environ);
    signal(SIGPIPE, SIG_IGN);
    fprintf(stderr, "zentor-q5: cannot start %s: %s\n", path, strerror(errno));
    return 127;
}
