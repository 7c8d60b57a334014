/*
 * Implements exceptions that are thrown as pointers to heap objects, together with their messages
 * and the mapping of system error codes to file error causes. A handler's ExceptionLink joins a
 * per-thread chain and frees its exception when the block ends; Delete looks through that chain
 * first, so an explicit call inside the block does not free the object early. GetErrorMessage and
 * ReportError both take their text from the virtual MessageText. Reports go to an installed
 * reporter function, or to stderr when there is none.
 */
#include <platform/exceptions.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)

namespace q5 {
namespace {
// Atomic, because one thread may install a reporter while another is reporting.
std::atomic<ExceptionReporter> g_reporter{nullptr};
// Head of the chain of active links, one per thread, so a handler on one thread never sees the
// exceptions held on another.
thread_local ExceptionLink* t_innermostLink = nullptr;
constexpr int kIdOk = 1;
} // namespace

void SetExceptionReporter(ExceptionReporter reporter) { g_reporter.store(reporter); }

// Links form a stack through m_outer, so they must be destroyed in the reverse order of
// construction on the same thread, as local variables are.
ExceptionLink::ExceptionLink(CException* e) : m_exception(e), m_outer(t_innermostLink) { t_innermostLink = this; }

ExceptionLink::~ExceptionLink() {
    // The link must leave the chain before Delete is called, or Holds would still find the
    // exception and it would never be freed. If an outer link holds the same exception, Delete
    // does nothing here and the outer link frees it later.
    t_innermostLink = m_outer;
    if (m_exception != nullptr)
        m_exception->Delete();
}

bool ExceptionLink::Holds(const CException* e) {
    for (ExceptionLink* link = t_innermostLink; link != nullptr; link = link->m_outer) {
        if (link->m_exception == e)
            return true;
    }
    return false;
}

} // namespace q5

void CException::Delete() {
    // Inside a CATCH block the link deletes the exception when the block ends.
    if (q5::ExceptionLink::Holds(this))
        return;
    // With the flag off, the object is left to whoever owns it. After the delete no member may be
    // touched.
    if (m_bAutoDelete)
        delete this;
}

// An empty text means that the class has no message of its own: CopyMessage then returns FALSE and
// ReportError looks for a substitute.
CString CException::MessageText() const { return CString(); }

BOOL CException::CopyMessage(const CString& text, LPTSTR error, UINT maxError, PUINT helpContext) {
    if (helpContext != nullptr)
        *helpContext = 0;
    // maxError counts the terminator, so a size of 5 turns "Access" into "Acce" plus a zero.
    // Testing for zero first keeps maxError - 1 from wrapping to a huge unsigned value.
    if (error != nullptr && maxError > 0) {
        const UINT n = std::min<UINT>(UINT(text.GetLength()), maxError - 1);
        std::copy_n(text.GetString(), n, error);
        error[n] = 0;
    }
    // The result tells whether there was a message, not whether it fitted: a shortened copy, or no
    // buffer at all, still gives TRUE.
    return text.IsEmpty() ? FALSE : TRUE;
}

BOOL CException::GetErrorMessage(LPTSTR error, UINT maxError, PUINT helpContext) const {
    return CopyMessage(MessageText(), error, maxError, helpContext);
}

// The exception's own text comes first, then the registered text for messageId, then a fixed
// sentence, so the reporter never gets an empty text.
int CException::ReportError(UINT type, UINT messageId) const {
    CString text = MessageText();
    if (text.IsEmpty() && messageId != 0)
        text.LoadString(messageId);
    if (text.IsEmpty())
        text = u"An unexpected error occurred.";
    // The pointer is loaded once and that copy is both tested and called, so a change to null in
    // between does no harm.
    if (q5::ExceptionReporter reporter = q5::g_reporter.load())
        return reporter(text, type);
    std::fprintf(stderr, "%s\n", q5::ToUtf8(text.GetString()).c_str());
    return q5::kIdOk;
}

CString CMemoryException::MessageText() const { return CString(u"There is not enough memory to complete the operation."); }

CString CNotSupportedException::MessageText() const { return CString(u"The requested operation is not supported."); }

CString CInvalidArgException::MessageText() const { return CString(u"An invalid argument was given to the operation."); }

CFileException::CFileException(int cause, LONG osError, LPCTSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

// Each pattern has one %s for the name, and an empty name is replaced by a phrase that reads well
// there. Cause diskFull with "a.txt" gives "The disk is full while writing a.txt."
CString CFileException::MessageText() const {
    const CString name = m_strFileName.IsEmpty() ? CString(u"an unnamed file") : m_strFileName;
    const char16_t* pattern = nullptr;
    switch (m_cause) {
    case none: return CString(u"No error occurred.");
    case fileNotFound: pattern = u"The file %s was not found."; break;
    case badPath: pattern = u"The path of %s is not valid."; break;
    case tooManyOpenFiles: pattern = u"Too many files are open to open %s."; break;
    case accessDenied: pattern = u"Access to %s was denied."; break;
    case invalidFile: pattern = u"The handle of %s is not valid."; break;
    case removeCurrentDir: pattern = u"The folder %s is in use and cannot be removed."; break;
    case directoryFull: pattern = u"The folder of %s has no room for another entry."; break;
    case badSeek: pattern = u"The position in %s could not be set."; break;
    case hardIO: pattern = u"A device error occurred while accessing %s."; break;
    case sharingViolation: pattern = u"The file %s is in use by another program."; break;
    case lockViolation: pattern = u"A locked region of %s was accessed."; break;
    case diskFull: pattern = u"The disk is full while writing %s."; break;
    case endOfFile: pattern = u"The end of %s was reached unexpectedly."; break;
    default: pattern = u"An error occurred while accessing %s."; break;
    }
    CString text;
    text.Format(pattern, name);
    return text;
}

// Many codes share one cause, so the throwing functions also store the original number. A code not
// listed becomes genericException, for which MessageText uses its default sentence. Code 32, for
// example, becomes sharingViolation and reports the file as in use by another program.
int CFileException::OsErrorToException(LONG osError) {
    switch (osError) {
    case 0: return none;
    case 2: return fileNotFound;        // ERROR_FILE_NOT_FOUND
    case 3: return badPath;             // ERROR_PATH_NOT_FOUND
    case 4: return tooManyOpenFiles;    // ERROR_TOO_MANY_OPEN_FILES
    case 5: return accessDenied;        // ERROR_ACCESS_DENIED
    case 6: return invalidFile;         // ERROR_INVALID_HANDLE
    case 15: return badPath;            // ERROR_INVALID_DRIVE
    case 16: return removeCurrentDir;   // ERROR_CURRENT_DIRECTORY
    case 18: return directoryFull;      // ERROR_NO_MORE_FILES
    case 19: return accessDenied;       // ERROR_WRITE_PROTECT
    case 21: return hardIO;             // ERROR_NOT_READY
    case 23: return hardIO;             // ERROR_CRC
    case 25: return badSeek;            // ERROR_SEEK
    case 29: return hardIO;             // ERROR_WRITE_FAULT
    case 30: return hardIO;             // ERROR_READ_FAULT
    case 31: return hardIO;             // ERROR_GEN_FAILURE
    case 32: return sharingViolation;   // ERROR_SHARING_VIOLATION
    case 33: return lockViolation;      // ERROR_LOCK_VIOLATION
    case 38: return endOfFile;          // ERROR_HANDLE_EOF
    case 39: return diskFull;           // ERROR_HANDLE_DISK_FULL
    case 80: return accessDenied;       // ERROR_FILE_EXISTS
    case 82: return accessDenied;       // ERROR_CANNOT_MAKE
    case 112: return diskFull;          // ERROR_DISK_FULL
    case 123: return badPath;           // ERROR_INVALID_NAME
    case 131: return badSeek;           // ERROR_NEGATIVE_SEEK
    case 161: return badPath;           // ERROR_BAD_PATHNAME
    case 183: return accessDenied;      // ERROR_ALREADY_EXISTS
    case 206: return badPath;           // ERROR_FILENAME_EXCED_RANGE
    default: return genericException;
    }
}

// Maps errno values to the same causes as the Windows table, so handlers need not know where the
// error came from; EEXIST, for instance, becomes accessDenied just as codes 80 and 183 do.
int CFileException::ErrnoToException(int errnoValue) {
    switch (errnoValue) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR: return accessDenied;
    case EBADF: return invalidFile;
    case EBUSY:
    case ETXTBSY: return sharingViolation;
    case ENOTEMPTY: return removeCurrentDir;
    case ESPIPE: return badSeek;
    case EIO:
    case ENXIO:
    case ENODEV: return hardIO;
    case ENOLCK:
    case EDEADLK: return lockViolation;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return diskFull;
    default: return genericException;
    }
}

void CFileException::ThrowOsError(LONG osError, LPCTSTR fileName) {
    throw new CFileException(OsErrorToException(osError), osError, fileName);
}

// The stored error number is then an errno value, not a Windows code. The two ranges overlap: 2
// means a missing file in both, but 5 is access denied on Windows and EIO on Linux. Decide by
// m_cause, and do not pass the number to OsErrorToException.
void CFileException::ThrowErrno(int errnoValue, LPCTSTR fileName) {
    throw new CFileException(ErrnoToException(errnoValue), errnoValue, fileName);
}

// These throw pointers, so a handler must catch by pointer type, and the object lives until Delete
// or an ExceptionLink frees it.
void AfxThrowMemoryException() { throw new CMemoryException(); }
void AfxThrowNotSupportedException() { throw new CNotSupportedException(); }
void AfxThrowInvalidArgException() { throw new CInvalidArgException(); }
void AfxThrowUserException() { throw new CUserException(); }
// Takes a cause that is already chosen; osError is only stored, not mapped.
void AfxThrowFileException(int cause, LONG osError, LPCTSTR fileName) {
    throw new CFileException(cause, osError, fileName);
}
