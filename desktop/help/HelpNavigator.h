// The help window's part index, history and topic requests.
#pragma once

#include <platform/base.h>

#include <functional>
#include <vector>

constexpr int HELP_HISTORY = 256;
constexpr int HELP_MAX_PARTS = 256;
constexpr int HELP_TOPIC_BYTES = 64;
constexpr int HELP_EXIT_EMPTY_INDEX = 777;

// What a topic request asks for.
struct CTopicRequest {
    enum Kind { REFRESH, PART } kind = PART;
    CString strTopic; // the name as received, blanks cut
};

// Tool bar buttons 1002, 1003, 1004, 1006, 1007 and 1008.
struct CToolbarState {
    bool bBack = false;
    bool bPrev = false;
    bool bNext = false;
    bool bFoldAllHidden = true;
    bool bUnfoldAllHidden = true;
    bool bEditorHidden = true;
    bool bAllDisabled = false; // no index: nothing to do
    bool operator==(const CToolbarState&) const = default;
};

class CHelpNavigator {
public:
    // Reads one key of the index: (key, without regard to case) -> value.
    using KeyReader = std::function<CString(const char* key, bool bNoCase)>;
    enum IndexResult { INDEX_OK, INDEX_MISSING, INDEX_EMPTY };

    // Reads the part names, the contents and help parts and the start topic.
    IndexResult ReadIndex(const KeyReader& read, const CString& strCommandLine);

    // Topic data of WM_COPYDATA: at most 62 bytes are taken, an odd count
    // rounded down; longer data are refused whole (false).
    static bool ParseTopic(const void* pData, size_t nBytes, CTopicRequest& request);
    // The part a topic names, or -1 (only blanks are cut).
    int FindTopicPart(CString topic) const;

    void PushHistory();
    // Goes back; false when there is nothing to go back to.
    bool Back();
    CToolbarState ToolbarState(int nFolds, bool bEditor) const;
    bool HasParts() const { return m_nParts > 0; }

    CStringArray m_strParts;
    int m_nParts = 0;
    int m_nContentsPart = -1;
    int m_nCurPart = 0;
    int m_nHelpPart = -1;
    int m_anHistory[HELP_HISTORY] = {};
    int m_nHistory = 0;
    std::vector<CPoint> m_aScroll;
};
