// The live set-up of both E1 ports and the answers to "which set-up was in
// force at a given second". The history lookups are virtual: the base has
// none, the data source answers from the session's set-up history.
#pragma once

#include "CanalData.h"

#include <platform/base.h>

class CCanalsSource {
public:
    CCanalsSource() = default;
    CCanalsSource(const CCanalsSource& other);
    CCanalsSource& operator=(const CCanalsSource& other);
    virtual ~CCanalsSource() = default;

    // History lookups; here they leave every output untouched.
    virtual void GetHandStateSaved(tagHandState* state, tagHandState* cmp, int& second);
    virtual void GetCanalDataSaved(int port, tagCanalData* out, tagCanalData* cmp, int& second);
    virtual void GetTwoCanalDataSaved(BYTE part, tagTwoCanalData** out, tagTwoCanalData** cmp, int& second);
    virtual tagTwoCanalData* GetTwoCanalDataByReg();

    // The port's set-up (live: adjusted by the channel usage byte).
    void GetCanalData(int port, bool live, tagCanalData* out, tagCanalData* cmp, int& second);
    // The common set-up; part 16 the voice-frequency part, 32 the impairment part.
    void GetTwoCanalData(BYTE part, bool live, tagTwoCanalData** out, tagTwoCanalData** cmp, int& second);
    // Bit 0: transmit pattern mask present; bit 1: receive pattern mask present.
    BYTE GetMP(int port, UINT& trMask, UINT& rcMask, int second, bool live);
    // Frame structure and the Si/Sa words (bit 15 = changed); -1 when none.
    short GetSiSa(int port, USHORT* words, int second, bool live);
    // ABCD bytes of a CAS-framed port with the changed mask.
    bool GetABCD_34(int port, UINT& throughMask, int& through, BYTE* abcd, UINT& changed, int second, bool live);
    // Points at the two voice-frequency transmit words (A, B); bits = changed.
    BYTE GetTwoTS_TR(UINT** masks, int second, bool live);
    // Printable set-up lines of a port in force at the second (appended; the
    // second becomes that of the set-up shown); answers the port's on field.
    // The instrument has none and answers 0.
    int GetCanalTextsPrint(int port, int width, CStringArray* lines, int& second);

    // Set-up lines (appended) with the mask of the lines that changed
    // against the set-up before (CanalTexts.cpp). The port's lines: hand
    // state may be null, width in characters; returns the on field.
    int GetCanalTexts(tagHandState* hand, int port, int width, CStringArray& lines, UINT* mask, int& second,
                      bool live);
    // Voice-frequency transmit side; returns the ports that transmit (A 1, B 2).
    BYTE GetTwoCanalTextsTR(bool* unused, CStringArray& lines, UINT* mask, int& second, bool live);
    void GetTwoCanalTextsRC(CStringArray& lines, UINT* mask, int second, bool live);
    // Impairment generator; a mask of 0xFFFFFFFF on entry leaves out the
    // phase-jitter lines. 1 when the slip lines were added.
    int GetTwoCanalTextsDistortion(CStringArray& lines, UINT& mask, int& second, bool live);

    // Live set-up, public data in this order.
    tagCanalData m_CanalData[2] = {};
    tagTwoCanalData m_TwoCanalData = {};
    BYTE m_bCanals = 0; // channel usage: 0 A, 1 B, 2 A=B, 3 A,B
};
