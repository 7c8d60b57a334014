// The chooser without its window: the picture field split, the lists of the
// image folder and of a part's folder in it, and the result of OK.
#include "PictureChooser.h"

#include <platform/testing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(PictureChooser, SplitsThePictureField) {
    struct Case {
        const char16_t *field, *folder, *name;
    } cases[] = {
        {u"WinMain\\001", u"WinMain", u"001"},
        {u"\\001", u"", u"\\001"}, // a first backslash is no folder
        {u"001", u"", u"001"},
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        CString folder, name;
        SplitPictureField(c.field, folder, name);
        EXPECT_EQ(folder, CString(c.folder));
        EXPECT_EQ(name, CString(c.name));
    }
}

// The pictures are listed by name without the extension, A before b although b.JPG is created
// first. The calls pass the image folder with and without a closing backslash, and both forms must
// work.
TEST(PictureChooser, ListsPicturesAndFallsBackToTheImageFolder) {
    q5::test::TempRoots roots;
    const fs::path image = fs::path(roots.Drive('C')) / "Lumetra" / "Image";
    fs::create_directories(image / "WinMain");
    fs::create_directories(image / "sub.JPG"); // a folder is no picture
    for (const char* name : {"b.JPG", "A.JPG", "c.txt"})
        std::ofstream(image / name) << "x";
    std::ofstream(image / "WinMain" / "001.JPG") << "x";
    std::vector<CString> names;
    EXPECT_TRUE(ListPictures(u"C:\\Lumetra\\Image", u"", names));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], CString(u"A"));
    EXPECT_EQ(names[1], CString(u"b"));
    // The match ignores case, so "B" finds "b" at index 1. A name that is not in the list falls
    // back to index 0, and only an empty list gives -1.
    EXPECT_EQ(SelectName(names, u"B"), 1);
    EXPECT_EQ(SelectName(names, u"none"), 0);
    // The same vector is passed again while it still holds two names, so a size of 1 shows that
    // the call replaces the old contents.
    EXPECT_TRUE(ListPictures(u"C:\\Lumetra\\Image\\", u"WinMain", names));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], CString(u"001"));
    // False reports that the part's folder could not be listed, yet the vector is filled all the
    // same, here with A and b.
    EXPECT_FALSE(ListPictures(u"C:\\Lumetra\\Image\\", u"Missing", names));
    EXPECT_EQ(names.size(), 2u) << "the image folder's own pictures";
    EXPECT_EQ(SelectName({}, u"A"), -1);
}

TEST(PictureChooser, Result) {
    // With the flag set, the folder is joined to the name by a single backslash, and an empty name
    // leaves just the folder with its backslash. With the flag clear, the folder is ignored.
    EXPECT_EQ(ChooserResult(true, u"WinMain", u"001"), CString(u"WinMain\\001"));
    EXPECT_EQ(ChooserResult(true, u"WinMain\\", u""), CString(u"WinMain\\"));
    EXPECT_EQ(ChooserResult(false, u"WinMain", u""), CString(u""));
    EXPECT_EQ(ChooserResult(false, u"WinMain", u"001"), CString(u"001"));
}

} // namespace
