/*
 * Keeps fixed-size records in one contiguous block and serves them to table windows as rows of
 * text and colour. The base class handles memory, capacity and count; the two text lists pack a
 * line into one record, pass it to Add or Put, and unpack it when a row is asked for. Row requests
 * are checked against the header rows first and then mapped to a record index. The block is either
 * the store's own or borrowed through SetBuffer or Attach, and m_bExternal decides whether it is
 * freed here. A record size must be set before anything can be added.
 */
#include "ObjectStore.h"

#include "CL.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Growing by about 1 KB at a time keeps reallocations rare for small records. Size 8 gives 128
// records per step; size 100 gives 10, which is raised to the minimum of 32.
unsigned short GrowStepFor(unsigned short size) {
    if (size == 0)
        return 32;
    return static_cast<unsigned short>(std::max(32, 1024 / int(size)));
}

constexpr int STATUS_MEM = 27001;
constexpr int TABLE_MEM = 27002;

} // namespace

// ---------------------------------------------------------------------------
// CObjectStore

CObjectStore::CObjectStore() = default;

CObjectStore::CObjectStore(unsigned short size) { SetStoreCapcity(size); }

CObjectStore::CObjectStore(unsigned short size, long capacity) {
    SetStoreCapcity(size);
    if (capacity > 0)
        Grow(capacity);
}

CObjectStore::CObjectStore(CObjectStore* other) { Attach(other); }

CObjectStore::~CObjectStore() {
    m_Headers.RemoveAll();
    if (!m_bExternal)
        std::free(m_pRecords);
    m_pRecords = nullptr;
}

void CObjectStore::SetStoreCapcity(unsigned short size) {
    m_usSize = size;
    m_usStep = GrowStepFor(size);
}

// The caller must keep the buffer alive while it is in use here. Capacity equals count, so the
// next Add finds no room and moves the records into a block of the store's own.
void CObjectStore::SetBuffer(unsigned char* records, long count) {
    if (!m_bExternal)
        std::free(m_pRecords);
    m_pRecords = records;
    m_bExternal = 1;
    m_iCount = records ? std::int32_t(std::max(0L, count)) : 0;
    m_iCapacity = m_iCount;
}

void CObjectStore::SetCountOnly(long count) {
    // Never beyond the records that exist.
    m_iCount = std::int32_t(std::clamp<long>(count, 0, m_iCapacity));
}

// Takes the pointer, size and counts as they are now, so later additions to the other store do not
// show here. That store must not free or move its block while this one still uses it.
void CObjectStore::Attach(CObjectStore* other) {
    if (!other || other == this)
        return;
    if (!m_bExternal)
        std::free(m_pRecords);
    m_usSize = other->m_usSize;
    m_iCapacity = other->m_iCapacity;
    m_iCount = other->m_iCount;
    m_pRecords = other->m_pRecords;
    m_usStep = other->m_usStep;
    // The records stay the other store's to free.
    m_bExternal = 1;
}

// Lets go of the block without freeing it. With record size 0, Grow refuses to allocate until a
// size is set again.
void CObjectStore::Detach() {
    m_pRecords = nullptr;
    m_usSize = 0;
    m_iCapacity = 0;
    m_iCount = 0;
    m_usStep = 32;
    m_bExternal = 0;
}

// Returns the resulting capacity. On failure that is the old capacity with the old block intact,
// so callers detect failure by comparing the result with what they need.
long CObjectStore::Grow(long n) {
    if (n <= 0 || m_usSize == 0)
        return m_iCapacity;
    const long long capacity = (long long)m_iCapacity + n;
    if (capacity > 0x7FFFFFFF)
        return m_iCapacity;
    const std::size_t bytes = std::size_t(capacity) * m_usSize;
    unsigned char* block;
    if (m_bExternal) {
        // Records of the user or of another store are copied, never reallocated.
        block = static_cast<unsigned char*>(std::malloc(bytes));
        if (block && m_pRecords)
            std::memcpy(block, m_pRecords, std::size_t(m_iCapacity) * m_usSize);
    } else {
        block = static_cast<unsigned char*>(std::realloc(m_pRecords, bytes));
    }
    if (!block)
        return m_iCapacity;
    // malloc and realloc leave the new tail undefined; zeroing it keeps unused slots blank.
    std::memset(block + std::size_t(m_iCapacity) * m_usSize, 0, bytes - std::size_t(m_iCapacity) * m_usSize);
    m_pRecords = block;
    // A borrowed block has been copied by now and stays with its owner, while the new block must
    // be freed here.
    m_bExternal = 0;
    m_iCapacity = std::int32_t(capacity);
    return m_iCapacity;
}

long CObjectStore::SetCapacity(long n) {
    if (n > m_iCapacity)
        Grow(n - m_iCapacity);
    return m_iCapacity;
}

bool CObjectStore::GetPtr(unsigned char*& p, long i) {
    if (!Exists(i))
        return false;
    p = GetPointer(i);
    return true;
}

unsigned char* CObjectStore::GetRecPtr(int i) { return Exists(i) ? GetPointer(i) : nullptr; }

bool CObjectStore::Put(const void* record, long i) {
    if (!Exists(i) || !record || !m_pRecords)
        return false;
    // memmove allows the source to be a record of this same store.
    std::memmove(GetPointer(i), record, m_usSize);
    return true;
}

long CObjectStore::Add(const void* record) {
    // Grow reports failure only by an unchanged capacity, hence the comparison with the count.
    if (m_iCount >= m_iCapacity && Grow(m_usStep) <= m_iCount)
        return -1;
    unsigned char* at = GetPointer(m_iCount);
    if (record)
        std::memmove(at, record, m_usSize);
    else
        std::memset(at, 0, m_usSize);
    return m_iCount++;
}

bool CObjectStore::Delete(long i) {
    if (!Exists(i))
        return false;
    // The last remaining record goes through the virtual Clear, which also removes the header
    // rows.
    if (m_iCount == 1) {
        Clear();
        return true;
    }
    // Closes the gap and blanks the freed slot. With 5 records and i = 1, records 2 to 4 move to 1
    // to 3 and slot 4 is zeroed.
    std::memmove(GetPointer(i), GetPointer(i + 1), std::size_t(m_iCount - i - 1) * m_usSize);
    --m_iCount;
    std::memset(GetPointer(m_iCount), 0, m_usSize);
    return true;
}

// Writes the bare records without count, record size or header rows, so the reader has to know the
// byte length and the layout.
bool CObjectStore::Save(HANDLE file) {
    if (!file || file == INVALID_HANDLE_VALUE)
        return false;
    const DWORD bytes = DWORD(GetSize());
    if (bytes == 0)
        return true;
    DWORD written = 0;
    return WriteFile(file, m_pRecords, bytes, &written, nullptr) && written == bytes;
}

bool CObjectStore::Load(HANDLE file, unsigned long bytes) {
    if (bytes == 0)
        return true;
    if (!file || file == INVALID_HANDLE_VALUE || m_usSize == 0)
        return false;
    // Rounds up so that a trailing partial record has room too. With 10-byte records, 25 bytes
    // reserve 3 slots but raise the count by 2.
    const long long records = ((long long)bytes + m_usSize - 1) / m_usSize;
    if ((long long)m_iCount + records > 0x7FFFFFFF)
        return false;
    if (SetCapacity(long(m_iCount + records)) < m_iCount + records)
        return false;
    DWORD read = 0;
    // The count is raised only after a complete read, so a short or failed one adds no records.
    if (!ReadFile(file, GetPointer(m_iCount), DWORD(bytes), &read, nullptr) || read != bytes)
        return false;
    // A partial record is read but not counted.
    m_iCount += std::int32_t(bytes / m_usSize);
    return true;
}

void CObjectStore::AddHeader(LPCWSTR text) { m_Headers.Add(CString(text)); }

// Keeps the block and its capacity for reuse; only the used records need zeroing.
void CObjectStore::Clear() {
    if (m_pRecords && m_iCount > 0)
        std::memset(m_pRecords, 0, std::size_t(m_iCount) * m_usSize);
    m_iCount = 0;
    m_Headers.RemoveAll();
}

void CObjectStore::GetText(long, CString& text) { text.Empty(); }

COLORREF CObjectStore::GetColor(long) { return 0; }

int CObjectStore::HeaderRowCount() { return int(m_Headers.GetSize()); }

bool CObjectStore::HeaderText(long row, CString& text) {
    if (row >= 0 && row < HeaderRowCount()) {
        text = m_Headers[row];
        return true;
    }
    return false;
}

// With 2 header rows and 5 records, row 2 is record 0 and row 6 is record 4, while rows 1 and 7
// give -1.
long CObjectStore::RecordOfRow(long row) {
    const long i = row - HeaderRowCount();
    return row >= 0 && Exists(i) ? i : -1;
}

// ---------------------------------------------------------------------------
// CStatusList: colour (4 bytes), then at most width UTF-16 characters and 0.

CStatusList::CStatusList(unsigned short width)
    : CObjectStore(static_cast<unsigned short>(2 * width + 6)), m_usWidth(width) {}

bool CStatusList::AddText(LPCWSTR text, COLORREF colour) {
    // The zeroed buffer supplies the terminator and blanks the rest of the record. Longer text is
    // cut at m_usWidth characters.
    auto* rec = static_cast<unsigned char*>(std::calloc(1, GetSizeOfObject()));
    CL::_CHECK_MEM(rec, STATUS_MEM);
    if (!rec)
        return false;
    std::memcpy(rec, &colour, 4);
    int n = 0;
    if (text)
        while (n < m_usWidth && text[n])
            ++n;
    std::memcpy(rec + 4, text, std::size_t(n) * sizeof(WCHAR));
    const bool ok = Add(rec) >= 0;
    std::free(rec);
    return ok;
}

void CStatusList::GetText(long row, CString& text) {
    if (HeaderText(row, text))
        return;
    // For a row outside the table the caller's text is left unchanged.
    const long i = RecordOfRow(row);
    if (i < 0)
        return;
    const unsigned char* rec = GetPointer(i) + 4;
    std::u16string s;
    for (int k = 0; k < m_usWidth; ++k) {
        WCHAR ch;
        std::memcpy(&ch, rec + 2 * k, sizeof ch);
        if (!ch)
            break;
        s += ch;
    }
    text = CString(s.c_str());
}

COLORREF CStatusList::GetColor(long row) {
    const long i = RecordOfRow(row);
    if (i < 0)
        return 0;
    COLORREF c;
    // Copied bytewise because records need not be aligned for a COLORREF: width 40 makes 86-byte
    // records, so record 1 starts at byte 86.
    std::memcpy(&c, GetPointer(i), 4);
    return c;
}

// ---------------------------------------------------------------------------
// CTableList: colour index (1 byte), then at most width bytes of text and 0.

CTableList::CTableList(unsigned short width)
    : CObjectStore(static_cast<unsigned short>(width + 2)), m_usWidth(width) {
    m_pScratch = new (std::nothrow) WCHAR[std::size_t(width) + 1]();
}

CTableList::~CTableList() { delete[] m_pScratch; }

void CTableList::Set3Colors(COLORREF c0, COLORREF c1, COLORREF c2) {
    m_Colors[0] = c0;
    m_Colors[1] = c1;
    m_Colors[2] = c2;
}

// Expects a zeroed record. At most m_usWidth bytes are copied, which leaves the last byte of the
// record as the terminator.
void CTableList::BuildRecord(unsigned char* rec, const char* text, unsigned char colourIndex) const {
    rec[0] = colourIndex;
    if (text)
        std::memcpy(rec + 1, text, strnlen(text, m_usWidth));
}

bool CTableList::AddTableText(const char* text, unsigned char colourIndex) {
    auto* rec = static_cast<unsigned char*>(std::calloc(1, GetSizeOfObject()));
    CL::_CHECK_MEM(rec, TABLE_MEM);
    if (!rec)
        return false;
    BuildRecord(rec, text, colourIndex);
    const bool ok = Add(rec) >= 0;
    std::free(rec);
    return ok;
}

// Takes a record index, not a row number, so header rows are not counted. The whole record is
// replaced, and nothing of a longer old text remains.
bool CTableList::ReplaceTableText(const char* text, unsigned char colourIndex, int i) {
    auto* rec = static_cast<unsigned char*>(std::calloc(1, GetSizeOfObject()));
    CL::_CHECK_MEM(rec, TABLE_MEM);
    if (!rec)
        return false;
    BuildRecord(rec, text, colourIndex);
    const bool ok = Put(rec, i);
    std::free(rec);
    return ok;
}

// Points into the store itself, so the result is good only until the block moves or the record
// changes. Header rows give null.
const char* CTableList::GetText(long row) {
    const long i = RecordOfRow(row);
    return i < 0 ? nullptr : reinterpret_cast<const char*>(GetPointer(i) + 1);
}

void CTableList::GetText(long row, CString& text) {
    if (HeaderText(row, text))
        return;
    const char* s = GetText(row);
    if (s)
        text = CString(s, int(strnlen(s, m_usWidth)));
}

COLORREF CTableList::GetColor(long row) {
    const long i = RecordOfRow(row);
    if (i < 0)
        return 0;
    const unsigned char index = GetPointer(i)[0];
    // An index above 2 has no entry in m_Colors and gives 0.
    return index <= 2 ? m_Colors[index] : 0;
}

// ---------------------------------------------------------------------------
// CMemList

CMemList::CMemList(unsigned short size) : CObjectStore(size) {}

void CMemList::GetText(long row, CString& text) {
    if (HeaderText(row, text))
        return;
    const long i = RecordOfRow(row);
    // The callback gets the record index without the header rows and writable access to the
    // record. With no callback set, the text stays as it was.
    if (i >= 0 && m_pTextFunc)
        m_pTextFunc(int(i), GetPointer(i), text, m_pGlobals);
}

COLORREF CMemList::GetColor(long row) {
    const long i = RecordOfRow(row);
    if (i < 0 || !m_pColorFunc)
        return 0;
    return m_pColorFunc(int(i), GetPointer(i), m_pGlobals);
}
