/*
 * Defines the text arrays that the E1 windows share, most of them filled here at start. The
 * position of a text carries its meaning, since readers index the arrays by mode, step, defect or
 * table number, so entries can't be reordered on their own. Many texts are padded with blanks to a
 * common width.
 */
#include "E1TextTables.h"

namespace e1text {

CString g_PulseModes[kPulseModes] = {u"Импульс", u"Импульс,Осц.", u"Осциллограмма"};
// Index i stands for step i - 8, so index 0 is -8 and index 16 is +8.
CString g_PulseSteps[kPulseSteps] = {u" -8 ", u" -7 ", u" -6 ", u" -5 ", u" -4 ", u" -3 ",
                                     u" -2 ", u" -1 ", u" 0 ",  u" +1 ", u" +2 ", u" +3 ",
                                     u" +4 ", u" +5 ", u" +6 ", u" +7 ", u" +8 "};
CString g_OscLabels[kOscLabels];

// Index i stands for 10 * i - 40, so index 4 is 0.
CString g_JtfLevels[kJtfLevels] = {u"-40", u"-30", u"-20", u"-10", u" 0 ", u"+10"};

CString g_NormDurations[kNormDurations] = {u"15мин", u" 1час", u"2часа", u"1день", u"7дней"};
CString g_PathKinds[kPathKinds] = {u"МПС ", u"ВЗПС", u"СМП "};

CString g_MtjDecades[kMtjDecades] = {u"0,1", u" 1", u"10", u"100"};

// Index 0 is zero itself; from index 1 on, index n stands for 10 to the power n - 1, so index 4 is
// 1E3.
CString g_DecadeLabels[kDecadeLabels] = {u" 0 ",  u" 1 ",  u"10 ",  u"100 ", u"1E3 ",
                                         u"1E4 ", u"1E5 ", u"1E6 ", u"1E7 ", u"1E8 ",
                                         u"1E9 ", u"1E10", u"1E11", u"1E12", u"1E13"};
// CInfoDlg pairs these by index with its defect bits and with the alarm choices of its set-up, so
// the order has to match there.
CString g_DefectLines[kDefectLines] = {u"LOS", u"AIS", u"LOF", u"LOM", u"CRC", u"RAI", u"MRAI", u"PL"};
CString g_ControlLines[kControlLines] = {u"кнл", u"тч", u"иск", u"деф", u"ош"};

CString g_TableDurations[kTableDurations] = {u"15мин", u" 1час", u"2часа", u"1день", u"7дней"};
CString g_TableNames[kTables] = {u"Параметры сигнала",
                                 u"Количество секунд с дефектами",
                                 u"Количество ошибок и секунд с ошибками",
                                 u"Показатели G.821 и M.2100 по BER",
                                 u"Показатели M.2100 по FAS и RAI",
                                 u"Показатели M.2100 по CRC4 и E-bit",
                                 u"Показатели G.826 по CRC4 и E-bit",
                                 u"Итоговый отчет по Приказу №92"};
CString g_Table0Headers[2] = {u"   Параметр   ", u"     Значение     "};
CString g_Table1Headers[2] = {u" Дефект ", u"  Секунды      %с  "};
CString g_Table2Headers[3] = {u" Ош ", u" Колич.ош   Кош    ", u" Секунды     %с  "};
CString g_Table3Headers[2] = {u"Парам", u"  Ближняя сторона  "};
CString g_Table7Headers[2] = {u"  Нормируемые параметры   ", u" Решение       "};

// The first index is the table number. Short lists are filled up with empty strings, so table 1
// has no names here and table 7 has just one.
CString g_RowNames[kTables][kRowNames] = {
    {u"Уровень,дБ", u"ОтклЧастоты,Гц", u"Джиттер,ЕИ", u"ДжиттерПФ1,ЕИ", u"ДжиттерПФ2,ЕИ", u"Задержка,ЕИ",
     u"Задержка,мкс", u""},
    {},
    {u"Битов", u"Кода", u"FAS", u"MFAS", u"CRC4", u"E-bit", u"Цикл+", u"Цикл-"},
    {u"AS", u"US", u"ES", u"SES", u"BBE"},
    {u"AS", u"US", u"ES", u"SES", u"BBE"},
    {u"AS", u"US", u"ES", u"SES", u"BBE"},
    {u"AS", u"US", u"ES", u"SES", u"BBE"},
    {u"Параметры сигнала"},
};

} // namespace e1text
