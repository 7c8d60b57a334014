// Fuzzes the event-log reader with both files: the first byte gives the
// share of the input that is "error.log", the rest is "error.dat". The log
// is loaded whole, then half of it again after the rest was appended, and
// every row is formatted; then a date range is deleted and the rewritten log
// is read again.
#include "CL.h"
#include "DelLogDlg.h"
#include "LogStatusList.h"

#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/testing.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

void Write(const CString& path, const std::uint8_t* data, std::size_t size) {
    CL::SaveIniFileFullFN(path, data, UINT(size));
}

void Rows(CLogStatusList& list) {
    CString text;
    for (long i = 0; i <= list.GetCount(); ++i) {
        list.GetText(i, text);
        list.GetColor(i);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static q5::test::TempRoots* roots = new q5::test::TempRoots();
    (void)roots;
    // Boxes of this input only, so that they do not pile up over a run.
    q5::test::MessageBoxRecorder boxes;
    if (size < 1)
        return 0;
    const std::size_t logSize = (size - 1) * data[0] / 255;
    const std::uint8_t* log = data + 1;
    const std::uint8_t* dat = log + logSize;
    const std::size_t datSize = size - 1 - logSize;

    CLogStatusList whole;
    Write(CLogStatusList::LogPath(), log, logSize);
    Write(CLogStatusList::WordsPath(), dat, datSize);
    whole.Load(-1, -1, true, false);
    Rows(whole);

    // Half, then the rest appended and read incrementally.
    CLogStatusList follow;
    Write(CLogStatusList::LogPath(), log, logSize / 2);
    Write(CLogStatusList::WordsPath(), dat, datSize / 2);
    follow.Open();
    follow.Load(data[0] % 3 == 0 ? 0 : -1, data[0] % 5 == 0 ? 13 : -1, data[0] % 2 == 0, false);
    Write(CLogStatusList::LogPath(), log, logSize);
    Write(CLogStatusList::WordsPath(), dat, datSize);
    follow.Load(data[0] % 3 == 0 ? 0 : -1, data[0] % 5 == 0 ? 13 : -1, data[0] % 2 == 0, true);
    Rows(follow);
    follow.Close();

    // A range around the first record's day, its width from the first byte.
    tagLF_StructMessage first{};
    std::memcpy(&first, log, std::min(logSize, sizeof first));
    const std::int64_t from = first.iTime - first.iTime % 86400;
    const std::int64_t to = std::min<std::int64_t>(from + 86400 * (data[0] % 4), INT32_MAX);
    CDelLogDlg::DeleteRange(int(from), int(to));
    CLogStatusList after;
    after.Load(-1, -1, true, false);
    Rows(after);
    return 0;
}
