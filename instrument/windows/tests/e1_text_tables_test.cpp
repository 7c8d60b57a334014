// The text tables keep their blanks and the numero sign.
#include "E1TextTables.h"

#include <gtest/gtest.h>

using namespace e1text;

// Strings are compared whole, so a lost leading or trailing blank fails the test.
TEST(E1TextTables, BlanksAndNumeroSign) {
    EXPECT_EQ(g_NormDurations[1], CString(u" 1час"));
    EXPECT_EQ(g_TableDurations[1], CString(u" 1час"));
    EXPECT_EQ(g_PathKinds[0], CString(u"МПС "));
    EXPECT_EQ(g_PathKinds[2], CString(u"СМП "));
    // The length counts the trailing blank: three letters and one blank give 4.
    EXPECT_EQ(g_PathKinds[2].GetLength(), 4);
    for (int i = 3; i < 11; ++i)  // "100 " up to "1E9 "
        EXPECT_EQ(g_DecadeLabels[i].GetLength(), 4) << i;
    EXPECT_EQ(g_DecadeLabels[14], CString(u"1E13"));
    EXPECT_EQ(g_PulseSteps[8], CString(u" 0 "));
    EXPECT_EQ(g_Table2Headers[1], CString(u" Колич.ош   Кош    "));

    const CString& report = g_TableNames[7];
    EXPECT_NE(report.Find(char16_t(0x2116)), -1);
    EXPECT_EQ(report, CString(u"Итоговый отчет по Приказу \u211692"));
}
