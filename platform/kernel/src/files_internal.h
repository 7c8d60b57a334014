// Shared between the kernel's own sources: file objects and attribute helpers.
#pragma once

#include <platform/files.h>
#include <platform/handles.h>

#include <string>
#include <sys/stat.h>

namespace q5 {

class FileObject : public KernelObject {
public:
    FileObject(int fd, std::string path, bool canRead, bool canWrite, bool deleteOnClose)
        : KernelObject(ObjectKind::File), m_fd(fd), m_path(std::move(path)), m_canRead(canRead),
          m_canWrite(canWrite), m_deleteOnClose(deleteOnClose) {}
    ~FileObject() override;

    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    bool CanRead() const { return m_canRead; }
    bool CanWrite() const { return m_canWrite; }

private:
    int m_fd;
    std::string m_path;
    bool m_canRead;
    bool m_canWrite;
    bool m_deleteOnClose;
};

// What the path mapping learnt of the mapped path on its way, so that the
// caller need not look again: when known, whether it exists and, if so, its
// lstat() (never a symbolic link, so stat() would say the same).
struct PathProbe {
    bool known = false;
    bool exists = false;
    struct stat st {};
};
std::string MapPath(std::u16string_view path, PathProbe* probe);
// The Linux path of a Windows path taken with the case it is written in,
// without looking whether it exists (what MapPath gives for a path that
// does); empty for a path that is only its root.
std::string MapPathAsWritten(std::u16string_view path);

std::shared_ptr<FileObject> GetFile(HANDLE h);
// Sets the last error for a failed look-up of path: 3 when a parent folder
// is missing, else the code of err.
void SetPathError(const std::string& path, int err);
// The attributes of an existing Linux path (st from stat()).
DWORD AttributesOf(const std::string& path, const struct stat& st);
// The same when the caller already knows whether path is a symbolic link.
DWORD AttributesOf(const std::string& path, const struct stat& st, bool isLink);

} // namespace q5
