// halbrik-refgen FOLDER [COUNT]: writes COUNT (default 4) speech-like
// references "speech01.wav" ... into FOLDER, 6 to 12 s each. A reference
// already there (a file, or a link to one) is left as it is.
#include "SpeechLike.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char kRefGenUsage[] =
    "usage: halbrik-refgen FOLDER [COUNT]\n"
    "Writes COUNT (1 to 99, default 4) speech-like references \"speech01.wav\" ... into\n"
    "FOLDER (made when missing): 8 kHz mono 16-bit PCM, 6 to 12 s each. A name that\n"
    "is already there is left as it is.\n"
    "Environment: none\n"
    "Exit codes:\n"
    "  0  every reference is there\n"
    "  1  a reference could not be written (what and why are printed)\n"
    "  2  bad command line\n";

int BadCommandLine(const std::string& what) {
  std::fprintf(stderr, "halbrik-refgen: %s\n%s", what.c_str(), kRefGenUsage);
  return 2;
}

// Writes the new file NAME; false with errno when it cannot. A name that
// exists, also as a link, is never opened: EEXIST.
bool WriteNew(const std::string& name, const std::vector<uint8_t>& bytes) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += std::size_t(n);
  }
  const int error = done == bytes.size() ? 0 : (errno ? errno : ENOSPC);
  if (::close(fd) != 0 || error != 0) {
    const int cause = error ? error : errno;
    ::unlink(name.c_str());  // only what this run made: a half reference is no reference
    errno = cause;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kRefGenUsage, stdout);
      return 0;
    }
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-' && argv[i][1] != 0) return BadCommandLine(std::string("unknown option ") + argv[i]);
  if (argc < 2 || argc > 3) return BadCommandLine(argc < 2 ? "FOLDER is missing" : "too many arguments");
  int count = 4;
  if (argc == 3) {
    char* end = nullptr;
    const long n = std::strtol(argv[2], &end, 10);
    if (*argv[2] == 0 || *end != 0 || n < 1 || n > 99) return BadCommandLine("COUNT must be 1 to 99");
    count = int(n);
  }
  std::string folder = argv[1];
  if (folder.empty()) return BadCommandLine("FOLDER is empty");
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) {
    std::fprintf(stderr, "halbrik-refgen: cannot make the folder %s: %s\n", folder.c_str(), made.message().c_str());
    return 1;
  }
  if (folder.back() != '/') folder += '/';
  for (int i = 1; i <= count; ++i) {
    const double seconds = 6.0 + (i - 1) % 7;  // 6 to 12 s
    char name[32];
    std::snprintf(name, sizeof name, "speech%02d.wav", i);
    const std::string path = folder + name;
    errno = 0;
    if (WriteNew(path, halbrik::ReferenceWavBytes(halbrik::MakeSpeechLike(static_cast<uint32_t>(i), seconds)))) {
      std::printf("%s  %.0f s\n", path.c_str(), seconds);
    } else if (errno == EEXIST || errno == ELOOP) {
      std::printf("%s  already there, left as it is\n", path.c_str());
    } else {
      std::fprintf(stderr, "halbrik-refgen: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
  }
  return 0;
}
