// The general set-up dialog, its second noted and ended at once: what a
// window asks of its analyser settings. Shared by the instrument's and the
// desktop's tests of the windows.
#pragma once

#include "TblSetup.h"

#include <vector>

class NotedSetup : public CTblSetup {
public:
    explicit NotedSetup(std::vector<int>& seconds) : CTblSetup(nullptr), m_Seconds(seconds) {}
    INT_PTR DoModal() override {
        m_Seconds.push_back(m_nSecond);
        m_nResult = 2;
        return IDCANCEL;
    }

private:
    std::vector<int>& m_Seconds;
};
