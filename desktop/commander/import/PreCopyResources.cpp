// Template 369 of the import settings dialog.
#include "PreCopy.h"

// Describes the import settings dialog as a list of control items and registers the finished
// template under CPreCopy::IDD. Two framed groups, one for the data source and one for the date
// choice, are followed by OK and Cancel. Item order matters: it sets the tab order and, through
// WS_GROUP, decides which radio buttons belong together.
void RegisterPreCopyResources() {
    q5::ui::DialogTemplate t;
    t.id = CPreCopy::IDD;
    t.caption = u"Параметы ввода";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.fontFace = u"MS Shell Dlg";
    t.fontSize = 8;
    t.cx = 201;
    t.cy = 178;
    const DWORD shown = WS_VISIBLE, tab = WS_TABSTOP;
    auto& i = t.items;
    i.push_back({u"BUTTON", UINT(-1), u"Источник", 7, 4, 187, 66, shown | BS_GROUPBOX, 0});
    i.push_back({u"BUTTON", CPreCopy::IDC_USB, u"Zentor  Q-5 через USB", 14, 16, 170, 10,
                 shown | BS_AUTORADIOBUTTON | WS_GROUP | tab, 0});
    i.push_back({u"BUTTON", CPreCopy::IDC_FLASH, u"USB Flash", 14, 29, 170, 10, shown | BS_AUTORADIOBUTTON, 0});
    // The FTP button and the two address controls after it lack WS_VISIBLE, so they stay hidden
    // unless code shows them.
    i.push_back({u"BUTTON", CPreCopy::IDC_FTP, u"Zentor  Q-5 через FTP", 14, 42, 90, 10, BS_AUTORADIOBUTTON, 0});
    i.push_back({u"COMBOBOX", CPreCopy::IDC_ADDRESSES, u"", 106, 41, 82, 80,
                 CBS_DROPDOWNLIST | WS_VSCROLL | WS_GROUP | tab, 0});
    i.push_back({WC_IPADDRESS, CPreCopy::IDC_ADDRESS, u"", 106, 54, 82, 12, tab, 0});
    i.push_back({u"BUTTON", UINT(-1), u"Выбор по дате", 7, 74, 187, 76, shown | BS_GROUPBOX, 0});
    // BS_RADIOBUTTON, unlike the automatic source buttons above, does not move the check mark on a
    // click; the dialog's code has to set it.
    i.push_back({u"BUTTON", CPreCopy::IDC_ANY_DATE, u"Без ограничений по дате", 14, 86, 170, 10,
                 shown | BS_RADIOBUTTON | WS_GROUP | tab, 0});
    i.push_back({u"BUTTON", CPreCopy::IDC_MONTH, u"Год и месяц", 14, 99, 170, 10, shown | BS_RADIOBUTTON, 0});
    i.push_back({u"BUTTON", CPreCopy::IDC_DAY, u"Год,месяц и день", 14, 112, 170, 10, shown | BS_RADIOBUTTON, 0});
    i.push_back({DATETIMEPICK_CLASS, CPreCopy::IDC_DATE, u"", 14, 128, 100, 14, shown | WS_GROUP | tab, 0});
    i.push_back({u"BUTTON", IDOK, u"OK", 40, 157, 50, 14, shown | BS_DEFPUSHBUTTON | WS_GROUP | tab, 0});
    i.push_back({u"BUTTON", IDCANCEL, u"Cancel", 110, 157, 50, 14, shown | BS_PUSHBUTTON | tab, 0});
    q5::ui::RegisterDialogTemplate(t);
}
