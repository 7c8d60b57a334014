#pragma once
// The description of a session of the instrument, built over the link from
// the session's files: the remote twin of E1Data::GetCommentTXT, written in
// the same grammar ("channels: amount   interval$kind|marks"), which the
// import dialog parses.

#include <platform/base.h>

// Characters of a description at most (the buffer holds one more).
constexpr int REMOTE_COMMENT_CHARS = 91;

// Writes the description of the remote session folder into out (at least
// REMOTE_COMMENT_CHARS + 1 characters); empty for a folder that is not a
// session or holds no data.
void GetRemoteSessionComment(LPCTSTR folder, TCHAR* out);

// The finest statistics of channels A and B (sessions other than jitter and
// cable ones): duration in seconds, the channels with usable data ("A,B")
// and the interval text of the later channel found.
void GetSessionInterval(const CString& folder, __int64& duration, CString& channels, CString& interval);
// The same for channel A of a cable session of kind 6 to 8.
void GetSessionIntervalA(const CString& folder, int kind, __int64& duration, CString& channels, CString& interval);
// True when the session has a readable "Analog.ini": its cable kind, and a
// duration of 1.
bool ReadRemoteAnalogSetup(const CString& folder, int& kind, __int64& duration);
// Appends the marks of the record files present for the kind.
void GetSessionDataMarks(const CString& folder, int kind, CString& marks);
