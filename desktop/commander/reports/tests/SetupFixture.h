// Set-up records for the report tests, served by a set-up source that holds
// one record per port (the record in force at any second), the one before
// it, the manual-insertion states and the common set-up.
#pragma once

#include "CanalsSource.h"

#include <cstring>

class FixtureSetups : public CCanalsSource {
public:
    struct Port {
        tagCanalData now{}, before{};
        int second = 0;
    };
    Port port[2];
    tagHandState hand{}, handBefore{};
    int handSecond = 0;
    tagTwoCanalData common{}, commonBefore{};
    int commonSecond = 0;
    bool hasCommon = true;
    int lastAskedSecond = 1 << 30;

    void GetCanalDataSaved(int p, tagCanalData* out, tagCanalData* cmp, int& second) override {
        const Port& r = port[p ? 1 : 0];
        lastAskedSecond = second;
        if (out)
            *out = r.now;
        if (cmp)
            *cmp = r.before;
        second = r.second;
    }
    void GetHandStateSaved(tagHandState* state, tagHandState* cmp, int& second) override {
        if (state)
            *state = hand;
        if (cmp)
            *cmp = handBefore;
        second = handSecond;
    }
    void GetTwoCanalDataSaved(BYTE, tagTwoCanalData** out, tagTwoCanalData** cmp, int& second) override {
        if (out)
            *out = hasCommon ? &common : nullptr;
        if (cmp)
            *cmp = hasCommon ? &commonBefore : nullptr;
        second = commonSecond;
    }
};

// A port switched on in a mode and frame structure, HDB3, matched, short line.
inline tagCanalData CanalRecord(std::uint16_t mode, std::uint16_t structure) {
    tagCanalData cd{};
    cd.usON = 1;
    cd.usMode = mode;
    cd.usCycleStr = structure;
    return cd;
}
