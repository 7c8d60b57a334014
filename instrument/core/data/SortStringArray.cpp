// Bubble sort in place by the plain string comparison.
#include "SortStringArray.h"

void CSortStringArray::Sort() {
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (INT_PTR i = 0; i + 1 < GetSize(); ++i)
            if (CompareAndSwap(int(i)))
                swapped = true;
    }
}

bool CSortStringArray::CompareAndSwap(int i) {
    // ElementAt raises the invalid-argument exception for an index outside.
    CString& a = ElementAt(i);
    CString& b = ElementAt(i + 1);
    if (a.Compare(b) <= 0)
        return false;
    CString t = a;
    a = b;
    b = t;
    return true;
}
