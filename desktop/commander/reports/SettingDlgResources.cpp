// Template 355 of the analyser settings report dialog.
#include "SettingDlg.h"

// Builds the dialog's template in memory and registers it under CSettingDlg::IDD, which must
// happen before the dialog is created. The indents mirror the dependencies that OnChannel and
// OnGeneral enforce: boxes at x 22 belong to the channel or general boxes at x 12 above them.
// OnInitDialog replaces the caption and the run button's text to suit the printer or the files.
void RegisterSettingDlgResources() {
    q5::ui::DialogTemplate t;
    t.id = CSettingDlg::IDD;
    t.caption = u"Печать настройки анализатора";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.fontFace = u"Microsoft Sans Serif";
    t.fontSize = 9;
    t.cx = 132;
    t.cy = 168;
    const DWORD shown = WS_VISIBLE, tab = WS_TABSTOP, check = shown | BS_AUTOCHECKBOX | tab;
    auto& i = t.items;
    i.push_back({u"BUTTON", UINT(-1), u"Представление", 4, 4, 125, 26, shown | BS_GROUPBOX, 0});
    // WS_GROUP opens the radio group; the colour button without it belongs to the same group, so
    // checking one clears the other. The next WS_GROUP, on channel A, ends the group.
    i.push_back({u"BUTTON", CSettingDlg::IDC_MONO, u"Черно-белое", 9, 14, 62, 10,
                 shown | BS_AUTORADIOBUTTON | WS_GROUP | tab, 0});
    i.push_back({u"BUTTON", CSettingDlg::IDC_COLOUR, u"Цветное", 75, 14, 50, 10, shown | BS_AUTORADIOBUTTON, 0});
    i.push_back({u"STATIC", UINT(-1), u"Состав выводимых данных:", 8, 36, 118, 10, shown | SS_LEFT, 0});
    i.push_back({u"BUTTON", CSettingDlg::IDC_CHANNEL_A, u"Канал A", 12, 50, 50, 10, check | WS_GROUP, 0});
    i.push_back({u"BUTTON", CSettingDlg::IDC_CHANNEL_B, u"Канал B", 72, 50, 50, 10, check, 0});
    i.push_back({u"BUTTON", CSettingDlg::IDC_PATTERN, u"ПСП", 22, 64, 100, 10, check, 0});
    i.push_back({u"BUTTON", CSettingDlg::IDC_SBITS, u"S-биты FAS/NFAS", 22, 77, 100, 10, check, 0});
    i.push_back({u"BUTTON", CSettingDlg::IDC_CAS, u"Биты CAS", 22, 90, 100, 10, check, 0});
    i.push_back({u"BUTTON", CSettingDlg::IDC_GENERAL, u"Общие", 12, 106, 100, 10, check, 0});
    i.push_back({u"BUTTON", CSettingDlg::IDC_VOICE, u"ТЧ", 22, 119, 100, 10, check, 0});
    i.push_back({u"BUTTON", CSettingDlg::IDC_IMPAIRMENTS, u"Искажения", 22, 132, 100, 10, check, 0});
    // Being the default button, it would react to Enter if PreTranslateMessage did not swallow
    // that key.
    i.push_back({u"BUTTON", CSettingDlg::IDC_RUN, u"Печать", 8, 149, 50, 14,
                 shown | BS_DEFPUSHBUTTON | WS_GROUP | tab, 0});
    i.push_back({u"BUTTON", IDCANCEL, u"Выход", 74, 149, 50, 14, shown | BS_PUSHBUTTON | tab, 0});
    q5::ui::RegisterDialogTemplate(t);
}
