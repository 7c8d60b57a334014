// Control ids of the desktop voice-channel window (template 111).
#pragma once

#include <platform/wintypes.h>

namespace smd {

constexpr UINT kRecords = 1535;
constexpr UINT kDateTime = 1179;
constexpr UINT kSignalLabel = 1550, kSignal = 1291;
constexpr UINT kLevelLabel = 1552, kLevel = 1311;
constexpr UINT kFreqLabel[2] = {1440, 1444};
constexpr UINT kFreqEntry[2] = {3990, 3989};
constexpr UINT kRole[2] = {1245, 1248};
constexpr UINT kReceive[2] = {1091, 1095};
constexpr UINT kCasButton[2] = {1265, 1266};
constexpr UINT kCasText[2] = {1260, 1261};
constexpr UINT kSpectrum = 1376, kResponse = 1377;
constexpr UINT kDiagrams = 1772, kEstimates = 1780, kStart = 1773;
constexpr UINT kSample = 1765, kDtmf = 1766, kPeak = 1767;
constexpr UINT kSampleLabel = 1768, kDtmfLabel = 1769, kPeakLabel = 1770;
constexpr UINT kMasks = 1793;
// Created at opening: the result texts (the P.862 ones share the first ids).
constexpr UINT kFirstResult = 4010;
constexpr UINT kFirstP862 = 4010;
// The time-slot grids: transmitting 631 + port, receiving 633 + port.
constexpr UINT kTrGrid = 631, kRcGrid = 633;
constexpr UINT kPainter = 1640;

// Commands of the window menu and the report commands.
constexpr UINT kHelp = 1002;
constexpr UINT kSetup = 32783;
constexpr UINT kApply = 32784;
constexpr UINT kPrintResults = 1610, kFileResults = 32785, kPrintSetup = 1615, kFileSetup = 1616;
constexpr UINT kOrientation = 32801;

} // namespace smd
