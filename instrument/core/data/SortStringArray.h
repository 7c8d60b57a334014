// An array of strings that sorts itself by the string class's plain
// (case-sensitive) comparison.
#pragma once

#include <platform/base.h>

class CSortStringArray : public CArray<CString, CString> {
public:
    CSortStringArray() = default;
    void Sort();

private:
    // Exchanges elements i and i + 1 when i compares greater; true then.
    bool CompareAndSwap(int i);
};
