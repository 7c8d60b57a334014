/*
 * Builds the two dialog layouts in code and registers them under the IDD of their dialog classes,
 * so this has to run before either dialog is created. The control ids also come from those
 * classes, which ties each layout to its message handling. The bitmaps and icons are then loaded
 * from one folder, chosen once for all of them.
 */
#include "TobrixResources.h"

#include "DelLogDlg.h"
#include "LOGDlg.h"

#include <platform/commctrl.h>
#include <platform/datetime.h>
#include <platform/dialog.h>
#include <platform/gdiobj.h>
#include <platform/icon.h>

#include <filesystem>
#include <system_error>

#ifndef TOBRIX_PICTURES_DIR
#define TOBRIX_PICTURES_DIR ""
#endif

namespace tobrix {

namespace {

constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

void RegisterMainTemplate() {
    using D = CLOGDlg;
    q5::ui::DialogTemplate t;
    t.id = D::IDD;
    t.caption = u"Tobrix";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME;
    t.cx = 316;
    t.cy = 220;
    // A combo box's height includes its dropped list, so 90 and 120 don't cover the table while
    // closed. IDC_TABLE lacks WS_VISIBLE, so the static itself stays hidden.
    t.items = {
        {u"BUTTON", D::IDC_UP, u"UP", 2, 2, 14, 14, WS_VISIBLE | BS_OWNERDRAW, 0},
        {u"msctls_trackbar32", D::IDC_TRACK, u"", 2, 18, 14, 170, WS_VISIBLE | TBS_VERT, 0},
        {u"BUTTON", D::IDC_DOWN, u"DN", 2, 190, 14, 14, WS_VISIBLE | BS_OWNERDRAW, 0},
        {u"COMBOBOX", D::IDC_CATEGORY, u"", 20, 2, 66, 90, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
        {u"COMBOBOX", D::IDC_SOURCE, u"", 89, 2, 78, 120, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
        {u"BUTTON", D::IDC_INCLUDE, u"Вкл.", 170, 2, 24, 13, kButton, 0},
        {u"BUTTON", D::IDC_EXCLUDE, u"Искл.", 196, 2, 26, 13, kButton, 0},
        {u"BUTTON", D::IDC_FOLLOW, u"Upd.", 226, 2, 28, 13, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
        {u"BUTTON", D::IDC_DELETE, u"DEl.", 256, 2, 24, 13, kButton, 0},
        {u"BUTTON", D::IDC_CLEAR, u"Clear", 283, 2, 28, 13, kButton, 0},
        {u"STATIC", D::IDC_LABEL, u"Все", 20, 17, 200, 9, WS_VISIBLE, 0},
        {u"BUTTON", D::IDC_HIDDEN, u"Доплн .", 226, 16, 30, 11, kButton, 0},
        {u"STATIC", D::IDC_TABLE, u"", 20, 28, 290, 186, 0, 0},
    };
    q5::ui::RegisterDialogTemplate(t);
}

void RegisterDeleteTemplate() {
    using D = CDelLogDlg;
    q5::ui::DialogTemplate t;
    t.id = D::IDD;
    t.caption = u"Delete";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = 200;
    t.cy = 96;
    // The texts share 0xFFFF, the customary id for statics that no code addresses. OK, not the
    // deletion, is the default button, which Enter presses from a picker.
    t.items = {
        {u"STATIC", 0xFFFF, u"Безвозвратное удаление данных  log- файлов ", 6, 6, 188, 10, WS_VISIBLE, 0},
        {u"STATIC", 0xFFFF, u"Начиная с даты ", 6, 22, 80, 10, WS_VISIBLE, 0},
        {DATETIMEPICK_CLASS, D::IDC_FROM, u"", 100, 20, 94, 13, WS_VISIBLE | WS_TABSTOP, 0},
        {u"STATIC", 0xFFFF, u"до даты ( исключая)", 6, 40, 90, 10, WS_VISIBLE, 0},
        {DATETIMEPICK_CLASS, D::IDC_TO, u"", 100, 38, 94, 13, WS_VISIBLE | WS_TABSTOP, 0},
        {u"BUTTON", D::IDC_DELETE, u"Удалить безвозвратно", 6, 60, 110, 14, kButton, 0},
        {u"BUTTON", IDOK, u"OK", 144, 78, 50, 14, kButton | BS_DEFPUSHBUTTON, 0},
    };
    q5::ui::RegisterDialogTemplate(t);
}

// A given folder is taken unchecked: if it is wrong, loading fails instead of falling back to
// another folder.
std::filesystem::path PicturesFolder(const std::string& given) {
    if (!given.empty())
        return given;
    std::error_code error;
    const auto beside = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "tobrix-pictures";
    // The link's error must be tested first, because exists() reuses the variable. One bitmap
    // stands for the whole set, so a folder holding only some pictures is still chosen.
    if (!error && std::filesystem::exists(beside / "131_up.bmp", error))
        return beside;
    return TOBRIX_PICTURES_DIR;
}

} // namespace

bool RegisterResources(const std::string& pictures) {
    RegisterMainTemplate();
    RegisterDeleteTemplate();
    const std::filesystem::path folder = PicturesFolder(pictures);
    bool ok = true;
    const struct {
        UINT id;
        const char* file;
    } bitmaps[] = {{130, "130_up_pressed.bmp"}, {131, "131_up.bmp"}, {132, "132_down_pressed.bmp"}, {133, "133_down.bmp"}};
    // The call stands left of "&& ok" so that one failure doesn't short-circuit the remaining
    // registrations: if 130 fails, 131 to 133 and both icons are still tried, and the result stays
    // false.
    for (const auto& b : bitmaps)
        ok = q5::RegisterBitmapResourceFile(b.id, (folder / b.file).string()) && ok;
    ok = q5::RegisterIconResourceFile(146, (folder / "146_minimised.bmp").string(), RGB(255, 0, 255)) && ok;
    ok = q5::RegisterIconResourceFile(147, (folder / "147_tobrix.bmp").string(), RGB(255, 0, 255)) && ok;
    return ok;
}

} // namespace tobrix
