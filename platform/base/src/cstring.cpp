/*
 * Holds a process-wide table of texts keyed by number, and the members of CStringT, a string kept
 * in a std::basic_string as UTF-16 or code page 1251. Texts enter the table through
 * RegisterString; LoadString copies one out and converts it to the string's own width, and the
 * pointer constructors go there when the pointer is really a small integer id. Text of the other
 * width passes through Convert, and formatting goes to q5::AppendFormatV. Mid, Left, Right, Insert
 * and Delete clamp their positions, while GetAt, SetAt and Tokenize throw on a bad one. The table
 * is locked, but the string members take no lock.
 */
#include <platform/cstring.h>
#include <platform/exceptions.h>

#include <algorithm>
#include <mutex>
#include <ostream>
#include <shared_mutex>
#include <unordered_map>

namespace q5 {
namespace {

// Lookups share the lock and registration takes it exclusively, because an insertion may rehash
// the map while another thread is searching it.
struct StringTable {
    std::shared_mutex mutex;
    std::unordered_map<UINT, std::u16string> texts;
};

// The table is built on the first call, so RegisterString works even from static initialisers in
// other source files, and the language makes that first construction thread-safe.
StringTable& Strings() {
    static StringTable table;
    return table;
}

// Conversions between the two widths through code page 1251.
std::u16string Widen(const char* s, size_t n) { return FromCp1251(std::string_view(s, n)); }
std::string Narrow(const char16_t* s, size_t n) { return ToCp1251(std::u16string_view(s, n)); }

template <class Y>
size_t StringLength(const Y* s) {
    return std::char_traits<Y>::length(s);
}

// T is the wanted width and the overload is picked by the source width: equal widths copy,
// different ones go through code page 1251. The test must be if constexpr, since the branch not
// taken returns a string of the wrong type and would not compile.
template <class T>
std::basic_string<T> Convert(const char16_t* s, size_t n) {
    if constexpr (std::is_same_v<T, char16_t>)
        return std::u16string(s, n);
    else
        return Narrow(s, n);
}

template <class T>
std::basic_string<T> Convert(const char* s, size_t n) {
    if constexpr (std::is_same_v<T, char>)
        return std::string(s, n);
    else
        return Widen(s, n);
}

template <class T>
T UpperOf(T c) {
    if constexpr (std::is_same_v<T, char16_t>)
        return ToUpper(c);
    else
        return ToUpperAnsi(c);
}

template <class T>
T LowerOf(T c) {
    if constexpr (std::is_same_v<T, char16_t>)
        return ToLower(c);
    else
        return ToLowerAnsi(c);
}

// Accepts the space and codes 9 to 13, which are tab, line feed, vertical tab, form feed and
// carriage return. Other Unicode spaces such as U+00A0 do not count, so the trimming methods leave
// them.
template <class T>
bool IsSpace(T c) {
    return c == T(' ') || (c >= T(9) && c <= T(13));
}

// The set ends at its terminator, so a zero character in a string never matches. A null set must
// be ruled out by the caller.
template <class T>
bool InSet(const T* set, T c) {
    for (; *set != 0; ++set) {
        if (*set == c)
            return true;
    }
    return false;
}

} // namespace

// Registering an id again replaces its text and ends the life of pointers that FindString gave out
// for it. Null is stored as an empty text, so the id still counts as found.
void RegisterString(UINT id, const char16_t* text) {
    StringTable& t = Strings();
    std::unique_lock lock(t.mutex);
    t.texts[id] = text != nullptr ? text : u"";
}

// The copy is made under the lock, so a later replacement cannot touch the caller's text. When the
// id is unknown, out keeps its old value.
bool CopyString(UINT id, std::u16string& out) {
    StringTable& t = Strings();
    std::shared_lock lock(t.mutex);
    auto it = t.texts.find(id);
    if (it == t.texts.end())
        return false;
    out = it->second;
    return true;
}

// Hands out a pointer into the table instead of a copy. Registering other ids does not disturb it,
// because unordered_map keeps its elements in place when it rehashes. Where the same id may be
// replaced meanwhile, use CopyString.
const char16_t* FindString(UINT id) {
    StringTable& t = Strings();
    std::shared_lock lock(t.mutex);
    auto it = t.texts.find(id);
    // Entries are never removed, only replaced; texts stay valid until replaced.
    return it == t.texts.end() ? nullptr : it->second.c_str();
}

} // namespace q5

template <class T>
CStringT<T>::CStringT(PCXSTR text) {
    // Null would pass IS_INTRESOURCE as well, so it is ruled out first and gives an empty string.
    // A pointer value below 65536 is an id: the value 101 loads text 101.
    if (text != nullptr && IS_INTRESOURCE(text))
        LoadString(UINT(reinterpret_cast<ULONG_PTR>(text)));
    else if (text != nullptr)
        m_str = text;
}

// Takes exactly length characters, embedded zeros included, so text must hold that many. A null
// text or a length of zero or less gives an empty string.
template <class T>
CStringT<T>::CStringT(PCXSTR text, int length) {
    if (text != nullptr && length > 0)
        m_str.assign(text, size_t(length));
}

template <class T>
CStringT<T>::CStringT(PCYSTR text) {
    if (text != nullptr && IS_INTRESOURCE(text))
        LoadString(UINT(reinterpret_cast<ULONG_PTR>(text)));
    else if (text != nullptr)
        m_str = q5::Convert<T>(text, q5::StringLength(text));
}

template <class T>
CStringT<T>::CStringT(PCYSTR text, int length) {
    if (text != nullptr && length > 0)
        m_str = q5::Convert<T>(text, size_t(length));
}

template <class T>
CStringT<T>::CStringT(const CStringT<YCHAR>& other)
    : m_str(q5::Convert<T>(other.GetString(), size_t(other.GetLength()))) {}

template <class T>
CStringT<T>::CStringT(XCHAR ch, int repeat) {
    if (repeat > 0)
        m_str.assign(size_t(repeat), ch);
}

// Takes the pointer as characters only, without the id test of the constructor. Assignment from
// the other width builds a temporary through its constructor and so does accept ids.
template <class T>
CStringT<T>& CStringT<T>::operator=(PCXSTR text) {
    if (text == nullptr)
        m_str.clear();
    else
        m_str = text; // safe even when text points into m_str
    return *this;
}

template <class T>
CStringT<T>& CStringT<T>::operator=(PCYSTR text) {
    *this = CStringT(text);
    return *this;
}

template <class T>
CStringT<T>& CStringT<T>::operator=(const CStringT<YCHAR>& other) {
    *this = CStringT(other);
    return *this;
}

template <class T>
CStringT<T>& CStringT<T>::operator=(XCHAR ch) {
    m_str.assign(1, ch);
    return *this;
}

template <class T>
T CStringT<T>::GetAt(int index) const {
    // The end position is refused too: with length 3 the valid indexes are 0 to 2, and 3 throws.
    if (index < 0 || index >= GetLength())
        AfxThrowInvalidArgException();
    return m_str[size_t(index)];
}

template <class T>
void CStringT<T>::SetAt(int index, XCHAR ch) {
    if (index < 0 || index >= GetLength())
        AfxThrowInvalidArgException();
    m_str[size_t(index)] = ch;
}

template <class T>
T* CStringT<T>::GetBuffer() {
    return m_str.data();
}

// Growing the buffer also grows the string, filled with zeros, so the caller must finish with a
// ReleaseBuffer call. GetBuffer(100) on "abc" makes the size 100; ReleaseBuffer() then finds the
// first zero and cuts it back to 3. The pointer holds only until the next change of the string.
template <class T>
T* CStringT<T>::GetBuffer(int minLength) {
    if (minLength > GetLength())
        m_str.resize(size_t(minLength), T(0));
    return m_str.data();
}

template <class T>
T* CStringT<T>::GetBufferSetLength(int length) {
    m_str.resize(size_t(std::max(length, 0)), T(0));
    return m_str.data();
}

// A negative length means that the text is measured up to its first zero. The result can only
// shrink: a length above the current size is cut to that size, unlike ReleaseBufferSetLength,
// which may grow the string with zeros.
template <class T>
void CStringT<T>::ReleaseBuffer(int newLength) {
    if (newLength < 0)
        newLength = int(std::char_traits<T>::length(m_str.c_str()));
    m_str.resize(std::min(size_t(newLength), m_str.size()));
}

template <class T>
void CStringT<T>::ReleaseBufferSetLength(int newLength) {
    m_str.resize(size_t(std::max(newLength, 0)), T(0));
}

template <class T>
void CStringT<T>::Truncate(int newLength) {
    if (newLength >= 0 && size_t(newLength) < m_str.size())
        m_str.resize(size_t(newLength));
}

template <class T>
void CStringT<T>::SetString(PCXSTR text) {
    *this = text;
}

template <class T>
void CStringT<T>::SetString(PCXSTR text, int length) {
    if (text == nullptr || length <= 0)
        m_str.clear();
    else
        m_str.assign(text, size_t(length));
}

template <class T>
void CStringT<T>::Append(PCXSTR text) {
    if (text != nullptr)
        m_str.append(text);
}

template <class T>
void CStringT<T>::Append(PCXSTR text, int length) {
    // Copying stops at a zero within the first length characters: "ab", a zero and "cd" with
    // length 5 append only 2. The search is bounded by length, so text needs no terminator if it
    // holds that many characters.
    if (text != nullptr && length > 0)
        m_str.append(text, std::char_traits<T>::find(text, size_t(length), T(0)) != nullptr
                               ? std::char_traits<T>::length(text)
                               : size_t(length));
}

template <class T>
int CStringT<T>::Compare(PCXSTR text) const {
    // Reduces the library's result, which may be any negative or positive number, to -1, 0 or 1.
    const int c = m_str.compare(View(text));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

template <class T>
int CStringT<T>::CompareNoCase(PCXSTR text) const {
    static const T empty[1] = {T(0)};
    return q5::CompareNoCase(m_str.c_str(), text != nullptr ? text : empty);
}

template <class T>
CStringT<T> CStringT<T>::Mid(int first) const {
    return Mid(first, GetLength());
}

template <class T>
CStringT<T> CStringT<T>::Mid(int first, int count) const {
    // first is clamped before count, because the room left depends on it. Mid(3, 10) on "hello"
    // keeps first at 3, cuts count to 2 and returns "lo"; a start past the end gives an empty
    // string.
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CStringT(m_str.substr(size_t(first), size_t(count)));
}

template <class T>
CStringT<T> CStringT<T>::Left(int count) const {
    return CStringT(m_str.substr(0, size_t(std::clamp(count, 0, GetLength()))));
}

template <class T>
CStringT<T> CStringT<T>::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CStringT(m_str.substr(m_str.size() - size_t(count)));
}

template <class T>
CStringT<T> CStringT<T>::SpanIncluding(PCXSTR charSet) const {
    // A null set contains nothing, so no leading character qualifies and the result is empty. In
    // SpanExcluding the same null set stops nowhere, so the whole string comes back.
    if (charSet == nullptr)
        return CStringT();
    size_t n = 0;
    while (n < m_str.size() && q5::InSet(charSet, m_str[n]))
        ++n;
    return Left(int(n));
}

template <class T>
CStringT<T> CStringT<T>::SpanExcluding(PCXSTR charSet) const {
    if (charSet == nullptr)
        return *this;
    size_t n = 0;
    while (n < m_str.size() && !q5::InSet(charSet, m_str[n]))
        ++n;
    return Left(int(n));
}

// Returns the next token and moves start past the delimiter that ended it, so call it repeatedly
// with the same variable until start is -1; passing -1 back in throws. Runs of delimiters yield no
// empty tokens. With ",a,,b" and "," the first call returns "a" and sets start to 3, the second
// returns "b" and sets it to 6, one past the length, and the third returns an empty string with
// -1.
template <class T>
CStringT<T> CStringT<T>::Tokenize(PCXSTR tokens, int& start) const {
    if (start < 0)
        AfxThrowInvalidArgException();
    const int length = GetLength();
    if (tokens == nullptr || *tokens == 0) {
        // No delimiters: the rest is one token.
        if (start < length) {
            CStringT rest = Mid(start);
            start = length;
            return rest;
        }
    } else {
        int from = start;
        while (from < length && q5::InSet(tokens, m_str[size_t(from)]))
            ++from;
        if (from < length) {
            int to = from;
            while (to < length && !q5::InSet(tokens, m_str[size_t(to)]))
                ++to;
            start = to + 1;
            return Mid(from, to - from);
        }
    }
    start = -1;
    return CStringT();
}

template <class T>
int CStringT<T>::Find(XCHAR ch, int start) const {
    if (start < 0 || start >= GetLength())
        return -1;
    const size_t pos = m_str.find(ch, size_t(start));
    return pos == StringType::npos ? -1 : int(pos);
}

template <class T>
int CStringT<T>::Find(PCXSTR sub, int start) const {
    // A start equal to the length is allowed here, unlike in the character search, so an empty sub
    // is found at the very end.
    if (sub == nullptr || start < 0 || start > GetLength())
        return -1;
    const size_t pos = m_str.find(sub, size_t(start));
    return pos == StringType::npos ? -1 : int(pos);
}

template <class T>
int CStringT<T>::ReverseFind(XCHAR ch) const {
    const size_t pos = m_str.rfind(ch);
    return pos == StringType::npos ? -1 : int(pos);
}

template <class T>
int CStringT<T>::FindOneOf(PCXSTR charSet) const {
    if (charSet == nullptr)
        return -1;
    const size_t pos = m_str.find_first_of(charSet);
    return pos == StringType::npos ? -1 : int(pos);
}

template <class T>
CStringT<T>& CStringT<T>::MakeUpper() {
    // Each character is replaced by exactly one other, so the length never changes.
    for (T& c : m_str)
        c = q5::UpperOf(c);
    return *this;
}

template <class T>
CStringT<T>& CStringT<T>::MakeLower() {
    for (T& c : m_str)
        c = q5::LowerOf(c);
    return *this;
}

template <class T>
CStringT<T>& CStringT<T>::MakeReverse() {
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

template <class T>
int CStringT<T>::Replace(XCHAR oldCh, XCHAR newCh) {
    int n = 0;
    for (T& c : m_str) {
        if (c == oldCh) {
            c = newCh;
            ++n;
        }
    }
    return n;
}

template <class T>
int CStringT<T>::Replace(PCXSTR oldText, PCXSTR newText) {
    const std::basic_string_view<T> from = View(oldText);
    // An empty search text would match at every position without advancing pos, so the loop would
    // never end.
    if (from.empty())
        return 0;
    const StringType to(View(newText)); // copy: newText may point into m_str
    int n = 0;
    StringType result;
    size_t pos = 0;
    // The scan goes on after each match in the old text, so replacements are not searched again
    // and matches do not overlap. Replacing "aa" by "b" in "aaa" matches at 0, copies the last "a"
    // and gives "ba" with a count of 1. m_str stays unchanged until the swap, which keeps from
    // valid if it points into it.
    for (size_t hit; (hit = m_str.find(from, pos)) != StringType::npos; pos = hit + from.size()) {
        result.append(m_str, pos, hit - pos).append(to);
        ++n;
    }
    if (n > 0) {
        result.append(m_str, pos, StringType::npos);
        m_str.swap(result);
    }
    return n;
}

template <class T>
int CStringT<T>::Remove(XCHAR ch) {
    const size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return int(before - m_str.size());
}

template <class T>
int CStringT<T>::Insert(int index, XCHAR ch) {
    index = std::clamp(index, 0, GetLength());
    m_str.insert(size_t(index), 1, ch);
    return GetLength();
}

template <class T>
int CStringT<T>::Insert(int index, PCXSTR text) {
    index = std::clamp(index, 0, GetLength());
    // The temporary copy lets text point into this same string, which the insertion shifts.
    if (text != nullptr)
        m_str.insert(size_t(index), StringType(text));
    return GetLength();
}

template <class T>
int CStringT<T>::Delete(int index, int count) {
    index = std::max(index, 0);
    // The remaining length is subtracted instead of adding index and count, so a huge count cannot
    // overflow: Delete(2, INT_MAX) on "hello" erases 3 characters and returns 2.
    if (count > 0 && index < GetLength())
        m_str.erase(size_t(index), size_t(std::min(count, GetLength() - index)));
    return GetLength();
}

template <class T>
CStringT<T>& CStringT<T>::TrimLeft() {
    size_t n = 0;
    while (n < m_str.size() && q5::IsSpace(m_str[n]))
        ++n;
    m_str.erase(0, n);
    return *this;
}

template <class T>
CStringT<T>& CStringT<T>::TrimLeft(XCHAR target) {
    size_t n = 0;
    while (n < m_str.size() && m_str[n] == target)
        ++n;
    m_str.erase(0, n);
    return *this;
}

template <class T>
CStringT<T>& CStringT<T>::TrimLeft(PCXSTR targets) {
    if (targets == nullptr || *targets == 0)
        return *this;
    size_t n = 0;
    while (n < m_str.size() && q5::InSet(targets, m_str[n]))
        ++n;
    m_str.erase(0, n);
    return *this;
}

template <class T>
CStringT<T>& CStringT<T>::TrimRight() {
    size_t n = m_str.size();
    while (n > 0 && q5::IsSpace(m_str[n - 1]))
        --n;
    m_str.resize(n);
    return *this;
}

template <class T>
CStringT<T>& CStringT<T>::TrimRight(XCHAR target) {
    size_t n = m_str.size();
    while (n > 0 && m_str[n - 1] == target)
        --n;
    m_str.resize(n);
    return *this;
}

template <class T>
CStringT<T>& CStringT<T>::TrimRight(PCXSTR targets) {
    if (targets == nullptr || *targets == 0)
        return *this;
    size_t n = m_str.size();
    while (n > 0 && q5::InSet(targets, m_str[n - 1]))
        --n;
    m_str.resize(n);
    return *this;
}

template <class T>
CStringT<T>& CStringT<T>::Trim() {
    // Trimming the right end first leaves fewer characters for TrimLeft to move.
    return TrimRight().TrimLeft();
}

template <class T>
CStringT<T>& CStringT<T>::Trim(XCHAR target) {
    return TrimRight(target).TrimLeft(target);
}

template <class T>
CStringT<T>& CStringT<T>::Trim(PCXSTR targets) {
    return TrimRight(targets).TrimLeft(targets);
}

// The result is built aside and swapped in at the end, so the arguments, like the format, may
// point at this string's old text.
template <class T>
void CStringT<T>::FormatV(PCXSTR format, va_list args) {
    StringType out;
    q5::AppendFormatV(out, format, args);
    m_str.swap(out); // format may point into m_str
}

template <class T>
void CStringT<T>::AppendFormatV(PCXSTR format, va_list args) {
    StringType out;
    q5::AppendFormatV(out, format, args);
    m_str += out;
}

// The engine reads the arguments by what the format says, so their number and types must match its
// conversions.
template <class T>
void CStringT<T>::FormatRaw(PCXSTR format, ...) {
    va_list ap;
    va_start(ap, format);
    FormatV(format, ap);
    va_end(ap);
}

template <class T>
void CStringT<T>::AppendFormatRaw(PCXSTR format, ...) {
    va_list ap;
    va_start(ap, format);
    AppendFormatV(format, ap);
    va_end(ap);
}

// An unknown id empties the string and returns FALSE; ReportError relies on this to fall back to
// its fixed sentence.
template <class T>
BOOL CStringT<T>::LoadString(UINT id) {
    std::u16string text;
    if (!q5::CopyString(id, text)) {
        m_str.clear();
        return FALSE;
    }
    m_str = q5::Convert<T>(text.c_str(), text.size());
    return TRUE;
}

// The members are defined here and not in a header, so just these two widths can be linked. The
// instantiations must follow the definitions, as they cover only members already defined.
template class CStringT<char16_t>;
template class CStringT<char>;

CW2A::CW2A(LPCWSTR text, UINT codePage) {
    if (text == nullptr)
        return;
    // Any code page other than CP_UTF8 is treated as 1251. Null text returns earlier and leaves
    // m_text as it was constructed.
    m_text = codePage == CP_UTF8 ? q5::ToUtf8(text) : q5::ToCp1251(text);
}

CA2W::CA2W(LPCSTR text, UINT codePage) {
    if (text == nullptr)
        return;
    m_text = codePage == CP_UTF8 ? q5::FromUtf8(text) : q5::FromCp1251(text);
}

std::ostream& operator<<(std::ostream& os, const CStringT<char16_t>& s) {
    return os << q5::ToUtf8(std::u16string_view(s.GetString(), size_t(s.GetLength())));
}

// Writes the bytes unconverted, embedded zeros included, and ignores the stream's field width, as
// write is unformatted output. The UTF-16 overload converts to UTF-8 instead.
std::ostream& operator<<(std::ostream& os, const CStringT<char>& s) {
    return os.write(s.GetString(), s.GetLength());
}
