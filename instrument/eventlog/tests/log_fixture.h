// Event-log fixtures: "error.log" and "error.dat" written record by record
// into a temporary instrument root.
#pragma once

#include "CL.h"
#include "LF.h"
#include "LogFileIo.h"
#include "LogStatusList.h"

#include <gtest/gtest.h>
#include <platform/kernel.h>
#include <platform/messages.h>
#include <platform/testing.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tobrix_test {

// SYSTEMTIME is filled by position, and its third field is the day of the week, left 0 here, so
// the day of the month comes fourth. Without a time of day the result is midnight, the first
// second of that date.
inline int Packed(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    const SYSTEMTIME st{WORD(year), WORD(month), 0, WORD(day), WORD(hour), WORD(minute), WORD(second), 0};
    return CL::PMSaveTime(st);
}

struct Rec {
    short message;
    std::vector<int> words;
    // Noon, so a record without its own time shows as "05/05/26 12:00:00" in the expected rows.
    int time = Packed(2026, 5, 5, 12);
    BYTE source = LF_NO_SOURCE;
};

inline std::vector<BYTE> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Widened before the shift, so that products such as 5 * kGiB are worked out in 64 bits.
constexpr std::int64_t kGiB = std::int64_t(1) << 30;

// Counts the bytes the viewer and the deletion read while it lives.
class ReadCounter {
public:
    // The reader holds this object's address, so the object must not be copied and the destructor
    // has to take the reader out again.
    ReadCounter() {
        tobrix::SetReader([this](HANDLE h, void* data, DWORD size, DWORD* got) {
            const BOOL ok = ReadFile(h, data, size, got, nullptr);
            // Counts what was delivered, not what was asked for, so a short read at the end of a
            // file adds only its real bytes.
            m_bytes += *got;
            return ok;
        });
    }
    ~ReadCounter() { tobrix::SetReader(nullptr); }
    ReadCounter(const ReadCounter&) = delete;
    ReadCounter& operator=(const ReadCounter&) = delete;
    std::int64_t Bytes() const { return m_bytes; }

private:
    std::int64_t m_bytes = 0;
};

class LogFiles : public ::testing::Test {
protected:
    void SetUp() override {
        m_roots.CreateCard();
        std::filesystem::create_directories(std::filesystem::path(LogPath()).parent_path());
        // Appending nothing still creates both files, so a test starts from empty logs and not
        // from absent ones.
        Append({});
    }
    static std::string LogPath() { return q5::MapPath(std::u16string_view(CLogStatusList::LogPath())); }
    static std::string DatPath() { return q5::MapPath(std::u16string_view(CLogStatusList::WordsPath())); }

    // Appends the records and their words as the instrument does.
    static void Append(const std::vector<Rec>& records) {
        std::ofstream log(LogPath(), std::ios::binary | std::ios::app);
        std::ofstream dat(DatPath(), std::ios::binary | std::ios::app);
        for (const Rec& r : records) {
            // A record keeps only the number of its words, in one byte, and no offset: its words
            // are found by adding up the counts of the records before it.
            tagLF_StructMessage m{BYTE(r.words.size()), r.source, r.message, r.time};
            log.write(reinterpret_cast<const char*>(&m), sizeof m);
            dat.write(reinterpret_cast<const char*>(r.words.data()), std::streamsize(r.words.size() * sizeof(int)));
        }
    }
    static std::vector<CString> Rows(CLogStatusList& list) {
        std::vector<CString> rows;
        for (long i = 0; i < list.GetCount(); ++i) {
            CString text;
            list.GetText(i, text);
            rows.push_back(text);
        }
        return rows;
    }

    q5::test::TempRoots m_roots;
};

// Dispatches every message waiting for this thread.
inline void PumpAll() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
}

} // namespace tobrix_test
