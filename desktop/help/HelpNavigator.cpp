/*
 * Keeps the list of help parts, the current part and the way back to earlier ones. ReadIndex fills
 * the list and has to run first; PushHistory and Back then move through m_anHistory, where
 * m_nHistory is the index of the current entry. ToolbarState derives the buttons from the same
 * fields.
 */
#include "HelpNavigator.h"

#include "PartDocument.h"

#include <platform/tchar.h>

#include <cstring>

CHelpNavigator::IndexResult CHelpNavigator::ReadIndex(const KeyReader& read, const CString& strCommandLine) {
    m_strParts.RemoveAll();
    m_nParts = 0;
    m_nContentsPart = -1;
    m_nHelpPart = -1;
    m_nCurPart = 0;
    m_nHistory = 0;
    m_anHistory[0] = 0;
    m_aScroll.clear();
    if (!read)
        return INDEX_MISSING;
    for (int i = 0; i < HELP_MAX_PARTS; ++i) {
        char key[8];
        // Two hex digits, Part00 to PartFF. Missing keys leave no gap: with only Part00 and
        // Part02, the latter becomes part 1.
        std::snprintf(key, sizeof key, "Part%.2X", i);
        const CString name = read(key, false);
        if (!name.IsEmpty())
            m_strParts.Add(name);
    }
    m_nParts = int(m_strParts.GetSize());
    if (m_nParts == 0)
        return INDEX_EMPTY;
    m_aScroll.assign(size_t(m_nParts), CPoint(0, 0));
    const CString contents = read("TableOfContents", true);
    if (!contents.IsEmpty())
        m_nContentsPart = FindPartName(m_strParts, contents);
    const CString help = read("Help", true);
    // The help part counts only when it is the last one; ToolbarState relies on this.
    if (!help.IsEmpty() && help.CompareNoCase(m_strParts[m_nParts - 1]) == 0)
        m_nHelpPart = m_nParts - 1;
    const int start = FindTopicPart(strCommandLine);
    if (start >= 0)
        m_nCurPart = start;
    m_anHistory[0] = m_nCurPart;
    return INDEX_OK;
}

bool CHelpNavigator::ParseTopic(const void* pData, size_t nBytes, CTopicRequest& request) {
    if (nBytes > size_t(HELP_TOPIC_BYTES - 2) || (nBytes && !pData))
        return false;
    // The length check above keeps the last unit zero, so the text is terminated. Of 5 bytes 4 are
    // copied, giving two characters.
    char16_t buffer[HELP_TOPIC_BYTES / 2] = {};
    if (nBytes >= 2)
        std::memcpy(buffer, pData, nBytes & ~size_t(1));
    CString text(buffer);
    if (text.CompareNoCase(u"HELP_REFRESH") == 0) {
        request.kind = CTopicRequest::REFRESH;
        request.strTopic = text;
        return true;
    }
    request.kind = CTopicRequest::PART;
    text.Trim(u' ');
    request.strTopic = text;
    return true;
}

int CHelpNavigator::FindTopicPart(CString topic) const {
    topic.Trim(u' ');
    return FindPartName(m_strParts, topic);
}

void CHelpNavigator::PushHistory() {
    if (m_nHistory + 1 < HELP_HISTORY) {
        m_anHistory[++m_nHistory] = m_nCurPart;
        return;
    }
    // The history is full: the oldest entry drops out and m_nHistory stays at 255.
    std::memmove(m_anHistory, m_anHistory + 1, sizeof(int) * (HELP_HISTORY - 1));
    m_anHistory[HELP_HISTORY - 1] = m_nCurPart;
}

bool CHelpNavigator::Back() {
    if (m_nHistory == 0)
        return false;
    // Contents and help parts are passed over, except at entry 0: with a history of 3, contents,
    // 5, going back from 5 leads to 3.
    do {
        --m_nHistory;
        m_nCurPart = m_anHistory[m_nHistory];
    } while (m_nHistory > 0 && (m_nCurPart == m_nContentsPart || m_nCurPart == m_nHelpPart));
    return true;
}

CToolbarState CHelpNavigator::ToolbarState(int nFolds, bool bEditor) const {
    CToolbarState s;
    if (m_nParts == 0) {
        s.bAllDisabled = true;
        s.bEditorHidden = !bEditor;
        return s;
    }
    s.bBack = m_nHistory > 0;
    s.bPrev = m_nCurPart != 0 && m_nCurPart != m_nHelpPart;
    // With 5 parts and the help part last, Next ends at part 3.
    s.bNext = m_nCurPart < m_nParts - 1 - (m_nHelpPart >= 0 ? 1 : 0);
    s.bEditorHidden = !bEditor;
    s.bFoldAllHidden = nFolds == 0 && !bEditor;
    s.bUnfoldAllHidden = nFolds == 0;
    return s;
}
