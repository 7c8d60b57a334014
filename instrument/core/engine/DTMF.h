// DTMF marker lengths: the tone and pause lengths of the start and end
// markers of a P.862 recording, read from the instrument's key/value file.
// The generator and detector of the markers come with the P.862 engine.
#pragma once

// Reads "DTMF_PULSE_MS" and "DTMF_PAUSE_MS" (30..150 ms, default 60) from
// the instrument's "default.txt"; without the file the lengths stay. An
// out-of-range value is corrected to the nearest limit with a message box.
// Returns tone + pause in ms, or -1 when a value had to be corrected.
int SetDTMFLengthMS();

// The lengths in force, in ms and in samples at 8000 per second.
int DTMFToneMs();
int DTMFPauseMs();
// Samples of one symbol (tone and pause) and of a 15-key marker sequence.
int DTMFSymbolSamples();
int DTMFSequenceSamples();
