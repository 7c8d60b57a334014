// Template 132 of the session import dialog. The tree (999) and the kind
// check boxes (from 1000) are made at run time.
#include "RemoteDir.h"

// Describes the import dialog's fixed controls and registers them under CRemoteDir::IDD. The left
// column holds source list, note and session texts, the right one the measurement modes, and the
// copy buttons run along the bottom. The gap between source list and note is left for the tree,
// which CRemoteDir::LayOut sizes from these controls.
void RegisterRemoteDirResources() {
    q5::ui::DialogTemplate t;
    t.id = CRemoteDir::IDD;
    t.caption = u"Ввод измерений Zentor Q-5";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.fontFace = u"MS Shell Dlg";
    t.fontSize = 8;
    t.cx = 318;
    t.cy = 296;
    const DWORD shown = WS_VISIBLE, tab = WS_TABSTOP;
    using C = CRemoteDir;
    auto& i = t.items;
    i.push_back({u"STATIC", UINT(-1), u"Архив ПК:", 4, 5, 42, 9, shown | SS_LEFT, 0});
    i.push_back({u"STATIC", C::IDC_ARCHIVE, u"C:", 46, 5, 268, 9, shown | SS_LEFT, 0});
    i.push_back({u"STATIC", UINT(-1), u"Источник :", 4, 17, 42, 9, shown | SS_LEFT, 0});
    i.push_back({u"STATIC", C::IDC_SOURCE_KIND, u"Zentor Q-5", 46, 17, 160, 9, shown | SS_LEFT, 0});
    i.push_back({u"COMBOBOX", C::IDC_SOURCES, u"", 4, 28, 202, 80, shown | CBS_DROPDOWNLIST | WS_VSCROLL | tab, 0});
    // The kind boxes take their left edge, starting height and row height from this label, so
    // moving or resizing it shifts the whole column.
    i.push_back({u"STATIC", C::IDC_MODES_LABEL, u"Режимы измерений:", 212, 30, 102, 9, shown | SS_LEFT, 0});
    // The vertical positions of this box and the button below are provisional: LayOut moves both
    // under the last kind box and keeps their left edge and size.
    i.push_back({u"BUTTON", C::IDC_ALL_KINDS, u"Все режимы", 212, 200, 102, 12, shown | BS_AUTOCHECKBOX | tab, 0});
    i.push_back({u"BUTTON", C::IDC_APPLY, u"Показать", 212, 216, 60, 14, shown | BS_PUSHBUTTON | tab, 0});
    i.push_back({u"EDIT", C::IDC_NOTE, u"", 4, 176, 202, 30,
                 shown | WS_BORDER | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL, 0});
    i.push_back({u"STATIC", C::IDC_NAME, u"", 4, 209, 202, 9, shown | SS_CENTER, 0});
    i.push_back({u"STATIC", C::IDC_STATS, u"", 4, 219, 202, 18, shown | SS_CENTER, 0});
    i.push_back({u"STATIC", C::IDC_DESCRIPTION, u"", 4, 238, 202, 26, shown | SS_LEFT, 0});
    i.push_back({u"STATIC", C::IDC_PROGRESS, u"    ", 4, 264, 310, 9, shown | SS_LEFT, 0});
    // The copy buttons start disabled; OnSelect enables those that suit the selected entry. Their
    // ids must stay consecutive, as OnCommand subtracts the first to get the copy mode.
    i.push_back({u"BUTTON", C::IDC_COPY_FULL, u"Копировать полностью ", 4, 275, 100, 18,
                 shown | WS_DISABLED | BS_PUSHBUTTON | BS_MULTILINE | tab, 0});
    i.push_back({u"BUTTON", C::IDC_COPY_1M, u"Копировать со сжатием до 1м", 109, 275, 100, 18,
                 shown | WS_DISABLED | BS_PUSHBUTTON | BS_MULTILINE | tab, 0});
    i.push_back({u"BUTTON", C::IDC_COPY_15M, u"Копировать со сжатием до 15м", 214, 275, 100, 18,
                 shown | WS_DISABLED | BS_PUSHBUTTON | BS_MULTILINE | tab, 0});
    q5::ui::RegisterDialogTemplate(t);
}
