// The scenes of the small controls: check windows, the keypad over a
// numeric entry control, and a coloured owner-drawn list (declared in Scenes.h).
#include "Scenes.h"

#include "DlgKeysEF.h"
#include "EditFloat.h"
#include "MultyCheck.h"
#include "PMListCtrl.h"

#include <array>

namespace q5demo {
namespace {

// Builds small controls straight on the parent window, fills them with computed sample data and
// keeps them as members of the scene. Each constructor does all the work, so a scene is complete
// when its factory returns, and Refresh stays the empty one of the base. Where one member points
// at another, the order of declaration or the destructor decides which goes first.
class CheckWindowScene : public Scene {
public:
    CheckWindowScene(CWnd* parent, CFont* font) {
        // Time slots 0..31: 0 and 16 carry framing and signalling, so they are off limits.
        for (int i = 0; i < 32; ++i)
            m_slots[std::size_t(i)] = BYTE(i % 3 == 1);
        // Slot 16 would otherwise start checked, since 16 % 3 is 1; slot 0 is already 0.
        m_slots[0] = m_slots[16] = 0;
        m_timeSlots = std::make_unique<CCheckMWnd>(m_slots.data(), POINT{320, 30}, 32, 8, 0x01 | 0x10);
        m_timeSlots->SetCheckSize(40, 28);
        m_timeSlots->SetExternFont(font);
        m_timeSlots->Create(u"", parent, 4600);
        BYTE disabled[32] = {};
        disabled[0] = disabled[16] = 1;
        m_timeSlots->DisableCheckS(disabled);
        m_timeSlots->ShowWindow(SW_SHOW);

        m_choice[2] = 1;
        m_exclusive = std::make_unique<CCheckMWnd>(m_choice.data(), POINT{320, 200}, 8, 4, 0x02 | 0x20);
        m_exclusive->SetCheckSize(60, 30);
        m_exclusive->SetExternFont(font);
        m_exclusive->Create(u"", parent, 4601);
        m_exclusive->ShowWindow(SW_SHOW);
    }

private:
    std::array<BYTE, 32> m_slots{};
    std::array<BYTE, 8> m_choice{};
    // Declared after the two arrays, so the controls are destroyed before the bytes they were
    // given.
    std::unique_ptr<CCheckMWnd> m_timeSlots, m_exclusive;
};

class KeypadScene : public Scene {
public:
    KeypadScene(CWnd* parent, CFont* font) : m_keys(parent) {
        m_label.Create(u"Частота, кГц", WS_CHILD | WS_VISIBLE, CRect(20, 24, 160, 44), parent);
        m_label.SetFont(font);
        // SetParam hands the control back through m_edit, which is null until then; if it stays
        // null, the keypad is not opened and only the label is certain to exist.
        CEditFloat::SetParam(parent, &m_edit, m_label, 4, 2, 4700, 0, font, true, true, 0, 2);
        if (m_edit) {
            m_edit->SetMinMaxP(0, 2048);
            m_edit->SetData(-102475); // -1024.75
            m_keys.m_pEdit = m_edit;
            m_keys.m_pFont = font;
            m_keys.m_strTitle = m_edit->m_strCaption;
            // Shown as the keypad button would show it (modal in the windows).
            if (m_keys.Create(CDlgKeysEF::IDD, parent))
                m_keys.ShowWindow(SW_SHOW);
        }
    }
    // The keypad window goes first because m_keys.m_pEdit points at the control deleted below.
    ~KeypadScene() override {
        if (m_keys.m_hWnd)
            m_keys.DestroyWindow();
        // The scene owns this raw pointer; deleting it while null does nothing.
        delete m_edit;
    }

private:
    CStatic m_label;
    CEditFloat* m_edit = nullptr;
    CDlgKeysEF m_keys;
};

class ColouredListScene : public Scene {
public:
    ColouredListScene(CWnd* parent, CFont* font) {
        const CString headers[8] = {u"№", u"Время", u"Канал", u"Ошибки", u"Сек", u"Кол-во", u"Уровень", u"Статус"};
        // The 10 x 10 rectangle is only a placeholder: the real size is set at the end, from the
        // row width and list height.
        m_list.CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 20, 20),
                        parent, 4800);
        m_list.SetExternFont(font);
        m_list.SetParam(CPMListCtrl::TYPE_ALL, 8, headers);
        const tagTwoCanalColors light{RGB(0, 128, 0), RGB(192, 0, 0), RGB(0, 0, 200), RGB(128, 0, 128)};
        m_list.SetCanalColors(&light);
        static const char16_t* const states[] = {u"норма", u"ошибка", u"авария", u"нет"};
        for (int row = 0; row < 22; ++row) {
            CString cells[8];
            cells[0].Format(u"%d", row + 1);
            // Hours step every three rows and minutes by 13 modulo 60, so row 0 reads 08:00 and
            // row 5 reads 09:05.
            cells[1].Format(u"%02d:%02d", 8 + row / 3, row * 13 % 60);
            cells[2] = row % 2 ? u"B" : u"A";
            cells[3].Format(u"%d", row * row % 97);
            cells[4].Format(u"%d", 60 - row);
            cells[5].Format(u"%d", row * 1234 % 10007);
            cells[6].Format(u"%.1f", -6.0 + row * 0.35);
            cells[7] = states[row % 4];
            BYTE colours[8];
            // Column 0 always gets 4. Elsewhere the test for 255 comes before the cycle of 0 to 3,
            // so row 0 gets 4, 1, 2, 3, 255, 1, 2, 3, and each further row shifts the pattern one
            // column to the left.
            for (int c = 0; c < 8; ++c)
                colours[c] = BYTE(c == 0 ? 4 : (row + c) % 5 == 4 ? 255 : (row + c) % 4);
            m_list.AppendRow(cells, colours);
        }
        m_list.WithCurSel(2);
        // Index 3 is the row numbered 4; it exists only once the loop has appended the rows.
        m_list.SetCurSel(3, 0);
        // Centres the row width on the 640 pixel screen: a width of 600 gives x = 20 and a window
        // 602 wide.
        m_list.SetWindowPos(nullptr, (640 - m_list.GetRowWidth()) / 2, 20, m_list.GetRowWidth() + 2,
                            m_list.GetListHeight() + 2, SWP_NOZORDER);
    }

private:
    CPMListCtrl m_list;
};

} // namespace

std::unique_ptr<Scene> MakeCheckWindowScene(CWnd* parent, CFont* font) {
    return std::make_unique<CheckWindowScene>(parent, font);
}

std::unique_ptr<Scene> MakeKeypadScene(CWnd* parent, CFont* font) {
    return std::make_unique<KeypadScene>(parent, font);
}

std::unique_ptr<Scene> MakeColouredListScene(CWnd* parent, CFont* font) {
    return std::make_unique<ColouredListScene>(parent, font);
}

} // namespace q5demo
