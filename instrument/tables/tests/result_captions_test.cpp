/*
 * Checks the caption table through its two accessors: chosen keys against the texts the windows
 * show, then each row's position against its key.
 */
#include "ResultCaptions.h"

#include <gtest/gtest.h>

#include <string>

TEST(ResultCaptions, KeysAndCaptionsOfTheWindows) {
    struct Case {
        int key;
        std::u16string caption;
    };
    const Case cases[] = {
        {0, u"Частота,кГц"},    {12, u"Рефлектометр,%(м)"}, {13, u"Джиттер,ЕИ"},
        {14, u"ДжЧастМакс,Гц"}, {17, u"ДжСелект,ЕИ"},       {20, u"АмплитудаПИ,В"},
        {30, u"БалансЭнер,ед"}, {33, u"ФормаИмпульса,В(нс)"},
        // Keys outside the table give an empty caption.
        {-1, u""}, {34, u""}, {1000, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::u16string(GetResultCaption(c.key)), c.caption) << c.key;
}

TEST(ResultCaptions, RowsStandInKeyOrderWithTheirIdentifiers) {
    const tagResultCaption* rows = ResultCaptionRows();
    for (int i = 0; i < RESULT_CAPTION_COUNT; ++i)
        EXPECT_EQ(rows[i].key, i);
    // Indexing by key is valid only because the loop above found every key equal to its row index,
    // so key 13 is rows[13].
    EXPECT_EQ(std::u16string(rows[13].identifier), u"PHJitter_tct");
    EXPECT_EQ(std::u16string(rows[33].identifier), u"Pls_V_ns");
}
