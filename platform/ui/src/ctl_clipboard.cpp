// Global memory blocks and the process's clipboard (texts in CF_UNICODETEXT).
#include <platform/controls.h>

#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace {

// An HGLOBAL here is a pointer to one of these, not to the bytes; GlobalLock gives the bytes.
struct Block {
    std::vector<unsigned char> bytes;
};

std::mutex& BlockLock() {
    static std::mutex m;
    return m;
}
std::set<Block*>& Blocks() {
    // Allocated and not freed, so it stays valid while static destructors run.
    static auto* s = new std::set<Block*>;
    return *s;
}

// Needs BlockLock held. The pointer is looked up before it is dereferenced, so a null or already
// freed handle gives nullptr.
Block* Live(HGLOBAL mem) {
    auto* b = static_cast<Block*>(mem);
    return Blocks().count(b) ? b : nullptr;
}

struct Clipboard {
    std::mutex lock;
    bool open = false;
    DWORD thread = 0;
    std::map<UINT, HGLOBAL> data;
};
Clipboard& Board() {
    static auto* c = new Clipboard;
    return *c;
}

// Needs c.lock held. The thread field counts only while open is set.
bool OpenedHere(Clipboard& c) { return c.open && c.thread == GetCurrentThreadId(); }

} // namespace

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
    auto* b = new Block;
    // Zero-filled. A request for 0 bytes gets 1, so GlobalLock has an address to return and
    // GlobalSize reports 1.
    b->bytes.assign(bytes ? bytes : 1, 0);
    std::lock_guard<std::mutex> g(BlockLock());
    Blocks().insert(b);
    return b;
}

LPVOID GlobalLock(HGLOBAL mem) {
    std::lock_guard<std::mutex> g(BlockLock());
    Block* b = Live(mem);
    return b ? b->bytes.data() : nullptr;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    std::lock_guard<std::mutex> g(BlockLock());
    return Live(mem) ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    std::lock_guard<std::mutex> g(BlockLock());
    Block* b = Live(mem);
    // Failure returns the handle itself; success returns null.
    if (!b) return mem;
    Blocks().erase(b);
    delete b;
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL mem) {
    std::lock_guard<std::mutex> g(BlockLock());
    Block* b = Live(mem);
    return b ? b->bytes.size() : 0;
}

BOOL OpenClipboard(HWND) {
    Clipboard& c = Board();
    std::lock_guard<std::mutex> g(c.lock);
    // The same thread may open again, but openings are not counted: one close ends them all.
    if (c.open && c.thread != GetCurrentThreadId()) return FALSE;
    c.open = true;
    c.thread = GetCurrentThreadId();
    return TRUE;
}

BOOL CloseClipboard() {
    Clipboard& c = Board();
    std::lock_guard<std::mutex> g(c.lock);
    if (!OpenedHere(c)) return FALSE;
    c.open = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    Clipboard& c = Board();
    std::lock_guard<std::mutex> g(c.lock);
    if (!OpenedHere(c)) return FALSE;
    // Takes BlockLock while c.lock is held. Code that needs both must keep this order to avoid a
    // deadlock.
    for (auto& [format, mem] : c.data) GlobalFree(mem);
    c.data.clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE mem) {
    Clipboard& c = Board();
    std::lock_guard<std::mutex> g(c.lock);
    if (!OpenedHere(c) || !mem) return nullptr;
    auto it = c.data.find(format);
    // Storing the same handle again must not free it. From here on the clipboard owns mem.
    if (it != c.data.end() && it->second != mem) GlobalFree(it->second);
    c.data[format] = mem;
    return mem;
}

HANDLE GetClipboardData(UINT format) {
    Clipboard& c = Board();
    std::lock_guard<std::mutex> g(c.lock);
    if (!OpenedHere(c)) return nullptr;
    auto it = c.data.find(format);
    // The block still belongs to the clipboard, so the caller must not free it.
    return it == c.data.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    Clipboard& c = Board();
    std::lock_guard<std::mutex> g(c.lock);
    return c.data.count(format) ? TRUE : FALSE;
}
