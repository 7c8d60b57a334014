// Fuzzes the reference WAV loader of the speech-quality session: the input
// is the one reference file of the list; a wrong format, a short file, a
// silent or an overlong reference gives no test signal or a test signal
// that lies wholly inside its buffer.
#include "Address.h"
#include "CL.h"
#include "P862Session.h"

#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/testing.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static q5::test::TempRoots* roots = [] {
        auto* r = new q5::test::TempRoots();
        r->CreateCard();
        CL::MyCreateDirectory(CPM_pesq::thP862_Folder());
        return r;
    }();
    static q5::test::MessageBoxRecorder* boxes = new q5::test::MessageBoxRecorder();
    (void)roots;
    (void)boxes;
    {
        CFile f;
        if (!f.Open(CPM_pesq::thP862_Folder() + u"ref.wav", CFile::modeCreate | CFile::modeWrite))
            return 0;
        if (size)
            f.Write(data, UINT(size));
        f.Close();
    }
    tagInitSoundStruct snd{};
    snd.cSignal = 6;
    snd.cLevel = std::int8_t(size ? data[0] : 0);
    CP862Session session(nullptr, snd, std::make_shared<CP862Sink>());
    volatile int sink = 0;
    for (int k = 0; k < session.GetRefLength(); ++k) {
        const BYTE* second = session.GetTestSecond(k);
        if (!second)
            std::abort();
        sink = sink + second[0] + second[7999];
    }
    if (session.GetRefPoints() > CP862Session::kRefCapacity)
        std::abort();
    return 0;
}
