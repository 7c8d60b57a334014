/*
 * Builds the installer's resources in code and registers them under the ids by which the dialogs
 * load them. Two dialog templates describe the controls, while the icon and the banner are drawn
 * pixel by pixel. The templates leave their picture controls empty; the dialogs fill them on
 * opening from the registered pictures. RegisterInstallResources must therefore run before a
 * CInstallDlg is constructed, as its constructor already loads the icon.
 */
#include "InstallResources.h"

#include <platform/gdi.h>
#include <platform/ui.h>

#include <memory>

namespace {

constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

void RegisterMainTemplate() {
    q5::ui::DialogTemplate t;
    // Must equal CInstallDlg::IDD, and the control ids below must match that class's message map
    // and DoDataExchange.
    t.id = 102;
    t.caption = u"Установка Zentor Q-5";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_CENTER;
    t.fontFace = u"MS Shell Dlg";
    t.fontSize = 8;
    t.cx = 279;
    t.cy = 226;
    auto& i = t.items;
    // Id 2 is IDCANCEL, so CDialog closes the window without a handler of the installer's own.
    i.push_back({u"BUTTON", 2, u"Выход", 115, 198, 50, 16, kButton, 0});
    i.push_back({u"BUTTON", 1000, u"Установить Q-5 Commander", 16, 101, 138, 14, kButton, 0});
    i.push_back(
        {u"COMBOBOX", 1002, u"", 57, 80, 28, 90, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0});
    // Starts at 92, just right of the combo box, which ends at 57 + 28 = 85. The folder shown here
    // thus reads on from the drive label and choice.
    i.push_back({u"STATIC", 1003, u"?", 92, 80, 130, 12, WS_VISIBLE | SS_LEFT, 0});
    i.push_back({u"STATIC", 0xFFFF, u"Куда :", 24, 80, 22, 8, WS_VISIBLE | SS_LEFT, 0});
    i.push_back({u"STATIC", 1004, u".", 7, 117, 265, 8, WS_VISIBLE | SS_CENTER, 0});
    // The control has no id of its own; the dialog finds it by its SS_BITMAP style, so changing
    // that style would lose the banner.
    i.push_back({u"STATIC", 0xFFFF, u"", 36, 0, 214, 26, WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE, 0});
    i.push_back({u"STATIC", 0xFFFF,
                 u"На Ваш компьютер будет установлена программа, обеспечивающая сохранение, визуализацию и "
                 u"печать результатов измерений анализатора Zentor Q-5.",
                 7, 46, 265, 26, WS_VISIBLE | SS_CENTER, 0});
    i.push_back(
        {u"STATIC", 1006,
         u"Вы можете обновить встроенное ПО.\n(Microsoft ActiveSync должен быть установлен на компьютере)", 3,
         146, 272, 19, WS_VISIBLE | SS_CENTER, 0});
    i.push_back({u"BUTTON", 1009, u"Обновить встроенное ПО", 80, 167, 120, 14, kButton, 0});
    i.push_back({u"STATIC", 1010, u".", 7, 184, 265, 8, WS_VISIBLE | SS_CENTER, 0});
    i.push_back({u"BUTTON", 1001, u"Удалить Q-5 Commander", 167, 101, 98, 14, kButton, 0});
    q5::ui::RegisterDialogTemplate(t);
}

void RegisterAboutTemplate() {
    q5::ui::DialogTemplate t;
    t.id = IDD_INSTALL_ABOUT;
    t.caption = u"О программе утановки Q-5 Commander";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.fontFace = u"MS Shell Dlg";
    t.fontSize = 8;
    t.cx = 235;
    t.cy = 55;
    // Found by its SS_ICON style in the same way as the main window's banner.
    t.items.push_back({u"STATIC", 0xFFFF, u"", 11, 17, 20, 20, WS_VISIBLE | SS_ICON, 0});
    t.items.push_back(
        {u"STATIC", 0xFFFF, u"Version 1.1", 40, 10, 119, 8, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0});
    t.items.push_back({u"STATIC", 0xFFFF, u"© Korvane", 40, 25, 119, 8, WS_VISIBLE | SS_LEFT, 0});
    t.items.push_back(
        {u"BUTTON", IDOK, u"OK", 178, 7, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0});
    q5::ui::RegisterDialogTemplate(t);
}

// A box with an arrow into it, on a grey ground.
void RegisterIcon() {
    q5::Raster picture(32, 32, 0xC0C0C0);
    // The box covers columns 4 to 27 and rows 16 to 28, with a dark edge one pixel wide around a
    // blue fill.
    for (int y = 16; y < 29; ++y)
        for (int x = 4; x < 28; ++x)
            picture.Set(x, y, y == 16 || y == 28 || x == 4 || x == 27 ? 0x202020 : 0x3060B0);
    // Drawn after the box so that the shaft, rows 3 to 19, overlaps its upper edge and seems to
    // enter it.
    for (int y = 3; y < 20; ++y)
        for (int x = 14; x < 18; ++x)
            picture.Set(x, y, 0x20A020);
    // The arrowhead loses one pixel on either side with each row: 12 wide (columns 10 to 21) at
    // row 18, down to 2 wide (columns 15 and 16) at row 23.
    for (int d = 0; d < 6; ++d)
        for (int x = 10 + d; x < 22 - d; ++x)
            picture.Set(x, 18 + d, 0x20A020);
    q5::RegisterIconResource(IDI_INSTALL, picture);
}

// The banner over the window: a band from dark to light blue with the
// instrument's name.
void RegisterBanner() {
    // 214 x 26 dialog units of the window's font.
    auto banner = std::make_shared<q5::Raster>(374, 44);
    for (int x = 0; x < banner->Width(); ++x) {
        // Dividing by the width less one makes t run from exactly 0 to 255. The colour goes from
        // 0x103070 at the left to 0x4F85C5 at the right, so no channel overflows into its
        // neighbour.
        const int t = x * 255 / (banner->Width() - 1);
        // Raster pixels are 0xRRGGBB.
        const std::uint32_t colour =
            std::uint32_t((0x10 + t / 4) << 16 | (0x30 + t / 3) << 8 | (0x70 + t / 3));
        for (int y = 0; y < banner->Height(); ++y)
            banner->Set(x, y, colour);
    }
    // The DC draws into the banner's own pixels, so the text lands on top of the gradient.
    HDC dc = q5::CreateRasterDC(banner);
    // A negative height asks for a character height of 30 pixels rather than a cell height, which
    // fits the 44-pixel band.
    HFONT font =
        ::CreateFont(-30, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    // The previous font is kept to be selected back, since a font should not be deleted while a DC
    // still holds it.
    HGDIOBJ old = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(255, 255, 255));
    ::SetBkColor(dc, RGB(0, 0, 0));
    RECT r{0, 0, banner->Width(), banner->Height()};
    ::DrawText(dc, u"Zentor Q-5", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    ::DeleteDC(dc);
    // Registered last, once the text has been drawn and the DC released, so that the picture is
    // complete.
    q5::RegisterBitmapResource(IDB_INSTALL_BANNER, *banner);
}

} // namespace

void RegisterInstallResources() {
    RegisterMainTemplate();
    RegisterAboutTemplate();
    // The ampersand marks the letter after it as the menu entry's access key.
    q5::RegisterString(IDS_INSTALL_ABOUT, u"&О программе установки...");
    RegisterIcon();
    RegisterBanner();
}
