/*
 * Turns a part's entries into text items, picture positions and a total height, going down the
 * page once with a running y. The kind letter of each entry decides the step: '+' and '-' open and
 * close a fold, 'A' lines wait for the next picture, 'I' is a picture, 'L' a picture with text,
 * 'P' a text. Fold states live in CPartStates and survive a new layout, while slots and rectangles
 * are made afresh.
 */
#include "PageLayout.h"

#include "HelpText.h"

#include <algorithm>
#include <cstring>

void CPageLayout::Clear() {
    for (int n = 0; n < MAX_PART_ENTRIES; ++n) {
        m_apText[n].reset();
        m_apszWide[n].clear();
    }
    m_nTexts = 0;
    m_nFolds = 0;
    m_nOpenFold = -1;
    m_nHeight = 0;
}

int CPageLayout::SlotOfEntry(int e) const {
    for (int n = 0; n < m_nTexts; ++n)
        if (m_apText[n] && m_apText[n]->nEntry == e)
            return n;
    return -1;
}

// Puts an entry met inside an open fold into that fold, hidden at first. Only entries without
// flags are taken, so laying the part out again neither adds a member twice nor hides one that was
// unfolded.
void CPageLayout::Membership(CPartState& state, int i) {
    EntryState& s = state.aStates[size_t(i)];
    if (s.nFlags == 0 && m_nOpenFold >= 0) {
        s.nFlags |= FOLD_MEMBER;
        s.nShown = 0;
        state.aFolds[size_t(m_nOpenFold)].push_back(i);
    }
}

void CPageLayout::LayoutPart(const Context& ctx) {
    CPartDocument& doc = *ctx.pDoc;
    CPictureStore& pictures = *ctx.pPictures;
    Clear();
    pictures.Clear();
    m_nScrollWidth = 100;
    if (doc.m_nEntries == 0 || ctx.nPart < 0 || ctx.nPart >= ctx.pStates->PartCount())
        return;
    CPartState& state = ctx.pStates->Ensure(ctx.nPart, doc.m_nEntries);
    pictures.m_nLabelHeight = ctx.pMetrics->LabelMeasure().Height();
    int y = 2;
    for (int i = 0; i < doc.m_nEntries; ++i) {
        const char* tag = doc.m_apszTag[i];
        const char* text = doc.m_apszText[i] ? doc.m_apszText[i] : "";
        // The second tag character is the style: "P0" gives '0'. An empty tag is not read past its
        // end.
        const char style = tag[0] ? tag[1] : 0;
        EntryState& s = state.aStates[size_t(i)];
        switch (doc.Kind(i)) {
        case '+':
            if (m_nOpenFold < 0) {
                // A fold needs an entry before it as its head, so a '+' ahead of the first text
                // stops the layout with a message.
                if (m_nTexts == 0 || i == 0) {
                    AfxMessageBox(CString(u" '+' вставлен преждевременно в ") + ctx.strPartName, MB_OK);
                    m_nHeight = y;
                    return;
                }
                ++m_nFolds;
                EntryState& prev = state.aStates[size_t(i - 1)];
                if (prev.cKind == 'P') {
                    m_nOpenFold = i - 1;
                    // Flags are set only the first time; later layouts keep the head's open or
                    // closed state.
                    if (prev.nFlags == 0) {
                        prev.nFlags = FOLD_HEAD;
                        prev.nShown = 0;
                    }
                    // The head's window may be missing (a hidden member of an
                    // earlier fold, or a style without text).
                    CTextItem* head = m_apText[m_nTexts - 1].get();
                    if (head && head->nEntry == i - 1) {
                        head->bBox = prev.nFlags & FOLD_HEAD;
                        head->bUnfolded = prev.nShown != 0;
                    }
                }
            }
            s.cKind = '+';
            break;
        case '-':
            m_nOpenFold = -1;
            s.cKind = '-';
            break;
        case 'A':
            pictures.AddLine(tag + 1, text);
            break;
        case 'I': {
            s.cKind = 'I';
            Membership(state, i);
            int x = 0;
            // The y passed in moves down past the picture and x is set for the label width. Lines
            // gathered from 'A' entries are dropped on failure, or they would attach to the next
            // picture.
            if (pictures.AddPictureEntry(i, style ? tag + 2 : "", ctx.pStates->IsHiddenMember(ctx.nPart, i), y, x)) {
                const int n = pictures.m_nPictures - 1;
                m_nScrollWidth = std::max(m_nScrollWidth, pictures.m_aPicPos[n].x + 4 +
                                                              GetLinesWidth(x, ctx.pMetrics->LabelMeasure(),
                                                                            pictures.m_aPicLines[n]));
            } else {
                pictures.DropPendingLines();
            }
            break;
        }
        case 'L': {
            s.cKind = 'L';
            Membership(state, i);
            // The picture advances a copy, so y still marks its top and the text can start beside
            // it.
            int yp = y;
            int x = 0;
            int offset;
            if (pictures.AddPictureEntry(i, style ? tag + 2 : "", ctx.pStates->IsHiddenMember(ctx.nPart, i), yp, x)) {
                const int n = pictures.m_nPictures - 1;
                offset = pictures.m_aPicPos[n].x + 4 +
                         GetLinesWidth(x, ctx.pMetrics->LabelMeasure(), pictures.m_aPicLines[n]);
            } else {
                offset = x;
                pictures.DropPendingLines();
            }
            m_nScrollWidth = std::max(m_nScrollWidth, offset);
            // Text needs 180 pixels beside the picture. In a client width of 600 an offset of 450
            // exceeds 420, so the text goes below the picture at the left edge; an offset of 400
            // keeps it alongside.
            if (ctx.nClientWidth - 180 < offset) {
                y = yp;
                offset = 0;
            }
            AddTextEntry(ctx, state, i, style, text, y, offset);
            // The next entry starts below the taller of the text and the picture.
            y = std::max(y, yp);
            break;
        }
        case 'P':
            s.cKind = 'P';
            Membership(state, i);
            AddTextEntry(ctx, state, i, style, text, y, 0);
            break;
        default:
            break;
        }
    }
    m_nHeight = y;
}

void CPageLayout::AddTextEntry(const Context& ctx, CPartState& state, int i, char cStyle, const char* pszText,
                               int& y, int x) {
    CTextMeasure* measure = ctx.pMetrics->StyleMeasure(cStyle);
    if (!measure || m_nTexts >= MAX_PART_ENTRIES)
        return;
    std::u16string& wide = m_apszWide[i];
    wide = ConvertHelpText(pszText, cStyle == '9');
    ReplaceCrLf(wide);
    TrimTrailingBlanks(wide);
    const EntryState& s = state.aStates[size_t(i)];
    const int n = m_nTexts;
    // A hidden member uses up a slot without an item. Links are looked up by slot number, so
    // skipping it would shift the links of the texts after it. Its converted text is already
    // stored in m_apszWide.
    if ((s.nFlags & FOLD_MEMBER) && s.nShown == 0) {
        ++m_nTexts;
        return;
    }
    auto item = std::make_unique<CTextItem>();
    item->nEntry = i;
    item->cStyle = cStyle;
    int width = ctx.nClientWidth - x - ctx.nScrollBarWidth - 8;
    const size_t bytes = std::strlen(pszText);
    // Texts under 5 bytes get 8 pixels per byte instead of the full width: 3 bytes make 24 pixels.
    if (bytes < 5)
        width = 8 * int(bytes);
    item->nWidth = width;
    item->nLink = ctx.pDoc->LinkOfSlot(n);
    item->crText = item->nLink >= 0 ? HELP_LINK_COLOR : RGB(0, 0, 0);
    BreakText(*measure, wide, width, item->lines);
    item->rect = CRect(x + 2, y, x + 2 + width, y + item->lines.nLines * item->lines.nLineHeight);
    item->bBox = s.nFlags & FOLD_HEAD;
    item->bUnfolded = s.nShown != 0;
    y += item->lines.nLines * item->lines.nLineHeight;
    m_apText[n] = std::move(item);
    ++m_nTexts;
}
