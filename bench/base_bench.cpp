// The base layer's hot paths: CString::Format of a statistics line, and code
// page 1251 conversion of a 64 KB text both ways. The peer in the same run is
// the C library doing the same job (snprintf; iconv for 1251).
#include <platform/base.h>

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <cstdio>
#include <string>

namespace {

void BM_CStringFormatStatisticsLine(benchmark::State& state) {
    CString line;
    int i = 0;
    for (auto _ : state) {
        line.Format(_T("%02d.%02d.%04d %02d:%02d:%02d  ES=%d SES=%d UAS=%d  %5.3f%%"), 14, 12, 2026, 8, 19, i % 60,
                    i, i / 3, i / 7, 99.625 - i * 0.001);
        benchmark::DoNotOptimize(line.GetString());
        ++i;
    }
}
BENCHMARK(BM_CStringFormatStatisticsLine);

// Peer: the C library's narrow snprintf of the same line.
void BM_SnprintfStatisticsLine(benchmark::State& state) {
    char line[128];
    int i = 0;
    for (auto _ : state) {
        std::snprintf(line, sizeof line, "%02d.%02d.%04d %02d:%02d:%02d  ES=%d SES=%d UAS=%d  %5.3f%%", 14, 12, 2026, 8,
                      19, i % 60, i, i / 3, i / 7, 99.625 - i * 0.001);
        benchmark::DoNotOptimize(line);
        ++i;
    }
}
BENCHMARK(BM_SnprintfStatisticsLine);

// 64 KB of mixed Cyrillic and Latin text, as in a log or report.
std::string Cp1251Text() {
    std::string text;
    const std::string piece = "\xCE\xF8\xE8\xE1\xEA\xE8 CRC-4: 12, ES=3 SES=0 \xC0\xC1\xC2\xE0\xE1\xE2 \xB9 5\r\n";
    while (text.size() < 65536)
        text += piece;
    text.resize(65536);
    return text;
}

void BM_Cp1251ToWide64K(benchmark::State& state) {
    const std::string text = Cp1251Text();
    std::u16string wide(text.size(), u'\0');
    for (auto _ : state) {
        const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), int(wide.size()));
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Cp1251ToWide64K);

void BM_WideToCp125164K(benchmark::State& state) {
    const std::string text = Cp1251Text();
    const std::u16string wide = q5::FromCp1251(text);
    std::string back(text.size(), '\0');
    for (auto _ : state) {
        const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), back.data(), int(back.size()),
                                          nullptr, nullptr);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_WideToCp125164K);

// Peer: iconv from the C library, 1251 to UTF-16LE and back.
void IconvBench(benchmark::State& state, const char* to, const char* from, bool toWide) {
    const std::string text = Cp1251Text();
    const std::u16string wide = q5::FromCp1251(text);
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) {
        state.SkipWithError("iconv_open failed");
        return;
    }
    std::string out(text.size() * 2, '\0');
    for (auto _ : state) {
        char* in = toWide ? const_cast<char*>(text.data()) : reinterpret_cast<char*>(const_cast<char16_t*>(wide.data()));
        size_t inLeft = toWide ? text.size() : wide.size() * 2;
        char* o = out.data();
        size_t outLeft = out.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &o, &outLeft));
    }
    iconv_close(cd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
void BM_IconvCp1251ToWide64K(benchmark::State& state) { IconvBench(state, "UTF-16LE", "CP1251", true); }
void BM_IconvWideToCp125164K(benchmark::State& state) { IconvBench(state, "CP1251", "UTF-16LE", false); }
BENCHMARK(BM_IconvCp1251ToWide64K);
BENCHMARK(BM_IconvWideToCp125164K);

} // namespace
