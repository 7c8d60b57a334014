// JPEG encoding for fixtures and generated help pictures (tests, benchmarks,
// corpora). Input is the program's own well-formed pixels.
#pragma once

#include <string>
#include <vector>

// Encodes top-down rows of nComponents bytes per pixel (1 grey, 3 RGB, 4 CMYK).
std::vector<unsigned char> EncodeJpeg(const unsigned char* pPixels, int nWidth, int nHeight, int nComponents,
                                      int nQuality = 90, bool bProgressive = false);
// A chequer of flat 16-pixel squares, dark blue (40, 80, 160) where the
// squares' row and column add up even, light (200, 220, 240) elsewhere: flat
// blocks decode to the same pixels on every machine.
std::vector<unsigned char> EncodeChequerJpeg(int nWidth, int nHeight);
bool WriteBytesFile(const std::string& linuxPath, const std::vector<unsigned char>& bytes);
