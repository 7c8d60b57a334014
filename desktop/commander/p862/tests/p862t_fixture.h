// The bench of the speech-quality table view: a voice-channel session the
// stand-in records once for the test program, sessions written by hand,
// and the central state as the commander leaves it after loading one.
#pragma once

#include "P862T.h"
#include "P862TResources.h"

#include "DataD.h"
#include "Globals.h"
#include "MainSource.h"
#include "PM_pesq.h"
#include "QentisFixture.h"
#include "VoiceStore.h"

#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace p862t_test {

// The folder of the stand-in's voice session (a Linux path), recorded once
// for the test program and kept in the build tree; empty when the recording
// failed, with its output.
const std::string& VoiceSessionDir();
const std::string& VoiceRecordingOutput();

std::string Utf8(const CString& s);
using qentis_test::Pump;

// A short result as the instrument keeps it.
tagP862_SHORTRESULT ShortResult(int second, int fullTest, float lq = 3.5f, const char* ref = "speech01");

class P862TBench : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies a session folder into the local archive; its Windows path.
    CString Place(const std::string& linuxDir, const char* name = "S");
    // Writes a session of voice-channel records at these seconds and a
    // "P862.dat" with this count word and these records.
    CString Craft(const std::vector<int>& seconds, std::int32_t count, const std::vector<tagP862_SHORTRESULT>& rows,
                  const char* name = "C");
    // Loads the session as the commander does for the view.
    void Load(const CString& folder);
    CP862T& Open();
    // A modal run: the hook acts on the view while it is up.
    void RunModal(const std::function<void(CP862T&)>& hook);

    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    q5::test::ScopedTimeZone zone{"UTC"};
    CMainSource source;
    GeneralReg reg{};
    tagHostState host{};
    SYSTEMTIME storedStart{}, liveStart{}, measStart{};
    std::unique_ptr<CGlobals> g;
    std::unique_ptr<CSpectrSgn> sp;
    CFont font;
    std::unique_ptr<CP862T> view;
};

} // namespace p862t_test
