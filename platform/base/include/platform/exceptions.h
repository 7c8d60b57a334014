// The class library's exceptions. As in MFC they are thrown as pointers to
// heap objects and the catcher calls Delete():
//
//   try { ... } catch (CFileException* e) { ... e->Delete(); }
//
// or, with the macros, TRY { ... } CATCH(CFileException, e) { ... } END_CATCH,
// where the exception is deleted when the CATCH block is left (a Delete() in
// the block is harmless). GetErrorMessage gives a plain-English text.
#pragma once

#include <platform/cstring.h>
#include <platform/object.h>
#include <platform/wintypes.h>

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL autoDelete = TRUE) : m_bAutoDelete(autoDelete) {}
    // Deletes the object if it was allocated to be thrown (auto-delete).
    void Delete();
    // Copies the message (cut to maxError - 1 characters) and returns TRUE;
    // FALSE with "" when there is no message. *helpContext gets 0.
    virtual BOOL GetErrorMessage(LPTSTR error, UINT maxError, PUINT helpContext = nullptr) const;
    // Shows the message through the handler installed by the window layer
    // (q5::SetExceptionReporter); without one it goes to standard error.
    // Returns the message box result (IDOK when none is shown).
    virtual int ReportError(UINT type = 0, UINT messageId = 0) const;

    BOOL m_bAutoDelete;

protected:
    // The message as a string: the base of every GetErrorMessage.
    virtual CString MessageText() const;
    static BOOL CopyMessage(const CString& text, LPTSTR error, UINT maxError, PUINT helpContext);
};

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    using CException::CException;
protected:
    CString MessageText() const override;
};

class CNotSupportedException : public CException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    using CException::CException;
protected:
    CString MessageText() const override;
};

class CInvalidArgException : public CException {
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    using CException::CException;
protected:
    CString MessageText() const override;
};

class CUserException : public CException {
    DECLARE_DYNAMIC(CUserException)
public:
    using CException::CException;
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    explicit CFileException(int cause = none, LONG osError = -1, LPCTSTR fileName = nullptr);

    // Cause of a Windows error code (ERROR_FILE_NOT_FOUND ...) or an errno value.
    static int OsErrorToException(LONG osError);
    static int ErrnoToException(int errnoValue);
    // Throw a new CFileException for the code.
    [[noreturn]] static void ThrowOsError(LONG osError, LPCTSTR fileName = nullptr);
    [[noreturn]] static void ThrowErrno(int errnoValue, LPCTSTR fileName = nullptr);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;

protected:
    CString MessageText() const override;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, LPCTSTR fileName = nullptr);

namespace q5 {
// Shows an exception's message for CException::ReportError: (text, MB_ type)
// -> ID result. The window layer installs its message box; nullptr removes it.
using ExceptionReporter = int (*)(LPCTSTR text, UINT type);
void SetExceptionReporter(ExceptionReporter reporter);

// Deletes the exception of a CATCH block when the block is left, unless it
// is thrown on (THROW_LAST). Used by the macros below.
class ExceptionLink {
public:
    explicit ExceptionLink(CException* e);
    ~ExceptionLink();
    ExceptionLink(const ExceptionLink&) = delete;
    ExceptionLink& operator=(const ExceptionLink&) = delete;
    void Release() { m_exception = nullptr; }
    // True if e is held by a link of this thread (CException::Delete defers to it).
    static bool Holds(const CException* e);

private:
    CException* m_exception;
    ExceptionLink* m_outer;
};
} // namespace q5

#define TRY {try
#define CATCH(class_name, e) catch (class_name * e) { ::q5::ExceptionLink q5ExceptionLink_(e);
#define AND_CATCH(class_name, e) } catch (class_name * e) { ::q5::ExceptionLink q5ExceptionLink_(e);
#define END_CATCH }}
#define CATCH_ALL(e) catch (CException * e) { ::q5::ExceptionLink q5ExceptionLink_(e);
#define AND_CATCH_ALL(e) } catch (CException * e) { ::q5::ExceptionLink q5ExceptionLink_(e);
#define END_CATCH_ALL }}
#define THROW(e) throw(e)
#define THROW_LAST() (q5ExceptionLink_.Release(), throw)
