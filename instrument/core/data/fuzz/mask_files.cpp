// Fuzzes "MASK.ini" and the mask-line helpers: the input is read as a
// "MASK.ini" image for its chosen name, then as a mask file (8-bit text with
// any line ends) split into its lines and their two numbers.
#include "ShotFiles.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CString chosen = q5shots::ChosenMaskName(data, size);
    if (chosen.GetLength() > int(size / 2))
        __builtin_trap();
    std::string text(reinterpret_cast<const char*>(data), size);
    char lineEnd = 0;
    const int lines = q5shots::GetStringCount(text.c_str(), &lineEnd);
    if (lines < 1 || (lineEnd != '\r' && lineEnd != '\n'))
        __builtin_trap();
    char* line = text.data();
    int taken = 0;
    while (line && taken <= int(size)) {
        CString first, second;
        line = q5shots::GetTwoStrings(line, first, second, lineEnd);
        ++taken;
    }
    if (line)
        __builtin_trap(); // each call moves on: the walk ends
    return 0;
}
