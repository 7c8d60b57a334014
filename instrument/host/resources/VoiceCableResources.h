// The host's templates of the voice-channel and cable windows: the voice
// channel's frequency response and spectrum windows, the cable frequency
// response and the mask editor.
#pragma once

#include <platform/ui.h>

namespace q5host {

constexpr unsigned kMaskEditorTemplate = 373;  // "Редактирование масок АЧХ"
// Header 1375, date and time 1179, records 1543; the spectrum also its mode 1429.
constexpr unsigned kVoiceAfpTemplate = 370;
constexpr unsigned kVoiceSpectrTemplate = 371;
// The cable frequency response: date and time 1179, records 1543.
constexpr unsigned kCableAfpTemplate = 372;

// The mask editor's ids, lower side first: labels, combos, new and delete
// mask, new and delete row, copy buttons (">>" and "<<").
struct MaskEditorIds {
    unsigned templateId, label[2], combo[2], newMask[2], delMask[2], newPoint[2], delPoint[2], copy[2];
};
constexpr MaskEditorIds kMaskEditorIds{kMaskEditorTemplate, {1708, 1707}, {1705, 1706}, {1609, 1610},
                                       {1611, 1612}, {1613, 1614}, {1615, 1616}, {1696, 1697}};
constexpr MaskEditorIds kDesktopMaskEditorIds{365, {1727, 1723}, {1726, 1722}, {1621, 1622},
                                              {1152, 1153}, {1623, 1624}, {1154, 1155}, {1784, 1785}};

q5::ui::DialogTemplate MaskEditorTemplate(const MaskEditorIds& ids);
// A voice-channel window (the spectrum one with its mode list) under any id,
// caption and record-list id.
q5::ui::DialogTemplate VoiceWindowTemplate(unsigned id, const char16_t* caption, unsigned records, bool spectrum);
q5::ui::DialogTemplate CableAfpTemplate(unsigned id, unsigned records);
void RegisterVoiceCableResources();

} // namespace q5host
