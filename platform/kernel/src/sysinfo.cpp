/*
 * Answers the Windows calls for memory figures, processor data and debug output from what Linux
 * offers. Memory figures come from /proc/meminfo through a short-lived cache; GlobalMemoryStatus
 * takes them from GlobalMemoryStatusEx and clips them to 32 bits. Debug text in the 8-bit form is
 * converted and handed to the wide form, which gives it to the installed sink or else goes by an
 * environment variable. The sink and the cache each have a lock of their own, so these calls may
 * come from several threads.
 */
#include <platform/codepage.h>
#include <platform/sysinfo.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

namespace q5 {

namespace {

std::mutex g_sinkLock;
DebugOutputSink g_sink;

// In bytes; a figure that could not be read stays 0.
struct MemInfo {
    unsigned long long total = 0, available = 0, swapTotal = 0, swapFree = 0;
};

// The figures of /proc/meminfo. The status is asked for on every post of a
// measured result (ten times a second and more), so a reading is kept for
// 100 ms of real time instead of parsing the file each time.
MemInfo ReadMemInfoNow() {
    MemInfo m;
    std::FILE* in = std::fopen("/proc/meminfo", "r");
    if (!in)
        return m;
    char line[256];
    while (std::fgets(line, sizeof line, in)) {
        char key[64];
        unsigned long long kb = 0;
        // The width of 63 leaves room for the final zero in key. Lines without a number after the
        // name are passed over, and the unit behind it is not read.
        if (std::sscanf(line, "%63s %llu", key, &kb) != 2)
            continue;
        const unsigned long long bytes = kb * 1024;
        if (!std::strcmp(key, "MemTotal:"))
            m.total = bytes;
        else if (!std::strcmp(key, "MemAvailable:"))
            m.available = bytes;
        else if (!std::strcmp(key, "SwapTotal:"))
            m.swapTotal = bytes;
        else if (!std::strcmp(key, "SwapFree:"))
            m.swapFree = bytes;
    }
    std::fclose(in);
    return m;
}

MemInfo ReadMemInfo() {
    static std::mutex lock;
    static MemInfo cached;
    static std::chrono::steady_clock::time_point readAt;
    static bool valid = false;
    // Read before the lock is taken, so a thread that had to wait may hold a time older than
    // readAt. The difference is then negative and the fresh reading is used.
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> guard(lock);
    if (!valid || now - readAt >= std::chrono::milliseconds(100)) {
        cached = ReadMemInfoNow();
        readAt = now;
        valid = true;
    }
    return cached;
}

// Clips instead of wrapping: 6 GiB becomes 0xFFFFFFFF, where a plain cast would report 2 GiB.
DWORD Saturate(unsigned long long v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : DWORD(v); }

} // namespace

// An empty function takes the sink away, and the text goes by Q5_DEBUG_OUTPUT again.
void SetDebugOutputSink(DebugOutputSink sink) {
    std::lock_guard<std::mutex> guard(g_sinkLock);
    g_sink = std::move(sink);
}

} // namespace q5

using namespace q5;

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer) {
    if (!lpBuffer)
        return FALSE;
    MemInfo m = ReadMemInfo();
    // The share in use, in percent: with 8000 in total and 2000 available it is 100 - 25 = 75. A
    // total of 0, after a failed reading, must not reach the division.
    lpBuffer->dwMemoryLoad = m.total ? DWORD(100 - (m.available * 100) / m.total) : 0;
    lpBuffer->ullTotalPhys = m.total;
    lpBuffer->ullAvailPhys = m.available;
    // The page file figures count memory and swap together.
    lpBuffer->ullTotalPageFile = m.total + m.swapTotal;
    lpBuffer->ullAvailPageFile = m.available + m.swapFree;
    // The address space of a process of the instrument: 2 GiB, as on the 32-bit device.
    lpBuffer->ullTotalVirtual = 0x80000000ull;
    lpBuffer->ullAvailVirtual = std::min<unsigned long long>(m.available, 0x80000000ull);
    lpBuffer->ullAvailExtendedVirtual = 0;
    return TRUE;
}

void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer) {
    if (!lpBuffer)
        return;
    MEMORYSTATUSEX ex{};
    ex.dwLength = sizeof ex;
    GlobalMemoryStatusEx(&ex);
    lpBuffer->dwLength = sizeof(MEMORYSTATUS);
    lpBuffer->dwMemoryLoad = ex.dwMemoryLoad;
    lpBuffer->dwTotalPhys = Saturate(ex.ullTotalPhys);
    lpBuffer->dwAvailPhys = Saturate(ex.ullAvailPhys);
    lpBuffer->dwTotalPageFile = Saturate(ex.ullTotalPageFile);
    lpBuffer->dwAvailPageFile = Saturate(ex.ullAvailPageFile);
    lpBuffer->dwTotalVirtual = Saturate(ex.ullTotalVirtual);
    lpBuffer->dwAvailVirtual = Saturate(ex.ullAvailVirtual);
}

void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
    if (!lpSystemInfo)
        return;
    // Fields not filled below read as 0.
    std::memset(lpSystemInfo, 0, sizeof *lpSystemInfo);
#if defined(__aarch64__)
    lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__arm__)
    lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM;
#elif defined(__x86_64__)
    lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
#else
    lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
#endif
    lpSystemInfo->dwPageSize = DWORD(::sysconf(_SC_PAGESIZE));
    lpSystemInfo->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
    lpSystemInfo->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFEFFFF);
    // sysconf gives -1 when it cannot tell; at least one processor is reported.
    long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    lpSystemInfo->dwNumberOfProcessors = DWORD(cpus > 0 ? cpus : 1);
    // One bit for each processor: 4 give (1 << 4) - 1 = 0xF. From 64 on the shift would be
    // undefined, so all bits are set directly.
    lpSystemInfo->dwActiveProcessorMask =
        lpSystemInfo->dwNumberOfProcessors >= 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << lpSystemInfo->dwNumberOfProcessors) - 1;
    lpSystemInfo->dwAllocationGranularity = 0x10000;
}

void OutputDebugStringW(LPCWSTR lpOutputString) {
    std::u16string text = lpOutputString ? lpOutputString : u"";
    {
        // Held while the sink runs, so a sink can't be replaced in the middle of a call. The lock
        // isn't recursive: a sink must not itself write debug output or set another sink.
        std::lock_guard<std::mutex> guard(g_sinkLock);
        if (g_sink) {
            g_sink(text);
            return;
        }
    }
    // Without a sink, an unset or empty variable drops the text, "1" sends it to stderr, and
    // anything else is a file name.
    const char* target = std::getenv("Q5_DEBUG_OUTPUT");
    if (!target || !*target)
        return;
    const std::string bytes = ToUtf8(text);
    if (std::strcmp(target, "1") == 0) {
        // Passed as an argument, since percent signs in the text must not be read as a format.
        std::fprintf(stderr, "%s", bytes.c_str());
        return;
    }
    // A file name: appended to in one write, so that the lines of several
    // programs do not mix.
    const int fd = ::open(target, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // A write may take only part of the bytes; the loop goes on from there, repeats an interrupted
    // call and gives up the rest on another error.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    ::close(fd);
}

void OutputDebugStringA(LPCSTR lpOutputString) {
    std::u16string text = FromCp1251(lpOutputString ? lpOutputString : "");
    OutputDebugStringW(text.c_str());
}
