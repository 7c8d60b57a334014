// The rules of the window base that depend on the state alone: which hand
// and reset buttons the command bar shows, which windows the popup menu
// offers, the rotation codes and the centring shift; on the desktop, which
// items of the window menu are enabled and where a session's reports lie.
#pragma once

#include "CanalData.h"

#include <platform/base.h>
#include <platform/messages.h>

#include <vector>

// A Return the window swallows (so that it never ends the window), unless
// the control it is meant for takes every key: a dropped list closes on it.
bool SwallowedReturn(const MSG& msg);

// What HideSendButtons reads of the live state.
struct SendButtonsInput {
    bool activeA = false, activeB = false;  // port on and not receive only
    bool defectA = false, defectB = false;  // defect kind set
    WORD errorModeA = 0, errorModeB = 0;    // 0 off, 1 automatic, 2 manual
    bool linkOpen = false;
    bool regStat = false;
    bool recording = false;
    int recordingSecond = 0;
    bool regImitDelay = false;
    bool pauseHeld = false;
};

struct SendButtonsState {
    bool defectShown = false;
    bool errorShown = false;
    bool resetHidden = true;
    bool handEnabled = true;  // defect and error buttons enabled
    bool operator==(const SendButtonsState&) const = default;
};

SendButtonsState ComputeSendButtons(const SendButtonsInput& in);

// The "only if changed" key shared by all windows: true when the key
// {toolbar window, hand state, results} differs from the previous call's.
// The key is stored in any case.
bool SendButtonsKeyChanged(HWND toolbar, tagHandState hand, const SendButtonsState& state);

// The gates and session kinds the standard popup menu reads.
struct PopupGates {
    bool process = false, table = false, viewCycle = false, impuls = false, jitter = false;
    bool sendErrors = false, distortion = false, sinMicDyn = false, testABCD = false, testSISA = false;
    bool cableExcE = false;  // a cable session other than A_E
    bool reflectometer = false;
    bool cable = false;
};

struct PopupItem {
    UINT id;
    CString text;
};

// The standard items in their order, leaving out own command.
std::vector<PopupItem> StandardPopupItems(const PopupGates& gates, UINT ownCommand);

// The display orientation a rotation asks for: on computer module version
// 305, 0 from portrait and 1 from landscape; otherwise 2 and 4.
DWORD RotationCode(int screenWidth, int screenHeight, int zavovidVersion);

// The sideways shift that centres the span [left, right] in width.
int CenterShift(int width, int left, int right);

// The window size toggle: the size for step k (0 or 1).
CSize WindowSizeStep(int k, int toolbarHeight);

#ifdef Q5_DESKTOP
// What the desktop window menu's greying reads of the loaded session.
struct DesktopMenuInput {
    bool e1OrJitter = false;  // an E1 session (tables or analysis possible) or a jitter one
    bool cable = false;       // a cable session, kinds 6 to 10
    bool cableNED = false;    // a cable noise, attenuation or distortion session, kinds 6 to 8
    bool impuls = false;
    bool sinMicDyn = false;
    bool jitter = false;
    bool reportFiles = false; // the reports folder holds files
    bool identity = false;    // an instrument identity is loaded
};

struct MenuItemState {
    UINT id;
    bool enabled;
};

// Every item the greying touches, with its state; items a menu does not
// hold are left alone by the menu calls.
std::vector<MenuItemState> DesktopMenuStates(const DesktopMenuInput& in);

// The reports folder named by the state record (400 bytes): its card text at
// offset 92 (used when 1 to 63 characters long, else none) with every
// "Q5Archive\" replaced by "Q5Archive\Reports\". Empty when there is none.
CString DesktopReportsFolder(const BYTE* stateRecord, std::size_t size);
#endif
