// The 40-byte general settings record: registration kind, the last tab page
// of the tabbed settings dialogs, plot colours and backgrounds, density.
// The desktop program stores the same image as "GenReg.ini".
#pragma once

#include <platform/wintypes.h>

#include <cstddef>

#pragma pack(push, 1)
struct GeneralReg {
    BYTE bRegKind;        // 0 setting ... 11 imitation
    BYTE bTabGenSetup;    // last page of the general settings dialog
    BYTE bColorA_Dark;    // colour indexes 0..8
    BYTE bColorA_Light;
    BYTE bColorB_Dark;
    BYTE bColorB_Light;
    BYTE bBkDark;         // background indexes 0..4
    BYTE bBkLight;
    BYTE bDensity;        // plot line width - 1
    BYTE bTabPrSetup;     // last page of the analysis settings dialog
    BYTE bTabTblSetup;    // last page of the table settings dialog ...
    BYTE bTabTblSetupScr; // ... and of the same with the screen page
    BYTE bReserved12;
    BYTE bReserved13;
    BYTE bDarkGraphs;     // 1: graphs on the dark background
    BYTE bDarkTables;     // 1: tables on the dark background
    DWORD crBkDark;       // custom colours, 0x00BBGGRR
    DWORD crBkLight;
    DWORD crA_Dark;
    DWORD crB_Dark;
    DWORD crA_Light;
    DWORD crB_Light;
};
#pragma pack(pop)
static_assert(sizeof(GeneralReg) == 40);
static_assert(offsetof(GeneralReg, bDensity) == 8);
static_assert(offsetof(GeneralReg, bReserved12) == 12);
static_assert(offsetof(GeneralReg, bDarkGraphs) == 14);
static_assert(offsetof(GeneralReg, bDarkTables) == 15);
static_assert(offsetof(GeneralReg, crBkDark) == 16);
static_assert(offsetof(GeneralReg, crBkLight) == 20);
static_assert(offsetof(GeneralReg, crA_Dark) == 24);
static_assert(offsetof(GeneralReg, crB_Dark) == 28);
static_assert(offsetof(GeneralReg, crA_Light) == 32);
static_assert(offsetof(GeneralReg, crB_Light) == 36);
