/*
 * Serves result captions from one constant table, either as the whole array or through a lookup by
 * key. Both functions hand out pointers into static storage, which stay valid for the whole run
 * and are not to be freed.
 */
#include "ResultCaptions.h"

namespace {

// More rows than RESULT_CAPTION_COUNT do not compile, but fewer do: the rest would be zeroed rows
// with key 0, so the constant must change with the table.
constexpr tagResultCaption kRows[RESULT_CAPTION_COUNT] = {
    {0, u"Частота,кГц", u"Freq_kHz"},
    {1, u"Сигнал,дБм", u"Sign_dBm"},
    {2, u"Затухание,дБ", u"Attn_dB"},
    {3, u"Шум,дБм", u"Nois_dBm"},
    {4, u"Защищенность,дБ", u"SNR_dB"},
    {5, u"ЗатуханГарм2,дБ", u"HD2_dB"},
    {6, u"ЗатуханГарм3,дБ", u"HD3_dB"},
    {7, u"ЗатуханГрм23,дБ", u"HD23_dB"},
    {8, u"Осциллогр,В(мкс)", u"Osc_V_us"},
    {9, u"Спектр,дБм(кГц)", u"S_dBm_kHz"},
    {10, u"АЧХ,дБ(кГц)", u"AFC_dB_kHz"},
    {11, u"С/Ш,дБ(кГц)", u"IFC_dB_kHz"},
    {12, u"Рефлектометр,%(м)", u"Rnd_pc_m"},
    {13, u"Джиттер,ЕИ", u"PHJitter_tct"},
    {14, u"ДжЧастМакс,Гц", u"PHJ_max_Hz"},
    {15, u"ДжиттерПФ1,ЕИ", u"PHJ20Hz_tct"},
    {16, u"ДжиттерПФ2,ЕИ", u"PHJ18kHz_tct"},
    {17, u"ДжСелект,ЕИ", u"PHJ_Fl_tct"},
    {18, u"ДжОсцилл,ЕИ(мкс)", u"PHJ_tct_us"},
    {19, u"ДжСпектр,ЕИ(Гц)", u"PHJ_tct_lgHz"},
    {20, u"АмплитудаПИ,В", u"Pls_AmpPP_V"},
    {21, u"АмплитудаОИ,В", u"Pls_AmpNP_V"},
    {22, u"ЗатуханиеПИ,дБ", u"Pls_AttPP_dB"},
    {23, u"ЗатуханиеОИ,дБ", u"Pls_AttNP_dB"},
    {24, u"ДлительнПИ,нс", u"Pls_WdtPP_ns"},
    {25, u"ДлительнОИ,нс", u"Pls_WdtNP_ns"},
    {26, u"ФронтПИ,нс", u"Pls_RisPP_ns"},
    {27, u"ФронтОИ,нс", u"Pls_RisNP_ns"},
    {28, u"СпадПИ,нс", u"Pls_FalPP_ns"},
    {29, u"СпадОИ,нс", u"Pls_FalNP_ns"},
    {30, u"БалансЭнер,ед", u"Pls_BlncEnrg"},
    {31, u"БалансАмпл,ед", u"Pls_BlncAmpl"},
    {32, u"БалансДлит,ед", u"Pls_BlncWidt"},
    {33, u"ФормаИмпульса,В(нс)", u"Pls_V_ns"},
};

} // namespace

const tagResultCaption* ResultCaptionRows() {
    return kRows;
}

// Compares keys instead of indexing, so row order does not matter; with a duplicate key the first
// row wins. An unknown key such as 34 gives an empty string, not null.
const char16_t* GetResultCaption(int key) {
    for (const tagResultCaption& row : kRows)
        if (row.key == key)
            return row.caption;
    return u"";
}
