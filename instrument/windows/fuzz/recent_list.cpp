// Fuzzes the archive browser's recent-list reader: the input is the
// "SaveRepeat.dat" of a card; every record read is then turned into the
// folder and the combo line the browser would show, and written back.
#include "ViewDirArchive.h"

#include "CL.h"

#include <platform/kernel.h>
#include <platform/testing.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static q5::test::TempRoots* roots = new q5::test::TempRoots();
    static q5::test::MessageBoxRecorder* boxes = new q5::test::MessageBoxRecorder();
    (void)boxes;
    static const bool card = (roots->CreateCard(), CL::MyCreateDirectory(u"\\SD_CARD\\Korvane\\E1\\"));
    (void)card;
    const CString file = viewdir::RecentFileName(u"\\SD_CARD", false);
    {
        CFile f;
        if (!f.Open(file, CFile::modeCreate | CFile::modeWrite))
            return 0;
        if (size)
            f.Write(data, UINT(size));
    }
    std::vector<tagSaveRepeatRecord> records;
    if (!viewdir::ReadRecentFile(file, records, nullptr) || records.size() > std::size_t(viewdir::kRecentMax))
        __builtin_trap();
    for (const tagSaveRepeatRecord& r : records) {
        if (!viewdir::RecentTimeValid(r.st))
            continue;
        (void)viewdir::RecentFolder(u"\\SD_CARD\\Korvane\\E1\\DATA\\", r);
        (void)viewdir::RecentLine(r);
    }
    viewdir::WriteRecentFile(file, records, nullptr);
    return 0;
}
