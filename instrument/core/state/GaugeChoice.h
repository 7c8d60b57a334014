// The chosen tolerance mask of the voice-channel and cable frequency
// responses: "MASK.ini" in the mask folder of each direction holds the
// chosen name and a copy of every mask file of the folder.
#pragma once

#include <platform/base.h>

class CGlobals;

// The mask folder: up non-zero the upper, otherwise the lower mask. The cable
// folders serve a stored A_F session and the live kind 9, the voice-channel
// folders everything else.
CString AFPGaugeFolder(CGlobals& g, int up);
// The chosen name: the text of "MASK.ini" up to its first zero character;
// name is left as it was when the file is missing or empty.
void LoadAFPGaugeIniFile(CGlobals& g, int up, CString& name);
// Rewrites "MASK.ini" with the chosen name and the folder's mask files.
bool SaveAFPGaugeIniFile(CGlobals& g, int up, const CString& name);
