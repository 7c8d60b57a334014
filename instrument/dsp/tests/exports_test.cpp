// The library as the core library binds it: loaded by name, functions found
// by their undecorated names, one state however often it is loaded.
#include "Ondrel.h"

#include <platform/kernel.h>
#include <platform/module.h>

#include <gtest/gtest.h>

TEST(OndrelExports, EveryNameIsFoundAndLoadingTwiceSharesState) {
    HMODULE first = LoadLibraryW(u"Ondrel.dll");
    ASSERT_NE(first, nullptr);
    HMODULE second = LoadLibraryW(u"Ondrel.dll");
    ASSERT_NE(second, nullptr);

    for (const char* name :
         {"E1m_Sgn_Set", "E1m_Sgn",    "E1m_Res_Get", "E1m_ADCovrld_Get", "E1m_Stop_Set", "E1m_PHJ_Set",
          "E1m_PHJ",     "E1G_Set",    "E1G",         "E1PlsG",           "E1PJG",        "DSPE1ClbCoef",
          "DSPE1G",      "DSPE1GMTTS", "DSPE1GRnd",   "DSPE1GSin",        "DSPE1PJ",      "DSPE1Pls",
          "PeakDetect",  "noline01",   "GetResult",   "fnOndrel",         "nOndrel"})
        EXPECT_NE(GetProcAddress(first, name), nullptr) << name;

    auto get1 = reinterpret_cast<PFN_E1m_Res_Get>(GetProcAddress(first, "E1m_Res_Get"));
    auto get2 = reinterpret_cast<PFN_E1m_Res_Get>(GetProcAddress(second, "E1m_Res_Get"));
    ASSERT_TRUE(get1 && get2);
    Val *v1 = nullptr, *v2 = nullptr, *v3 = nullptr;
    Nam *n1 = nullptr, *n2 = nullptr, *n3 = nullptr;
    EXPECT_EQ(get1(&v1, &n1), 34);
    EXPECT_EQ(get2(&v2, &n2), 34);
    E1m_Res_Get(&v3, &n3);
    EXPECT_EQ(v1, v2);
    EXPECT_EQ(n1, n2);
    EXPECT_EQ(v1, v3);

    // A stop request through one binding is seen through the other.
    auto stop1 = reinterpret_cast<PFN_E1m_Stop_Set>(GetProcAddress(first, "E1m_Stop_Set"));
    auto stop2 = reinterpret_cast<PFN_E1m_Stop_Set>(GetProcAddress(second, "E1m_Stop_Set"));
    auto sgnSet = reinterpret_cast<PFN_E1m_Sgn_Set>(GetProcAddress(second, "E1m_Sgn_Set"));
    ASSERT_TRUE(stop1 && stop2 && sgnSet);
    stop1(1);
    EXPECT_EQ(stop2(0), 1);
    // A measurement clears it again.
    ASSERT_EQ(sgnSet(1024, 0, 0, 2048, 12, 0.001, 100, 1, 409.6, 200), 1);
    short block[2048];
    for (short& s : block)
        s = 2048;
    E1m_Sgn(block, 0.0, 0);
    EXPECT_EQ(stop2(0), 0);

    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_TRUE(FreeLibrary(first));
}

// The tables of the headers that the spectrum library and the core compile
// too are the library's own: exported, the copy of whichever library was
// loaded first would serve all of them, and unloading this one would free the
// transform's reversal lists under the others.
TEST(OndrelExports, TablesOfSharedHeadersAreNotExported) {
    HMODULE lib = LoadLibraryW(u"Ondrel.dll");
    ASSERT_NE(lib, nullptr);
    for (const char* name :
         {"_ZZN5q5fft15ReversalSwapsOfILi10EEERKSt6vectorIjSaIjEEvE5swaps", // the 1,024-point list
          "_ZZN5q5fft8HaveAvx2EvE4have", "kPeakRatio", "_ZN6ondrel18kPhaseJitterFactorE",
          "_ZN6ondrel19kPhaseJitterFreqKHzE"})
        EXPECT_EQ(GetProcAddress(lib, name), nullptr) << name;
    EXPECT_TRUE(FreeLibrary(lib));
}
