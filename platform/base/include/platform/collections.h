// MFC's array classes over std::vector. As in MFC, an index out of range
// (GetAt, SetAt, ElementAt, operator[], RemoveAt, InsertAt, a negative size)
// throws a CInvalidArgException*; the catcher calls Delete().
#pragma once

#include <platform/cstring.h>
#include <platform/exceptions.h>
#include <platform/object.h>

#include <algorithm>
#include <vector>

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;

    INT_PTR GetSize() const { return INT_PTR(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // New elements are value-initialised (zero for numbers and pointers).
    // growBy is accepted for compatibility; the vector grows geometrically.
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
        (void)growBy;
        if (newSize < 0)
            AfxThrowInvalidArgException();
        m_data.resize(size_t(newSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    const TYPE& GetAt(INT_PTR index) const { return m_data[Checked(index)]; }
    TYPE& GetAt(INT_PTR index) { return m_data[Checked(index)]; }
    void SetAt(INT_PTR index, ARG_TYPE element) { m_data[Checked(index)] = element; }
    const TYPE& ElementAt(INT_PTR index) const { return m_data[Checked(index)]; }
    TYPE& ElementAt(INT_PTR index) { return m_data[Checked(index)]; }
    const TYPE& operator[](INT_PTR index) const { return m_data[Checked(index)]; }
    TYPE& operator[](INT_PTR index) { return m_data[Checked(index)]; }
    const TYPE* GetData() const { return m_data.data(); }
    TYPE* GetData() { return m_data.data(); }

    // Sets an element, growing the array as needed.
    void SetAtGrow(INT_PTR index, ARG_TYPE element) {
        if (index < 0)
            AfxThrowInvalidArgException();
        if (size_t(index) >= m_data.size()) {
            TYPE copy(element); // element may refer into the array
            m_data.resize(size_t(index) + 1);
            m_data[size_t(index)] = std::move(copy);
        } else {
            m_data[size_t(index)] = element;
        }
    }
    INT_PTR Add(ARG_TYPE element) {
        m_data.push_back(TYPE(element));
        return GetSize() - 1;
    }
    // Appends a copy of src; returns the index of its first element.
    INT_PTR Append(const CArray& src) {
        INT_PTR first = GetSize();
        if (&src == this) {
            std::vector<TYPE> copy(m_data);
            m_data.insert(m_data.end(), copy.begin(), copy.end());
        } else {
            m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        }
        return first;
    }
    void Copy(const CArray& src) {
        if (&src != this)
            m_data = src.m_data;
    }
    // Inserts count copies at index; an index past the end grows the array.
    void InsertAt(INT_PTR index, ARG_TYPE element, INT_PTR count = 1) {
        if (index < 0 || count < 0)
            AfxThrowInvalidArgException();
        TYPE copy(element);
        if (size_t(index) > m_data.size())
            m_data.resize(size_t(index));
        m_data.insert(m_data.begin() + index, size_t(count), copy);
    }
    void InsertAt(INT_PTR startIndex, const CArray* src) {
        if (src == nullptr || startIndex < 0)
            AfxThrowInvalidArgException();
        std::vector<TYPE> copy(src->m_data);
        if (size_t(startIndex) > m_data.size())
            m_data.resize(size_t(startIndex));
        m_data.insert(m_data.begin() + startIndex, copy.begin(), copy.end());
    }
    void RemoveAt(INT_PTR index, INT_PTR count = 1) {
        if (index < 0 || count < 0 || index > GetSize() || count > GetSize() - index)
            AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
    }

    // The standard range interface, for range-for loops in new code.
    auto begin() { return m_data.begin(); }
    auto end() { return m_data.end(); }
    auto begin() const { return m_data.begin(); }
    auto end() const { return m_data.end(); }

protected:
    size_t Checked(INT_PTR index) const {
        if (index < 0 || index >= GetSize())
            AfxThrowInvalidArgException();
        return size_t(index);
    }

    std::vector<TYPE> m_data;
};

// The typed arrays of MFC. Each is its own class, as there.
#define Q5_TYPED_ARRAY(name, type, argtype)          \
    class name : public CArray<type, argtype> {     \
    public:                                          \
        name() = default;                            \
    }

Q5_TYPED_ARRAY(CByteArray, BYTE, BYTE);
Q5_TYPED_ARRAY(CWordArray, WORD, WORD);
Q5_TYPED_ARRAY(CDWordArray, DWORD, DWORD);
Q5_TYPED_ARRAY(CUIntArray, UINT, UINT);
Q5_TYPED_ARRAY(CPtrArray, void*, void*);
Q5_TYPED_ARRAY(CObArray, CObject*, CObject*);
#undef Q5_TYPED_ARRAY

class CStringArray : public CArray<CString, const CString&> {
public:
    using Base = CArray<CString, const CString&>;
    CStringArray() = default;
    using Base::Add;
    using Base::InsertAt;
    using Base::SetAt;
    using Base::SetAtGrow;
    INT_PTR Add(LPCTSTR text) { return Base::Add(CString(text)); }
    void SetAt(INT_PTR index, LPCTSTR text) { Base::SetAt(index, CString(text)); }
    void SetAtGrow(INT_PTR index, LPCTSTR text) { Base::SetAtGrow(index, CString(text)); }
    void InsertAt(INT_PTR index, LPCTSTR text, INT_PTR count = 1) { Base::InsertAt(index, CString(text), count); }
};

// An array of pointers of one type over CPtrArray or CObArray.
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
public:
    TYPE GetAt(INT_PTR index) const { return static_cast<TYPE>(BASE_CLASS::GetAt(index)); }
    TYPE& ElementAt(INT_PTR index) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(index)); }
    void SetAt(INT_PTR index, TYPE p) { BASE_CLASS::SetAt(index, p); }
    void SetAtGrow(INT_PTR index, TYPE p) { BASE_CLASS::SetAtGrow(index, p); }
    INT_PTR Add(TYPE p) { return BASE_CLASS::Add(p); }
    void InsertAt(INT_PTR index, TYPE p, INT_PTR count = 1) { BASE_CLASS::InsertAt(index, p, count); }
    TYPE operator[](INT_PTR index) const { return GetAt(index); }
    TYPE& operator[](INT_PTR index) { return ElementAt(index); }
};
