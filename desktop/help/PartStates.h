// Per-part entry states and fold member lists: made at a part's first
// layout, kept while the program runs, so folds stay as the user left them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct EntryState {
    uint8_t cKind = 0;  // upper-case kind of +, -, I, L, P entries
    uint8_t nFlags = 0; // bit 0 fold head, bit 1 fold member
    uint8_t nShown = 0; // head: 0 folded, 1 unfolded; member: 0 hidden, 5 shown
    uint8_t nSpare = 0;
};
static_assert(sizeof(EntryState) == 4);

constexpr uint8_t FOLD_HEAD = 1;
constexpr uint8_t FOLD_MEMBER = 2;
constexpr uint8_t MEMBER_SHOWN = 5;

struct CPartState {
    std::vector<EntryState> aStates;
    std::vector<std::vector<int>> aFolds; // member list of each fold head
    bool bMade = false;
};

class CPartStates {
public:
    void SetPartCount(int nParts);
    int PartCount() const { return int(m_aParts.size()); }
    // The states of a part with nEntries entries, made (all folds closed)
    // when missing or when the part's entry count changed.
    CPartState& Ensure(int part, int nEntries);
    CPartState* Find(int part);
    void ResetPartState(int part);
    void UnfoldAll(int part);
    // Opens or closes the fold headed by entry e.
    void ToggleFold(int part, int e);
    bool IsHiddenMember(int part, int e) const;

private:
    std::vector<CPartState> m_aParts;
};
