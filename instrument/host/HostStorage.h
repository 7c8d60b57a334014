// The folders a recording needs: the layer's roots and the storage card,
// checked before anything starts, and texts for the terminal.
#pragma once

#include <platform/codepage.h>
#include <platform/ui.h>

#include <string>

namespace q5host {

// Text of the platform for the terminal (UTF-8, whatever code page it was kept in).
inline std::string Utf8(const CString& text) { return q5::ToUtf8(std::u16string(text.GetString())); }

// The layer's text of an error code, without its line end.
CString ErrorText(DWORD code);

// Why a folder of the layer's roots cannot be used (empty: it can).
std::string FolderProblem(const std::string& what, const std::string& path);

// The runtime folder and the registry must be usable before anything starts.
std::string RootsProblem();

// What is wrong with the storage card, in its own words: a root that is no
// folder, a missing card, a folder that Q5_CARDS does not name as a card, a
// read-only card, or one with less free space than kbNeeded (empty: none of
// these).
std::string StorageProblem(const char16_t* card, int kbNeeded);

} // namespace q5host
