/*
 * Finds a text in the entries of a part and works out where the hit can be shown. FindHitEntry
 * gives the entry, and OpenFoldOfHit then opens the fold that hides it, if there is one.
 */
#include "HelpSearch.h"

#include <platform/tchar.h>

int FindHitEntry(const CPartDocument& doc, const CPageLayout& page, int nFirst, std::u16string_view find) {
    if (find.empty())
        return -1;
    for (int i = nFirst < 0 ? 0 : nFirst; i < doc.m_nEntries; ++i) {
        const char kind = doc.Kind(i);
        if ((kind != 'L' && kind != 'P') || !doc.m_apszText[i] || !doc.m_apszText[i][0])
            continue;
        const std::u16string& wide = page.m_apszWide[i];
        if (wide.size() < find.size())
            continue;
        // In 5 characters a text of 3 is tried at c = 0, 1 and 2.
        for (size_t c = 0; c + find.size() <= wide.size(); ++c)
            if (_tcsnicmp(wide.data() + c, find.data(), find.size()) == 0)
                return i;
    }
    return -1;
}

int OpenFoldOfHit(CPartStates& states, int nPart, int i, bool& bOpened) {
    bOpened = false;
    CPartState* s = states.Find(nPart);
    if (!s || !states.IsHiddenMember(nPart, i))
        return i;
    // The nearest head above is taken as the head of the entry's fold. If that one is open
    // already, i itself stays the target.
    for (int h = i - 1; h >= 0; --h) {
        if (!(s->aStates[size_t(h)].nFlags & FOLD_HEAD))
            continue;
        if (s->aStates[size_t(h)].nShown == 0) {
            states.ToggleFold(nPart, h);
            bOpened = true;
            return h;
        }
        return i;
    }
    return i;
}
