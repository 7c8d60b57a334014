// The one table of the DSP result keys: the caption the windows show, the
// identifier, and the key. The window library labels the jitter and pulse
// results from it, and the DSP library builds its result name table from it.
// A small static library of its own, so that the DSP library, which stands
// below the core, reaches the same rows.
#pragma once

#include <cstdint>

struct tagResultCaption {
    std::int16_t key;
    const char16_t* caption;
    const char16_t* identifier;
};

constexpr int RESULT_CAPTION_COUNT = 34;

// The 34 rows, in key order.
const tagResultCaption* ResultCaptionRows();

// The caption of a key; an empty text for a key that is not in the table.
const char16_t* GetResultCaption(int key);

// The DSP library's own caption of the wide-band phase jitter (key 13); the
// windows show "Джиттер,ЕИ" from the table instead.
constexpr const char16_t* DSP_PHASE_JITTER_CAPTION = u"ДжиттерФазы,ЕИ";
