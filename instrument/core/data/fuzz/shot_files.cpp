// Fuzzes the loaders of the shot files: the input is a stored "PULSE.dat"
// (first byte even) or "JITTER.dat" (odd), opened as a stored session's and
// read record by record through each record's own layout.
#include "CL.h"
#include "MemoFile.h"
#include "ShotFiles.h"

#include <platform/kernel.h>
#include <platform/testing.h>

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static q5::test::TempRoots* roots = new q5::test::TempRoots();
    (void)roots;
    if (size < 1)
        return 0;
    const bool jitter = data[0] & 1;
    const CString folder(u"\\SD_CARD\\S\\");
    CL::MyCreateDirectory(folder);
    const CString path = folder + (jitter ? u"JITTER.dat" : u"PULSE.dat");
    {
        CFile f;
        if (!f.Open(path, CFile::modeCreate | CFile::modeWrite))
            return 0;
        if (size > 1)
            f.Write(data + 1, UINT(size - 1));
        f.Close();
    }
    BYTE mode = 4;
    CMemoFile file(jitter ? 71456 : int(PULSE_RECORD_BYTES), 1);
    file.m_pMode = &mode;
    std::size_t recordSize = 0;
    if (jitter) {
        q5shots::OpenJitterFile(file, path);
        q5shots::CheckJitterImage(data + 1, size - 1, recordSize);
        volatile double sum = 0;
        for (int i = 0; i < file.GetRecordsCount(); ++i) {
            tagJitterLayout layout;
            const BYTE* rec = q5shots::JitterRecord(file, i, layout);
            if (!rec)
                __builtin_trap(); // every counted record is readable
            double last = 0;
            if (layout.points > 0)
                std::memcpy(&last, rec + layout.freqsAt + 8 * std::size_t(layout.points - 1), 8);
            std::int16_t code = 0;
            if (layout.samples > 0)
                std::memcpy(&code, rec + layout.samplesAt + 2 * std::size_t(layout.samples - 1), 2);
            sum = sum + last + code;
        }
    } else {
        q5shots::OpenPulseFile(file, path);
        int shots = 0;
        q5shots::CheckPulseImage(data + 1, size - 1, &shots);
        tagADCPulseRecord rec;
        int read = 0;
        for (; q5shots::ReadPulseRecord(file, read, rec); ++read) {
            const bool plausible = q5shots::PulseShotPlausible(reinterpret_cast<const BYTE*>(&rec));
            if (ADCPointsMark(&rec) != ADC_POINTS_MARK || !plausible)
                __builtin_trap(); // only shots a measurement gives are read
        }
        if (read != shots)
            __builtin_trap(); // the opener reads what the check finds

    }
    file.CloseStatic();
    return 0;
}
