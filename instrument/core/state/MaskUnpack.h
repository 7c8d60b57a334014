// The commander's unpacker of a combined "MASK.ini" fetched from an
// instrument (CGlobals::UnpackAFPGaugeIniFile), telling what it left out.
#pragma once

#include <platform/base.h>

class CWnd;

// Every mask the file carries becomes "<name>.txt" in the file's own folder,
// made whole beside an old file of that name before replacing it (a link
// there is replaced, never written through). A mask whose name is not a
// plain mask name there, or longer than a mask file may be (MaskLimits.h),
// is left out; a broken entry stops the unpacking (the masks before it stay
// written). Each mask left out, and the broken rest, is added to refused
// (when given) as "<name>: <why>". False when the file cannot be read or is
// longer than MaskLimits.h allows, or anything was refused. Each mask costs
// the same however many came before. The progress window (when given) shows
// the mask being written and the share of the masks done, at each new
// percent. A stop (CopyStopAsked) is answered between masks: the masks
// written stay, the rest is told as not unpacked.
bool UnpackMaskIni(const CString& path, CStringArray* refused, CWnd* progress = nullptr);
