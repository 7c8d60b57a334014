// The array classes: growth, insertion, removal, and out-of-range access
// throwing CInvalidArgException* as MFC does.
#include <platform/base.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Tells whether f threw CInvalidArgException by pointer. Another exception type passes through and
// fails the test.
bool ThrowsInvalidArg(const std::function<void()>& f) {
    try {
        f();
    } catch (CInvalidArgException* e) {
        // MFC exceptions are thrown as pointers, and the catcher has to release them with Delete.
        e->Delete();
        return true;
    }
    return false;
}

TEST(CollectionsTest, OutOfRangeThrows) {
    CUIntArray a;
    a.Add(1);
    a.Add(2);
    // The const reference selects the const overloads of GetAt and operator[].
    const CUIntArray& ca = a;
    // The lambdas capture the one two-element array by reference, so the calls run in turn on the
    // same object. Index 2 is the first invalid one, and RemoveAt(1, 2) starts in range but runs
    // past the end.
    const struct {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"GetAt past end", [&] { a.GetAt(2); }},
        {"GetAt negative", [&] { a.GetAt(-1); }},
        {"const GetAt", [&] { ca.GetAt(5); }},
        {"SetAt", [&] { a.SetAt(2, 9); }},
        {"ElementAt", [&] { a.ElementAt(3); }},
        {"operator[]", [&] { a[2] = 1; }},
        {"const operator[]", [&] { (void)ca[-1]; }},
        {"RemoveAt past end", [&] { a.RemoveAt(2); }},
        {"RemoveAt too many", [&] { a.RemoveAt(1, 2); }},
        {"RemoveAt negative", [&] { a.RemoveAt(-1); }},
        {"InsertAt negative", [&] { a.InsertAt(-1, 5u); }},
        {"SetAtGrow negative", [&] { a.SetAtGrow(-1, 5u); }},
        {"SetSize negative", [&] { a.SetSize(-1); }},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(ThrowsInvalidArg(c.call)) << c.what;
    EXPECT_EQ(a.GetSize(), 2); // nothing changed by the failed calls
    EXPECT_EQ(a[0], 1u);
    EXPECT_EQ(a[1], 2u);

    CStringArray s;
    EXPECT_TRUE(ThrowsInvalidArg([&] { s.GetAt(0); }));
    CObArray o;
    EXPECT_TRUE(ThrowsInvalidArg([&] { o.SetAt(0, nullptr); }));
}

TEST(CollectionsTest, GrowInsertRemove) {
    CDWordArray a;
    // Writing index 3 of an empty array makes the size 4 and leaves 0 to 2 as zeros.
    a.SetAtGrow(3, 7); // grows with zeros
    EXPECT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a.GetUpperBound(), 3);
    EXPECT_EQ(a[0], 0u);
    EXPECT_EQ(a[3], 7u);
    // The third argument is a repeat count: two fives go in at index 1 and the old elements from
    // there move up by two.
    a.InsertAt(1, 5, 2);
    EXPECT_EQ(std::vector<DWORD>(a.GetData(), a.GetData() + a.GetSize()), (std::vector<DWORD>{0, 5, 5, 0, 0, 7}));
    // Drops 0, 5, 5 and closes the gap.
    a.RemoveAt(0, 3);
    EXPECT_EQ(std::vector<DWORD>(a.begin(), a.end()), (std::vector<DWORD>{0, 0, 7}));
    // The size is 3, so indexes 3 and 4 are filled with zeros before 9 lands at 5.
    a.InsertAt(5, 9); // past the end: grows first
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[5], 9u);
    a.SetSize(2);
    EXPECT_EQ(a.GetSize(), 2);

    CDWordArray b;
    b.Add(1);
    // The result is the index of the first appended element, which equals the old size. Source and
    // target share storage here, so growth must not lose the elements still to be copied.
    EXPECT_EQ(b.Append(b), 1); // appending itself doubles it
    // Inserts the whole of a, by now two zeros, between the two ones.
    b.InsertAt(1, &a);
    EXPECT_EQ(std::vector<DWORD>(b.begin(), b.end()), (std::vector<DWORD>{1, 0, 0, 1}));
    a.Copy(b);
    EXPECT_EQ(a.GetSize(), 4);
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
}

TEST(CollectionsTest, StringAndTypedArrays) {
    CStringArray names;
    names.Add(u"Иван");
    names.Add(CString(u"Пётр"));
    // Index 2 is skipped and must hold an empty string.
    names.SetAtGrow(3, u"Анна");
    EXPECT_EQ(names.GetSize(), 4);
    EXPECT_TRUE(names[2].IsEmpty());
    names.InsertAt(0, u"Первый");
    EXPECT_EQ(names.GetAt(0), u"Первый");
    EXPECT_EQ(names[4], u"Анна");

    int x = 1, y = 2;
    // The typed wrapper returns int* from a CPtrArray, so elements can be dereferenced without a
    // cast.
    CTypedPtrArray<CPtrArray, int*> ptrs;
    ptrs.Add(&x);
    ptrs.Add(&y);
    EXPECT_EQ(*ptrs[1], 2);
    // The subscript yields a reference to the slot, so assigning through it replaces the stored
    // pointer.
    ptrs[0] = &y;
    EXPECT_EQ(ptrs.GetAt(0), &y);

    CArray<CPoint, CPoint> points;
    points.Add(CPoint(1, 2));
    // The two new elements are value-initialized points, not leftover memory.
    points.SetSize(3);
    EXPECT_EQ(points[2], CPoint(0, 0));
}

} // namespace
