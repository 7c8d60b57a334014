// Fuzzes the loading of a stored session: the input is cut into the files of
// one session folder (statistics files of port A at every level, the jitter
// seconds and the set-up history), which are then loaded and read through at
// every level. Nothing may be read outside a file and no file may be created.
//
// Input: one byte start level, one byte second to look up, then for each file
// in turn a 16-bit little-endian length and that many bytes (a length of
// 0xFFFF leaves the file missing). The second file repeats its bytes to 64 KB
// at most, so that long sessions are reached with small inputs. Bytes left
// after the files make the session lie: the first, when non-zero, replaces
// the seconds of the session record with the next four bytes (little-endian);
// each byte after them grows one file in turn (second, minute, jitter,
// two-channel set-up, session file) by that many 64 KiB without writing it,
// so that files run far past what their session holds.
#include "ArchiveFiles.h"
#include "MainSource.h"

#include <platform/testing.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char* const kFiles[] = {"A_FULL.dat", "A_SEC.dat", "A_MIN.dat",         "A_MIN15.dat",     "A_HOUR.dat",
                              "A_DAY.dat",  "J_SEC.dat", "TwoCanalSetup.ini", "ACanalSetup.ini", "DefErr.dat"};

volatile std::uint32_t g_sink;

void Touch(const BYTE* view, std::size_t bytes) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bytes; i += 7)
        sum += view[i];
    if (bytes)
        sum += view[bytes - 1];
    g_sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static q5::test::TempRoots* roots = new q5::test::TempRoots();
    static const std::string folder = roots->CreateCard() + "/S";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    if (size < 2)
        return 0;
    const int startLevel = data[0] % 6;
    const int second = int(data[1]) * 97 - 50;
    std::size_t at = 2;
    int created = 0;
    for (int f = 0; f < 10 && at + 2 <= size; ++f) {
        const std::size_t len = data[at] | (data[at + 1] << 8);
        at += 2;
        if (len == 0xFFFF)
            continue;
        const std::size_t n = std::min(len, size - at);
        std::string bytes(reinterpret_cast<const char*>(data + at), n);
        at += n;
        if (f == 1 && !bytes.empty())
            while (bytes.size() < 65536 && bytes.size() < n * 64)
                bytes += bytes;
        std::ofstream(folder + "/" + kFiles[f], std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        ++created;
    }

    // The lies: a session record's seconds, and files grown past their data.
    if (at < size && data[at] != 0 && at + 5 <= size) {
        const std::string full = folder + "/" + kFiles[0];
        if (std::filesystem::exists(full) && std::filesystem::file_size(full) >= 8) {
            std::fstream f(full, std::ios::binary | std::ios::in | std::ios::out);
            f.seekp(4);
            f.write(reinterpret_cast<const char*>(data + at + 1), 4);
        }
        at += 5;
    } else if (at < size) {
        ++at;
    }
    const int grown[] = {1, 2, 6, 7, 0};
    for (int i = 0; i < 5 && at < size; ++i, ++at) {
        const std::string path = folder + "/" + kFiles[grown[i]];
        if (std::filesystem::is_regular_file(path))
            std::filesystem::resize_file(path, std::filesystem::file_size(path) + (std::uintmax_t(data[at]) << 16));
    }

    BYTE mode = 4;
    CMainSource ms;
    ms.m_pMode = &mode;
    const CString ce(u"\\SD_CARD\\S\\");
    int level = 0;
    const UINT seconds = ms.LoadSavedFile(ce, 0, startLevel, level);
    ms.LoadSavedFileJ(ce, 0);
    ms.LoadTwoCanalData(ce + u"TwoCanalSetup.ini", 4);
    ms.LoadCanalData(0, ce + u"ACanalSetup.ini", 4);
    ms.LoadDefErr(ce + u"DefErr.dat", 4);

    // Every record offered is read whole.
    for (int lv = 0; lv < MS_LEVELS; ++lv) {
        const BYTE* view = ms.GetSavedView(0, lv);
        const UINT count = ms.GetRecCount(0, lv);
        if (count && !view)
            std::abort();
        if (view)
            Touch(view, std::size_t(count) * E1_REC_SIZE[lv]);
    }
    if (ms.GetSavedViewJ())
        Touch(ms.GetSavedViewJ(), std::size_t(ms.GetSavedCountJ()) * 8);
    g_sink = seconds + ms.GetSecFromFull(0, 0);
    int first = 0;
    for (int lv = 0; lv < MS_LEVELS; ++lv)
        g_sink = ms.GetPoints(0, lv, 1 + (lv & 1), second, 11, first) + std::uint32_t(ms.GetCursorMax(second, lv));

    // The set-up in force and the change marks.
    tagCanalData cd, cmp;
    int s = second;
    ms.GetCanalData(0, false, &cd, &cmp, s);
    tagTwoCanalData *two = nullptr, *twoCmp = nullptr;
    s = second;
    ms.GetTwoCanalData(32, false, &two, &twoCmp, s);
    if (two)
        Touch(reinterpret_cast<const BYTE*>(two), sizeof *two);
    tagHandState hs, hsCmp;
    s = second;
    ms.GetHandStateSaved(&hs, &hsCmp, s);
    BYTE marks[16];
    ms.GetControlData(0xFF, startLevel, second / 60, 16, marks);
    g_sink = std::uint32_t(ms.GetNewControlSec(second / 60, (second & 1) ? 1 : -1, startLevel)) + std::uint32_t(ms.GetRegSTCD());
    CString text;
    ms.GetShortDataType(text);

    ms.UnloadSavedFile(0);
    ms.UnloadSavedFileJ();
    ms.UnloadCD(4);

    // Loading never adds a file to the folder.
    int present = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        (void)e;
        ++present;
    }
    if (present != created)
        std::abort();
    return 0;
}
