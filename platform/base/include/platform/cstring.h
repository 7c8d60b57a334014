// CString (UTF-16) and CStringA (8-bit, code page 1251): MFC's string classes
// over std::basic_string.
//
// Format / AppendFormat follow the Windows rules (format.h). A CString or
// CStringA may be passed straight to Format for %s: the variadic front end
// hands its text pointer on. Elsewhere in "..." (a C function of one's own)
// pass (LPCTSTR)str or str.GetString().
//
// Conversions between the two widths use the ANSI code page, 1251.
// Positions and lengths are int, as in MFC; out-of-range positions are
// clamped as MFC clamps them.
#pragma once

#include <platform/codepage.h>
#include <platform/format.h>
#include <platform/tchar.h>
#include <platform/wintypes.h>

#include <cstdarg>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

template <class T>
class CStringT;
using CString = CStringT<char16_t>;
using CStringW = CStringT<char16_t>;
using CStringA = CStringT<char>;

namespace q5 {
// String table behind CString::LoadString: the owner of a resource
// registers its texts by id at start-up.
void RegisterString(UINT id, const char16_t* text);
// The registered text, or nullptr.
const char16_t* FindString(UINT id);
} // namespace q5

// A resource id given in place of a string pointer (MAKEINTRESOURCE).
// (Spelled exactly as in the kernel's module.h, so that both may be included.)
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))

template <class T>
class CStringT {
public:
    using XCHAR = T;
    using PXSTR = T*;
    using PCXSTR = const T*;
    using YCHAR = std::conditional_t<std::is_same_v<T, char>, char16_t, char>;
    using PYSTR = YCHAR*;
    using PCYSTR = const YCHAR*;
    using StringType = std::basic_string<T>;

    CStringT() = default;
    CStringT(const CStringT&) = default;
    CStringT(CStringT&&) noexcept = default;
    CStringT(PCXSTR text);                 // null gives ""; a resource id loads the string
    CStringT(PCXSTR text, int length);
    CStringT(PCYSTR text);                 // converts through code page 1251
    CStringT(PCYSTR text, int length);
    CStringT(const CStringT<YCHAR>& other); // converts through code page 1251
    explicit CStringT(XCHAR ch, int repeat = 1);
    explicit CStringT(const StringType& text) : m_str(text) {}
    explicit CStringT(StringType&& text) : m_str(std::move(text)) {}
    explicit CStringT(std::basic_string_view<T> text) : m_str(text) {}
    ~CStringT() = default;

    CStringT& operator=(const CStringT&) = default;
    CStringT& operator=(CStringT&&) noexcept = default;
    CStringT& operator=(PCXSTR text);
    CStringT& operator=(PCYSTR text);
    CStringT& operator=(const CStringT<YCHAR>& other);
    CStringT& operator=(XCHAR ch);

    // Size and access.
    int GetLength() const { return int(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    XCHAR GetAt(int index) const;            // out of range throws CInvalidArgException*
    void SetAt(int index, XCHAR ch);          // out of range throws CInvalidArgException*
    template <class I>
        requires std::is_integral_v<I>
    XCHAR operator[](I index) const {
        return GetAt(int(index));
    }
    PCXSTR GetString() const { return m_str.c_str(); }
    operator PCXSTR() const { return m_str.c_str(); }
    const StringType& Str() const { return m_str; }
    StringType& Str() { return m_str; }

    // Direct buffer access: a buffer of at least minLength + 1 characters
    // holding the text; ReleaseBuffer(-1) takes the length up to the first NUL.
    PXSTR GetBuffer();
    PXSTR GetBuffer(int minLength);
    PXSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void ReleaseBufferSetLength(int newLength);
    PXSTR LockBuffer() { return GetBuffer(); }
    void UnlockBuffer() {}
    void Preallocate(int length) { m_str.reserve(length > 0 ? size_t(length) : 0); }
    void FreeExtra() { m_str.shrink_to_fit(); }
    int GetAllocLength() const { return int(m_str.capacity()); }
    void Truncate(int newLength);
    void SetString(PCXSTR text);
    void SetString(PCXSTR text, int length);

    // Appending.
    void Append(PCXSTR text);
    void Append(PCXSTR text, int length);
    void Append(const CStringT& other) { m_str += other.m_str; }
    void AppendChar(XCHAR ch) { m_str += ch; }
    CStringT& operator+=(const CStringT& other) { m_str += other.m_str; return *this; }
    CStringT& operator+=(PCXSTR text) { Append(text); return *this; }
    CStringT& operator+=(PCYSTR text) { return *this += CStringT(text); }
    CStringT& operator+=(XCHAR ch) { m_str += ch; return *this; }
    CStringT& operator+=(YCHAR ch) { return *this += CStringT(&ch, 1); }

    // Comparison: ordinal by code unit; -1, 0 or 1. NoCase folds to lower case
    // (ASCII, Latin-1, Cyrillic). Collate is the ordinal one here.
    int Compare(PCXSTR text) const;
    int CompareNoCase(PCXSTR text) const;
    int Collate(PCXSTR text) const { return Compare(text); }
    int CollateNoCase(PCXSTR text) const { return CompareNoCase(text); }

    // Substrings.
    CStringT Mid(int first) const;
    CStringT Mid(int first, int count) const;
    CStringT Left(int count) const;
    CStringT Right(int count) const;
    CStringT SpanIncluding(PCXSTR charSet) const;
    CStringT SpanExcluding(PCXSTR charSet) const;
    CStringT Tokenize(PCXSTR tokens, int& start) const;

    // Searching: positions from 0, -1 when not found.
    int Find(XCHAR ch, int start = 0) const;
    int Find(PCXSTR sub, int start = 0) const;
    int ReverseFind(XCHAR ch) const;
    int FindOneOf(PCXSTR charSet) const;

    // Changes.
    CStringT& MakeUpper();
    CStringT& MakeLower();
    CStringT& MakeReverse();
    int Replace(XCHAR oldCh, XCHAR newCh);
    int Replace(PCXSTR oldText, PCXSTR newText);
    int Remove(XCHAR ch);
    int Insert(int index, XCHAR ch);
    int Insert(int index, PCXSTR text);
    int Delete(int index, int count = 1);
    CStringT& Trim();
    CStringT& Trim(XCHAR target);
    CStringT& Trim(PCXSTR targets);
    CStringT& TrimLeft();
    CStringT& TrimLeft(XCHAR target);
    CStringT& TrimLeft(PCXSTR targets);
    CStringT& TrimRight();
    CStringT& TrimRight(XCHAR target);
    CStringT& TrimRight(PCXSTR targets);

    // Formatting (format.h). The UINT forms take the format from the string table.
    template <class... A>
    void Format(PCXSTR format, const A&... args) {
        FormatRaw(format, Q5FormatArg(args)...);
    }
    template <class... A>
    void Format(UINT formatId, const A&... args) {
        CStringT f;
        f.LoadString(formatId);
        FormatRaw(f.GetString(), Q5FormatArg(args)...);
    }
    template <class... A>
    void AppendFormat(PCXSTR format, const A&... args) {
        AppendFormatRaw(format, Q5FormatArg(args)...);
    }
    template <class... A>
    void AppendFormat(UINT formatId, const A&... args) {
        CStringT f;
        f.LoadString(formatId);
        AppendFormatRaw(f.GetString(), Q5FormatArg(args)...);
    }
    void FormatV(PCXSTR format, va_list args);
    void AppendFormatV(PCXSTR format, va_list args);
    // C varargs entry points behind Format and AppendFormat.
    void FormatRaw(PCXSTR format, ...);
    void AppendFormatRaw(PCXSTR format, ...);

    // Loads a string registered with q5::RegisterString; FALSE if there is none.
    BOOL LoadString(UINT id);

    friend CStringT operator+(const CStringT& a, const CStringT& b) { return Concat(a.m_str, b.m_str); }
    friend CStringT operator+(const CStringT& a, PCXSTR b) { return Concat(a.m_str, View(b)); }
    friend CStringT operator+(PCXSTR a, const CStringT& b) { return Concat(View(a), b.m_str); }
    friend CStringT operator+(const CStringT& a, XCHAR b) { return Concat(a.m_str, std::basic_string_view<T>(&b, 1)); }
    friend CStringT operator+(XCHAR a, const CStringT& b) { return Concat(std::basic_string_view<T>(&a, 1), b.m_str); }

    friend bool operator==(const CStringT& a, const CStringT& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CStringT& a, PCXSTR b) { return a.m_str == View(b); }
    friend bool operator==(const CStringT& a, XCHAR b) { return a.m_str.size() == 1 && a.m_str[0] == b; }
    friend bool operator<(const CStringT& a, const CStringT& b) { return a.m_str < b.m_str; }
    friend bool operator<(const CStringT& a, PCXSTR b) { return a.m_str < View(b); }
    friend bool operator<(PCXSTR a, const CStringT& b) { return View(a) < b.m_str; }
    friend bool operator>(const CStringT& a, const CStringT& b) { return a.m_str > b.m_str; }
    friend bool operator>(const CStringT& a, PCXSTR b) { return a.m_str > View(b); }
    friend bool operator>(PCXSTR a, const CStringT& b) { return View(a) > b.m_str; }
    friend bool operator<=(const CStringT& a, const CStringT& b) { return a.m_str <= b.m_str; }
    friend bool operator<=(const CStringT& a, PCXSTR b) { return a.m_str <= View(b); }
    friend bool operator<=(PCXSTR a, const CStringT& b) { return View(a) <= b.m_str; }
    friend bool operator>=(const CStringT& a, const CStringT& b) { return a.m_str >= b.m_str; }
    friend bool operator>=(const CStringT& a, PCXSTR b) { return a.m_str >= View(b); }
    friend bool operator>=(PCXSTR a, const CStringT& b) { return View(a) >= b.m_str; }

private:
    static std::basic_string_view<T> View(PCXSTR text) {
        return text ? std::basic_string_view<T>(text) : std::basic_string_view<T>();
    }
    static CStringT Concat(std::basic_string_view<T> a, std::basic_string_view<T> b) {
        CStringT r;
        r.m_str.reserve(a.size() + b.size());
        r.m_str.append(a).append(b);
        return r;
    }

    StringType m_str;
};

extern template class CStringT<char16_t>;
extern template class CStringT<char>;

// Strings given to Format and the printf family pass their text pointer.
template <class C>
inline const C* Q5FormatArg(const CStringT<C>& s) {
    return s.GetString();
}

// Writes the text as UTF-8 (CString) or as its bytes (CStringA), so test
// failures show readable strings.
std::ostream& operator<<(std::ostream& os, const CStringT<char16_t>& s);
std::ostream& operator<<(std::ostream& os, const CStringT<char>& s);

template <class T>
struct std::hash<CStringT<T>> {
    size_t operator()(const CStringT<T>& s) const noexcept { return std::hash<std::basic_string<T>>()(s.Str()); }
};

// Conversion helpers of ATL (CT2A, CA2T ...): a temporary converted text.
class CW2A {
public:
    explicit CW2A(LPCWSTR text, UINT codePage = CP_ACP);
    operator LPSTR() { return m_text.data(); }
    operator LPCSTR() const { return m_text.c_str(); }
private:
    std::string m_text;
};
class CA2W {
public:
    explicit CA2W(LPCSTR text, UINT codePage = CP_ACP);
    operator LPWSTR() { return m_text.data(); }
    operator LPCWSTR() const { return m_text.c_str(); }
private:
    std::u16string m_text;
};
using CT2A = CW2A;
using CT2CA = CW2A;
using CW2CA = CW2A;
using CA2T = CA2W;
using CA2CT = CA2W;
using CA2CW = CA2W;
