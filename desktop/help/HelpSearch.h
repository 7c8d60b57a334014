// Finding a text in the part shown.
#pragma once

#include "PageLayout.h"
#include "PartDocument.h"
#include "PartStates.h"

#include <string_view>

constexpr int FIND_MAX_CHARS = 40;

// The first L or P entry from nFirst on whose shown text holds the text
// without regard to case, or -1.
int FindHitEntry(const CPartDocument& doc, const CPageLayout& page, int nFirst, std::u16string_view find);

// Where a hit in entry i is shown: i itself, or the head of the fold that
// hides it, which is opened (bOpened). Returns the target entry.
int OpenFoldOfHit(CPartStates& states, int nPart, int i, bool& bOpened);
