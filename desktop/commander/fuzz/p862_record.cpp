// Fuzzes the reader of a stored full speech-quality result: the input is one
// voice-channel record as the store keeps it (the 28-byte snapshot prefix,
// then the result's 128-byte head and its parts), at most a whole record
// and possibly shorter. A head that passes the check has its parts laid out
// and each part the bounded accessors hand out is read to its last element.
#include "PM_pesq.h"
#include "VoiceStore.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kPrefix = offsetof(tagSpectrSgnStruct, sSignal);

template <class T> double Sum(const T* part, std::int32_t count) {
    double sum = 0;
    for (std::int32_t i = 0; part && i < count; ++i)
        sum += double(part[i]);
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t n = std::min<std::size_t>(size, sizeof(tagSpectrSgnStruct));
    // Exactly the record's bytes: any read past them is caught.
    std::vector<BYTE> record(data, data + n);
    if (n < kPrefix + sizeof(tagP862_RESULT))
        return 0;
    auto* head = reinterpret_cast<tagP862_RESULT*>(record.data() + kPrefix);
    const int bytes = int(n - kPrefix);
    if (!CPM_pesq::CheckP862ResultHeader(head))
        return 0;
    CPM_pesq::SetP862ResultOffsets(*head);
    volatile double sink = 0;
    sink = sink + Sum(CPM_pesq::ResultA(head, bytes), head->iCountA);
    sink = sink + Sum(CPM_pesq::ResultB(head, bytes), head->iCountB);
    sink = sink + Sum(CPM_pesq::ResultC(head, bytes), head->iCountC);
    sink = sink + Sum(CPM_pesq::ResultD(head, bytes), head->iCountD);
    sink = sink + Sum(CPM_pesq::ResultE(head, bytes), head->iCountE);
    sink = sink + Sum(CPM_pesq::ResultFlags(head, bytes), head->iFlagLength);
    CArray<CString, CString> lines;
    CPM_pesq::GetResultStrings(lines, head);
    sink = sink + double(lines.GetSize());
    return 0;
}
