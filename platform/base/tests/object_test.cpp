// Run-time classes, dynamic creation and the exception classes.
#include <platform/base.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <set>

// Tests class information looked up at run time, object creation from it, and the exception
// classes with their macros. A small hierarchy serves the first part: CShape can be identified but
// not created, while its two siblings can be created by class or by name. The exception tests then
// cover message texts, the mapping of system codes to causes, and who deletes a caught exception.
// The last test swaps in a reporter and has to take it out again.
class CShape : public CObject {
    DECLARE_DYNAMIC(CShape)
public:
    // Stays 0 unless a derived constructor ran, so 4 or 3 shows which class was really created.
    int m_sides = 0;
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CSquare : public CShape {
    DECLARE_DYNCREATE(CSquare)
protected:
    CSquare() { m_sides = 4; } // only dynamic creation makes one
};
IMPLEMENT_DYNCREATE(CSquare, CShape)

class CTriangle : public CShape {
    DECLARE_DYNCREATE(CTriangle)
public:
    CTriangle() { m_sides = 3; }
};
IMPLEMENT_DYNCREATE(CTriangle, CShape)

namespace {

TEST(ObjectTest, RunTimeClassesAndDynamicCreation) {
    CRuntimeClass* square = RUNTIME_CLASS(CSquare);
    EXPECT_STREQ(square->m_lpszClassName, "CSquare");
    EXPECT_EQ(square->m_nObjectSize, int(sizeof(CSquare)));
    EXPECT_TRUE(square->IsDerivedFrom(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(square->IsDerivedFrom(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(square->IsDerivedFrom(RUNTIME_CLASS(CTriangle)));
    EXPECT_FALSE(RUNTIME_CLASS(CShape)->IsDerivedFrom(square));

    // The caller owns what CreateObject returns; the unique_ptr deletes it through its CObject
    // base.
    std::unique_ptr<CObject> obj(square->CreateObject());
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetRuntimeClass(), square);
    EXPECT_TRUE(obj->IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_FALSE(obj->IsKindOf(RUNTIME_CLASS(CTriangle)));
    EXPECT_EQ(static_cast<CShape*>(obj.get())->m_sides, 4);
    // The cast follows the run-time class: a CSquare is a CShape but only a sibling of CTriangle,
    // so this one gives null.
    EXPECT_EQ(DYNAMIC_DOWNCAST(CTriangle, obj.get()), nullptr);
    EXPECT_NE(DYNAMIC_DOWNCAST(CShape, obj.get()), nullptr);

    // A class with only DECLARE_DYNAMIC cannot be created.
    EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr);

    // By name, as a thread or view class is created from its name.
    EXPECT_EQ(CRuntimeClass::FromName("CTriangle"), RUNTIME_CLASS(CTriangle));
    // Narrow and UTF-16 names both work, and a lookup yields the very same class object, so
    // comparing addresses is enough.
    EXPECT_EQ(CRuntimeClass::FromName(u"CSquare"), square);
    EXPECT_EQ(CRuntimeClass::FromName("CNothing"), nullptr);
    std::unique_ptr<CObject> tri(CRuntimeClass::CreateObject("CTriangle"));
    ASSERT_NE(tri, nullptr);
    EXPECT_EQ(static_cast<CShape*>(tri.get())->m_sides, 3);
}

// Passes max on as the buffer size, so it must not exceed the 256 elements of buf. The help value
// starts at 99 to prove that GetErrorMessage sets it to 0.
CString MessageOf(const CException& e, UINT max = 256) {
    TCHAR buf[256];
    UINT help = 99;
    e.GetErrorMessage(buf, max, &help);
    EXPECT_EQ(help, 0u);
    return CString(buf);
}

TEST(ObjectTest, ExceptionClassesAndMessages) {
    CFileException fe(CFileException::fileNotFound, 2, u"C:\\data\\a.dat");
    // The object is on the stack, so a Delete() call must not try to free it.
    fe.m_bAutoDelete = FALSE;
    EXPECT_TRUE(fe.IsKindOf(RUNTIME_CLASS(CException)));
    EXPECT_TRUE(fe.IsKindOf(RUNTIME_CLASS(CFileException)));
    EXPECT_FALSE(fe.IsKindOf(RUNTIME_CLASS(CMemoryException)));
    EXPECT_NE(MessageOf(fe).Find(u"C:\\data\\a.dat"), -1);
    EXPECT_EQ(MessageOf(fe, 5).GetLength(), 4); // cut to the buffer, NUL included

    // Every cause has its own text.
    std::set<std::u16string> texts;
    // Relies on the causes being consecutive numbers from none = 0 up to endOfFile. The set drops
    // duplicates, so two causes sharing a text would make its size fall short of endOfFile + 1.
    for (int cause = CFileException::none; cause <= CFileException::endOfFile; ++cause) {
        CFileException e(cause, -1, u"x");
        texts.insert(MessageOf(e).GetString());
    }
    EXPECT_EQ(texts.size(), size_t(CFileException::endOfFile + 1));

    EXPECT_FALSE(MessageOf(CMemoryException(FALSE)).IsEmpty());
    EXPECT_FALSE(MessageOf(CInvalidArgException(FALSE)).IsEmpty());
    EXPECT_FALSE(MessageOf(CNotSupportedException(FALSE)).IsEmpty());
    // A user exception carries no text: the call returns FALSE and must still replace the old
    // contents with an empty string.
    TCHAR buf[8] = u"junk";
    EXPECT_FALSE(CUserException(FALSE).GetErrorMessage(buf, 8));
    EXPECT_EQ(buf[0], 0);
}

TEST(ObjectTest, FileExceptionCauses) {
    // Windows error codes and the cause expected for them; 9999 stands for a code without a
    // mapping and falls back to genericException.
    const struct {
        LONG osError;
        int cause;
    } os[] = {{2, CFileException::fileNotFound},   {3, CFileException::badPath},
              {5, CFileException::accessDenied},   {32, CFileException::sharingViolation},
              {112, CFileException::diskFull},     {38, CFileException::endOfFile},
              {9999, CFileException::genericException}};
    for (const auto& c : os)
        EXPECT_EQ(CFileException::OsErrorToException(c.osError), c.cause) << c.osError;
    EXPECT_EQ(CFileException::ErrnoToException(ENOENT), CFileException::fileNotFound);
    EXPECT_EQ(CFileException::ErrnoToException(EACCES), CFileException::accessDenied);
    EXPECT_EQ(CFileException::ErrnoToException(ENOSPC), CFileException::diskFull);

    try {
        // Throws a pointer, so the handler has to call Delete(). The raw code 32 is kept beside
        // the cause derived from it.
        CFileException::ThrowOsError(32, u"f.txt");
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::sharingViolation);
        EXPECT_EQ(e->m_lOsError, 32);
        EXPECT_EQ(e->m_strFileName, u"f.txt");
        e->Delete();
    }
}

// Leaks or double deletes here are reported by the sanitizers.
TEST(ObjectTest, CatchMacrosDeleteTheException) {
    int caught = 0;
    TRY {
        AfxThrowMemoryException();
    }
    // Handlers are tried in order by run-time class. A memory exception is not a CFileException,
    // so this one must be passed over for the AND_CATCH below.
    CATCH(CFileException, e) {
        (void)e;
        ADD_FAILURE();
    }
    AND_CATCH(CMemoryException, e) {
        ++caught;
        e->Delete(); // harmless inside CATCH
    }
    END_CATCH
    EXPECT_EQ(caught, 1);

    // THROW_LAST passes it on; the outer catcher owns it.
    try {
        TRY {
            AfxThrowFileException(CFileException::diskFull);
        }
        CATCH_ALL(e) {
            THROW_LAST();
        }
        END_CATCH_ALL
    } catch (CFileException* e) {
        // Reading the cause here also shows that the inner CATCH_ALL did not delete the exception
        // while passing it on.
        EXPECT_EQ(e->m_cause, CFileException::diskFull);
        e->Delete();
        ++caught;
    }
    EXPECT_EQ(caught, 2);
}

TEST(ObjectTest, ReportErrorGoesToTheInstalledReporter) {
    // Static because the lambda captures nothing and could not reach an ordinary local.
    static CString shown;
    q5::SetExceptionReporter([](LPCTSTR text, UINT) {
        shown = text;
        return 2;
    });
    CNotSupportedException e(FALSE);
    // The reporter's return value, 2, comes back through ReportError.
    EXPECT_EQ(e.ReportError(), 2);
    EXPECT_EQ(shown, MessageOf(e));
    // Without this, later tests in the process could still call the lambda above.
    q5::SetExceptionReporter(nullptr);
}

} // namespace
