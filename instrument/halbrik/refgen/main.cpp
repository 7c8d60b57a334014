// halbrik-refgen FOLDER [COUNT]: writes COUNT (default 4) speech-like
// references "speech01.wav" ... into FOLDER, 6 to 12 s each.
#include "SpeechLike.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: halbrik-refgen FOLDER [COUNT]\n");
    return 2;
  }
  const int count = argc == 3 ? std::atoi(argv[2]) : 4;
  if (count < 1 || count > 99) {
    std::fprintf(stderr, "halbrik-refgen: COUNT must be 1 to 99\n");
    return 2;
  }
  std::string folder = argv[1];
  if (!folder.empty() && folder.back() != '/') folder += '/';
  for (int i = 1; i <= count; ++i) {
    const double seconds = 6.0 + (i - 1) % 7;  // 6 to 12 s
    char name[32];
    std::snprintf(name, sizeof name, "speech%02d.wav", i);
    if (!halbrik::WriteReferenceWav(folder + name, halbrik::MakeSpeechLike(static_cast<uint32_t>(i), seconds))) {
      std::fprintf(stderr, "halbrik-refgen: cannot write %s%s\n", folder.c_str(), name);
      return 1;
    }
    std::printf("%s%s  %.0f s\n", folder.c_str(), name, seconds);
  }
  return 0;
}
