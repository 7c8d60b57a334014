/*
 * Reads a help part into one zero-terminated buffer and cuts it in place, so the tag and text
 * pointers point straight into that buffer and hold only until the next Clear. LoadPart fetches
 * the file and hands it to ParseText, which writes zeros over the marks and resolves links against
 * the names given by SetPartNames. With no names set, LoadPart fails and links stay at -1. Names
 * and file times outlive Clear, which both methods call first.
 */
#include "PartDocument.h"

#include "HelpUtil.h"

#include <platform/cfile.h>
#include <platform/codepage.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>

#include <algorithm>
#include <cstring>

char EntryKind(const char* pszTag) {
    return pszTag ? q5::ToUpperAnsi(pszTag[0]) : 0;
}

CString CleanPartName(std::string_view name) {
    std::u16string w = q5::FromCp1251(name);
    // Tabs turn into blanks before the trim, which cuts blanks only, so tabs at the ends go too.
    for (auto& c : w)
        if (c == u'\t')
            c = u' ';
    CString s(w.c_str());
    s.Trim(u' ');
    return s;
}

int FindPartName(const CStringArray& parts, const CString& name) {
    if (name.IsEmpty())
        return -1;
    for (INT_PTR i = 0; i < parts.GetSize(); ++i)
        if (parts[i].CompareNoCase(name) == 0)
            return int(i);
    return -1;
}

void PartTooLargeMessage(ULONGLONG nSize, const CString& strContext) {
    CString msg;
    msg.Format(u"Слишком большой файл (%llu>%d) ", static_cast<unsigned long long>(nSize), MAX_PART_BYTES);
    AfxMessageBox(msg + strContext, MB_OK | MB_ICONEXCLAMATION);
}

void CPartDocument::SetPartNames(const CStringArray* pParts) {
    m_pParts = pParts;
}

void CPartDocument::Clear() {
    m_pPartText.clear();
    m_bHasText = false;
    m_bEnded = false;
    m_nEntries = 0;
    for (int i = 0; i < MAX_PART_ENTRIES; ++i) {
        m_apszTag[i] = nullptr;
        m_apszText[i] = nullptr;
        m_anLink[i] = -1;
    }
}

bool CPartDocument::LoadPart(const CString& strFolder, int i) {
    Clear();
    if (!m_pParts || i < 0 || i >= m_pParts->GetSize())
        return false;
    const CString path = strFolder + u"Text\\" + (*m_pParts)[i] + u".txt";
    if (FileSize(path) == 0 || GetFileLength(path) == INVALID_FILE_SIZE)
        return false;
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &error)) {
        ExceptionMessage(error, path);
        return false;
    }
    CFileStatus status;
    const bool timed = file.GetStatus(status);
    const auto mtime = static_cast<uint32_t>(status.m_mtime.GetTime());
    const ULONGLONG size = file.GetLength();
    // The callback runs before the new time is stored. A part's time starts at 0, so its first
    // reading normally counts as a change as well.
    if (timed && size_t(i) < m_pPartTime.size() && m_pPartTime[size_t(i)] != mtime) {
        if (m_onPartChanged)
            m_onPartChanged(i);
        m_pPartTime[size_t(i)] = mtime;
    }
    // A file on the card may be of any length: no more than a part holds is read.
    std::string text(size_t(std::min<ULONGLONG>(size, MAX_PART_BYTES)), '\0');
    size_t got = 0;
    while (got < text.size()) {
        const UINT n = file.Read(text.data() + got, UINT(text.size() - got));
        if (n == 0)
            break;
        got += n;
    }
    file.Close();
    text.resize(got);
    ParseText(std::move(text));
    // Tested after ParseText, which sets m_bEnded: a long file whose end entry lies within the
    // bytes read loses nothing and brings no message.
    if (size > ULONGLONG(MAX_PART_BYTES) && !m_bEnded)
        PartTooLargeMessage(size, path);
    return true;
}

void CPartDocument::ParseText(std::string text) {
    Clear();
    m_pPartText.assign(text.begin(), text.end());
    m_pPartText.push_back('\0');
    m_bHasText = true;
    // A zero byte ends the reading as the end entry does.
    m_bEnded = std::memchr(m_pPartText.data(), 0, m_pPartText.size() - 1) != nullptr;
    char* p = m_pPartText.data();
    int n = 0;
    int k = 0;
    while (n < MAX_PART_ENTRIES) {
        // The zero written over the '<' also ends the text of the entry before; whatever precedes
        // the first tag belongs to no entry.
        char* open = std::strstr(p, "<\\");
        if (!open)
            break;
        *open = '\0';
        char* tag = open + 2;
        if (*tag == 'E') {
            m_bEnded = true;
            break;
        }
        m_apszTag[n] = tag;
        m_anLink[n] = -1;
        char* close = std::strstr(tag, "/>");
        // An unclosed tag is not counted, and the cutting stops there.
        if (!close) {
            m_apszTag[n] = nullptr;
            break;
        }
        *close = '\0';
        const char kind = EntryKind(tag);
        if (kind == 'P' || kind == 'L') {
            std::string_view name;
            if (kind == 'P' && tag[1]) {
                name = tag + 2;
                name = name.substr(0, name.find(';'));
            } else if (kind == 'L' && tag[1]) {
                // In an L tag the link is the second field: " pic;Intro;12" gives "Intro". Without
                // a semicolon the whole field is the name.
                std::string_view field = tag + 2;
                const size_t semi = field.find(';');
                if (semi == std::string_view::npos) {
                    name = field;
                } else {
                    name = field.substr(semi + 1);
                    name = name.substr(0, name.find(';'));
                }
            }
            if (m_pParts) {
                const int target = FindPartName(*m_pParts, CleanPartName(name));
                if (target >= 0)
                    m_anLink[k] = target;
            }
            // Slots count P and L entries, resolved or not: in the order P, I, L the last one's
            // link is in slot 1, not 2.
            ++k;
        }
        m_apszText[n] = close + 2;
        p = close + 2;
        ++n;
    }
    m_nEntries = n;
}
