/*
 * Finds, reads and rewrites the small file that records which mask is chosen for one direction.
 * Loading and saving both ask for the folder first, so each follows the mode and registration kind
 * in force at that call. The file begins with the chosen name as 16-bit text; saving packs the
 * readable mask files behind it, and loading takes back just the leading name.
 */
#include "GaugeChoice.h"

#include "Address.h"
#include "CL.h"
#include "Globals.h"
#include "MainSource.h"

#include <platform/kernel.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kMaxMaskName = 40;

// Lowest byte first: 0xFFFF0000 goes out as 00 00 FF FF, a zero character and then 0xFFFF. That
// zero ends the chosen name for LoadAFPGaugeIniFile when masks follow it.
void AppendWord(std::vector<BYTE>& out, std::uint32_t w) {
    for (int i = 0; i < 4; ++i)
        out.push_back(BYTE(w >> (8 * i)));
}

void AppendText(std::vector<BYTE>& out, const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i) {
        out.push_back(BYTE(text[i] & 0xFF));
        out.push_back(BYTE(text[i] >> 8));
    }
}

} // namespace

CString AFPGaugeFolder(CGlobals& g, int up) {
    const bool live = (g.m_Mode & 1) != 0;
    const bool cable = live ? g.IsRegA_F() : g.m_pSource->IsSavedA_F();
    CString folder = CAddress::KORVANE_FOLDER();
    folder += cable ? u"\\_MASK\\Cable\\AFC\\" : u"\\_MASK\\VF\\AFC\\";
    folder += up ? u"Up" : u"Dn";
    return folder;
}

void LoadAFPGaugeIniFile(CGlobals& g, int up, CString& name) {
    const CString path = AFPGaugeFolder(g, up) + u"\\MASK.ini";
    const DWORD length = CL::FileExists(path);
    if (length == 0 || length == DWORD(-1))
        return;
    // The spare zero element ends a text that has no zero of its own. A 7-byte file gives 4
    // elements and a read of 6 bytes.
    std::vector<char16_t> text(length / 2 + 1, u'\0');
    if (!CL::ReadIniFileFullFN(path, text.data(), UINT(length / 2 * 2), false))
        return;
    name = CString(text.data());
}

bool SaveAFPGaugeIniFile(CGlobals& g, int up, const CString& name) {
    const CString folder = AFPGaugeFolder(g, up);
    std::vector<CString> masks;
    WIN32_FIND_DATA fd{};
    HANDLE find = ::FindFirstFile(folder + u"\\*.txt", &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            CString file(fd.cFileName);
            const int dot = file.ReverseFind(u'.');
            if (dot < 1)
                continue;
            // dot is the length without the extension; the 44 in the message is these 40
            // characters plus ".txt".
            if (dot > kMaxMaskName) {
                CString box;
                box.Format(u"Название файла \"%s\" слишком длинное (%d>%d) ", file.GetString(), file.GetLength(), 44);
                AfxMessageBox(box, MB_ICONHAND);
                continue;
            }
            masks.push_back(file.Left(dot));
        } while (::FindNextFile(find, &fd));
        ::FindClose(find);
    }
    std::sort(masks.begin(), masks.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
    std::vector<BYTE> out;
    AppendText(out, name);
    for (const CString& mask : masks) {
        CFile file;
        if (!file.Open(folder + u"\\" + mask + u".txt", CFile::modeRead | CFile::shareDenyNone))
            continue;
        // A mask not read in full is left out whole, because nothing of it is appended before this
        // succeeds.
        std::vector<BYTE> bytes(std::size_t(file.GetLength()));
        if (!bytes.empty() && file.Read(bytes.data(), UINT(bytes.size())) != bytes.size())
            continue;
        AppendWord(out, 0xFFFF0000u);
        AppendText(out, mask);
        AppendWord(out, 0xFEFE0000u);
        out.insert(out.end(), bytes.begin(), bytes.end());
        AppendWord(out, 0xFDFD0000u);
    }
    ::CreateDirectory(folder, nullptr);
    return CL::SaveIniFileFullFN(folder + u"\\MASK.ini", out.data(), UINT(out.size()));
}
