// The host's templates of the voice-channel and cable windows: the voice
// channel's frequency response and spectrum windows, the cable frequency
// response and the mask editor.
#pragma once

namespace q5host {

constexpr unsigned kMaskEditorTemplate = 373;  // "Редактирование масок АЧХ"
// Header 1375, date and time 1179, records 1543; the spectrum also its mode 1429.
constexpr unsigned kVoiceAfpTemplate = 370;
constexpr unsigned kVoiceSpectrTemplate = 371;
// The cable frequency response: date and time 1179, records 1543.
constexpr unsigned kCableAfpTemplate = 372;

void RegisterVoiceCableResources();

} // namespace q5host
