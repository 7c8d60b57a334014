// Record stores behind the text tables: a growable array of fixed-size
// records with header rows above them, read by the table windows through
// four virtual operations (clear, text of a row, colour of a row, header
// rows). Rows 0 .. H-1 are the header rows, row H + i is record i.
#pragma once

#include <platform/base.h>
#include <platform/kernel.h>

class CGlobals;

class CObjectStore {
public:
    CObjectStore();
    explicit CObjectStore(unsigned short size);
    CObjectStore(unsigned short size, long capacity);
    // Shares the other store's records (no header rows); it does not free them.
    explicit CObjectStore(CObjectStore* other);
    virtual ~CObjectStore();
    CObjectStore(const CObjectStore&) = delete;
    CObjectStore& operator=(const CObjectStore&) = delete;

    virtual void Clear();
    virtual void GetText(long row, CString& text);
    virtual COLORREF GetColor(long row);
    virtual int HeaderRowCount();

    // The user's records with that count; they are never freed here.
    void SetBuffer(unsigned char* records, long count);
    void SetCountOnly(long count);
    void Attach(CObjectStore* other);
    void Detach();

    long GetSize() const { return long(m_usSize) * m_iCount; }
    long GetCount() const { return m_iCount; }
    unsigned short GetSizeOfObject() const { return m_usSize; }
    bool Exists(long i) const { return i >= 0 && i < m_iCount; }
    long SetCapacity(long n);
    long GetCapacity() const { return m_iCapacity; }
    unsigned short GetGrowStep() const { return m_usStep; }

    bool GetPtr(unsigned char*& p, long i);
    unsigned char* GetRecPtr(int i);
    bool Put(const void* record, long i);
    // Index of the added record; -1 when the store cannot grow.
    long Add(const void* record);
    bool Delete(long i);

    bool Save(HANDLE file);
    bool Load(HANDLE file, unsigned long bytes);
    void AddHeader(LPCWSTR text);

protected:
    void SetStoreCapcity(unsigned short size);
    long Grow(long n);
    unsigned char* GetPointer(long i) { return m_pRecords + std::size_t(i) * m_usSize; }
    // Header row text, or false for a record row.
    bool HeaderText(long row, CString& text);
    // Record index of a row, -1 for header rows and rows outside.
    long RecordOfRow(long row);

    CStringArray m_Headers;
    std::int32_t m_iCapacity = 0;
    unsigned char* m_pRecords = nullptr;
    std::int32_t m_iCount = 0;
    unsigned short m_usSize = 0;
    unsigned short m_usStep = 32;
    BYTE m_bExternal = 0;
};

// Coloured UTF-16 text lines of at most width characters.
class CStatusList : public CObjectStore {
public:
    explicit CStatusList(unsigned short width);
    ~CStatusList() override = default;
    bool AddText(LPCWSTR text, COLORREF colour);
    void GetText(long row, CString& text) override;
    COLORREF GetColor(long row) override;

private:
    unsigned short m_usWidth;
};

// 8-bit text rows of at most width bytes, each with one of three colours.
class CTableList : public CObjectStore {
public:
    explicit CTableList(unsigned short width);
    ~CTableList() override;
    void Set3Colors(COLORREF c0, COLORREF c1, COLORREF c2);
    bool AddTableText(const char* text, unsigned char colourIndex);
    bool ReplaceTableText(const char* text, unsigned char colourIndex, int i);
    void GetText(long row, CString& text) override;
    const char* GetText(long row);
    COLORREF GetColor(long row) override;

private:
    void BuildRecord(unsigned char* rec, const char* text, unsigned char colourIndex) const;
    unsigned short m_usWidth;
    WCHAR* m_pScratch = nullptr;
    COLORREF m_Colors[3] = {0, 0, 0};
};

// Any records, rendered by functions the user supplies.
class CMemList : public CObjectStore {
public:
    using TextFunc = void (*)(int index, unsigned char* record, CString& text, CGlobals* globals);
    using ColorFunc = COLORREF (*)(int index, unsigned char* record, CGlobals* globals);

    explicit CMemList(unsigned short size);
    ~CMemList() override = default;
    void SetTextFunc(TextFunc f) { m_pTextFunc = f; }
    void SetColorFunc(ColorFunc f) { m_pColorFunc = f; }
    void GetText(long row, CString& text) override;
    COLORREF GetColor(long row) override;

    CGlobals* m_pGlobals = nullptr;

private:
    TextFunc m_pTextFunc = nullptr;
    ColorFunc m_pColorFunc = nullptr;
};
