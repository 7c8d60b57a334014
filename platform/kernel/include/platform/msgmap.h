// Message maps: small static tables that route a message to a member of the
// class that declared the table, searched from the most derived class to its
// bases. CWinThread uses them for thread messages; the window layer adds its
// own entry macros (ON_WM_..., ON_COMMAND, ON_NOTIFY) with the same entry
// record.
//
//   class CMyThread : public CWinThread {
//       afx_msg void OnTick(WPARAM, LPARAM);
//       DECLARE_MESSAGE_MAP()
//   };
//   BEGIN_MESSAGE_MAP(CMyThread, CWinThread)
//       ON_THREAD_MESSAGE(WM_USER + 1, &CMyThread::OnTick)
//   END_MESSAGE_MAP()
#pragma once

#include <platform/messages.h>
#include <platform/object.h>

class CCmdTarget;

// Calls the handler of an entry: unpacks wParam and lParam for the member's
// signature and stores what the message answers. Returns FALSE when the
// handler declined the message (it then goes on to the next entry).
using AFX_PMSG_THUNK = BOOL (*)(CCmdTarget* target, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // the message number (0 with a null thunk ends the table)
    UINT nCode;     // notification code (WM_COMMAND, WM_NOTIFY), else 0
    UINT nID;       // first control or command id, else 0
    UINT nLastID;   // last id of a range (== nID for one id)
    AFX_PMSG_THUNK pfnThunk;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The first entry of one table that matches; nCode and nID are compared only
// for entries that name an id (nLastID != 0 or nID != 0).
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* entries, UINT nMsg, UINT nCode, UINT nID);

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // Routes a message through the maps of this class and its bases; TRUE
    // when a handler took it (*result then holds its answer).
    BOOL DispatchMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, UINT nCode = 0,
                            UINT nID = 0);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

#define afx_msg

#define DECLARE_MESSAGE_MAP()                       \
protected:                                          \
    static const AFX_MSGMAP* GetThisMessageMap();   \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                           \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }    \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                    \
        using ThisClass = theClass;                                                      \
        using TheBaseClass = baseClass;                                                  \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                \
            {0, 0, 0, 0, nullptr}};                                                      \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
        (void)sizeof(ThisClass);                                                         \
        return &messageMap;                                                              \
    }

// afx_msg void memberFxn(WPARAM, LPARAM)
#define ON_THREAD_MESSAGE(message, memberFxn)                                                        \
    {UINT(message), 0, 0, 0,                                                                         \
     [](CCmdTarget* t, UINT, WPARAM w, LPARAM l, LRESULT* r) -> BOOL {                               \
         (static_cast<ThisClass*>(t)->*static_cast<void (ThisClass::*)(WPARAM, LPARAM)>(memberFxn))(w, l); \
         *r = 0;                                                                                     \
         return TRUE;                                                                                \
     }},

// afx_msg LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn)                                                                   \
    {UINT(message), 0, 0, 0,                                                                             \
     [](CCmdTarget* t, UINT, WPARAM w, LPARAM l, LRESULT* r) -> BOOL {                                   \
         *r = (static_cast<ThisClass*>(t)->*static_cast<LRESULT (ThisClass::*)(WPARAM, LPARAM)>(memberFxn))(w, l); \
         return TRUE;                                                                                    \
     }},
