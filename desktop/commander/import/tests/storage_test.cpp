// The PC's storage roots.
#include "Address.h"
#include "CL.h"

#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// MapPath takes a view with its length given, so the text needs no terminator of its own.
fs::path Native(const CString& path) {
    return fs::path(q5::MapPath(std::u16string_view(LPCTSTR(path), std::size_t(path.GetLength()))));
}

// A is marked removable and still missing from the result, which pins the lower bound at C; C and
// G stand for the fixed drives, and letters without a folder, such as D, must not appear.
TEST(StorageRoots, DrivesCToZThatAreRemovableOrFixed) {
    q5::test::TempRoots roots;
    for (char letter : {'A', 'C', 'E', 'G'})
        fs::create_directories(roots.Drive(letter));
    ::setenv("Q5_REMOVABLE_DRIVES", "E,A", 1);
    CArray<CString, CString> list;
    CL::GetStorageCardS(&list);
    ::unsetenv("Q5_REMOVABLE_DRIVES");
    std::vector<CString> got;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        got.push_back(list[i]);
    EXPECT_EQ(got, (std::vector<CString>{u"C:", u"E:", u"G:"}));
    // The roots take the archive folder's text as the instrument's cards do.
    EXPECT_TRUE(fs::is_directory(Native(got[1] + u"\\")));
    // Starts at a value the check below refuses, so a call that leaves it unset fails the test.
    int kb = -1;
    EXPECT_TRUE(CL::GetFreeSpaceOnDrive(&got[1], kb));
    EXPECT_GT(kb, 0);
}

} // namespace
