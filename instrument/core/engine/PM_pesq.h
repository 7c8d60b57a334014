// CPM_pesq: the speech-quality exchange with the engine Halbrik and what is
// built from it: the exchange block in its file mapping, the result record
// (tagP862_RESULT) with its checks and text lines, the reference list
// "P862.txt" of the reference folder, and the copies of the engine's input
// file.
//
// The result record, as the exchange block, keeps 32-bit placeholders where
// arrays are referred to: each holds the array's offset from the record's
// first byte, and the record is read through those offsets only.
#pragma once

#include "HalbrikBlock.h"

#include <platform/base.h>
#include <platform/kernel.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The result of one speech-quality test: a 128-byte head, then its arrays.
struct tagP862_RESULT {
    float fLQ;                 // 0
    float fMOS;                // 4
    float fDelayRange;         // 8: ms
    float fDelayStd;           // 12: ms
    float fOverallDelay;       // 16: the engine's value at exchange offset 160
    float fErrors;             // 20
    float fLosses;             // 24
    std::uint32_t uId;         // 28: identity word, 0 as built
    char szRef[12];            // 32: reference name, 8-bit, zero-terminated
    char cStart[4];            // 44: marker code read at the start
    char cEnd[4];              // 48: marker code read at the end
    std::int32_t iDegPoints;   // 52: degraded length in samples
    std::int32_t iRefPoints;   // 56: reference length in samples
    std::int32_t iCountA;      // 60: frequency response, 128 floats
    std::uint32_t pA;          // 64
    std::int32_t iCountB;      // 68: delay per frame, at most 1850 floats
    std::uint32_t pB;          // 72
    std::int32_t iCountC;      // 76: delay histogram, 251 floats
    std::uint32_t pC;          // 80
    std::int32_t iCountD;      // 84: reference level x 100, 16-bit
    std::uint32_t pD;          // 88
    std::int32_t iCountE;      // 92: received level x 100, 16-bit
    std::uint32_t pE;          // 96
    std::int32_t iFlagLength;  // 100: one flag byte per frame
    std::uint32_t pFlags;      // 104
    float fHistStep;           // 108: mean step of the histogram's axis
    std::uint8_t reserved[16]; // 112
};

// The short form kept in "P862.dat": the first 60 bytes of the head and the
// number of the matching snapshot in "SpectrSgn.dat" (-1 until it is stored).
struct tagP862_SHORTRESULT {
    float fLQ, fMOS, fDelayRange, fDelayStd, fOverallDelay, fErrors, fLosses; // 0..24
    std::uint32_t uId;        // 28
    char szRef[12];           // 32
    char cStart[4];           // 44
    char cEnd[4];             // 48
    std::int32_t iDegPoints;  // 52
    std::int32_t iRefPoints;  // 56
    std::int32_t iSpectrRecord; // 60
};
#pragma pack(pop)
static_assert(sizeof(tagP862_RESULT) == 128);
static_assert(offsetof(tagP862_RESULT, uId) == 28);
static_assert(offsetof(tagP862_RESULT, szRef) == 32);
static_assert(offsetof(tagP862_RESULT, cStart) == 44);
static_assert(offsetof(tagP862_RESULT, iDegPoints) == 52);
static_assert(offsetof(tagP862_RESULT, iCountA) == 60);
static_assert(offsetof(tagP862_RESULT, iCountC) == 76);
static_assert(offsetof(tagP862_RESULT, iFlagLength) == 100);
static_assert(offsetof(tagP862_RESULT, fHistStep) == 108);
static_assert(sizeof(tagP862_SHORTRESULT) == 64);
static_assert(offsetof(tagP862_SHORTRESULT, iRefPoints) == 56);
static_assert(offsetof(tagP862_SHORTRESULT, iSpectrRecord) == 60);

// Allocation and mapping sites (CL::_CHECK_MEM numbers).
constexpr int P862_MEM_BASE = 49000;

class CPM_pesq {
public:
    static constexpr int _P862_PADDING = halbrik::kPadding;
    static constexpr int _P862_SIGNAL_START = halbrik::kSignalStart;
    static constexpr int _MAX_P862_REF_POINTS = 232000;
    static constexpr int _MAX_P862_DEG_POINTS = 259584;
    static constexpr int _P862_BUF_SIZE = 15256;
    static constexpr DWORD _P862_MAPPING_SIZE = halbrik::kMappingSize;
    static constexpr int _MAX_B_COUNT = 1850;

    // Overflow bits of CopyResultsHeader: a count above its capacity (bits
    // 0..5), a negative count, and a score that is not a finite number.
    enum : int { kNegativeCount = 1 << 6, kNotFinite = 1 << 7 };

    CPM_pesq() = default;
    ~CPM_pesq();
    // The object owns its view of the exchange mapping.
    CPM_pesq(const CPM_pesq&) = delete;
    CPM_pesq& operator=(const CPM_pesq&) = delete;

    // Prepares the exchange block for the two lengths in the mapping (made on
    // first use, zeroed each time) and returns it; null when the lengths do
    // not fit the mapping.
    tagP862_DLL_INFO* AllocP862ForDll(tagP862_DLL_INFO** out, int degradedLength, int referenceLength);
    tagP862_DLL_INFO* GetBlock() const { return m_pView; }

    // Sets every placeholder of the header from its capacities; the block's
    // total size, 0 when it would not fit the mapping.
    static std::uint32_t SetP862OffsetsForDll(tagP862_DLL_INFO& block);
    // Fills the result head from the block; any returned bit drops the result.
    static int CopyResultsHeader(const tagP862_DLL_INFO* block, tagP862_RESULT* result);
    // Lays the arrays out behind the head; returns the record size.
    static int SetP862ResultOffsets(tagP862_RESULT& result);
    // Places arrays D and E at the cursor (offsets from the record start),
    // advances it and returns the bytes used.
    static int SetRefDegOffsetsSt(tagP862_RESULT& result, std::uint32_t& cursor);
    // Record size; rounds the stored flag length up to a multiple of 4.
    static int CurrentResultSize(tagP862_RESULT* result);
    static bool CheckP862ResultHeader(const tagP862_RESULT* result);
    static constexpr int P862BufSize() { return _P862_BUF_SIZE; }

    // Builds the whole record from a scored block into buffer (bufferSize
    // bytes): the head, the start and end codes, the arrays. Returns the
    // record size; 0 when the engine overran a capacity, wrote a negative
    // count or a non-finite score; -1 when the record does not fit the buffer.
    static int BuildResult(const tagP862_DLL_INFO* block, const char* startCode, const char* endCode,
                           BYTE* buffer, int bufferSize);

    // The arrays of a record laid out in a buffer of size bytes, through its
    // own offsets; null when an array does not lie inside the buffer.
    static const float* ResultA(const tagP862_RESULT* r, int size);
    static const float* ResultB(const tagP862_RESULT* r, int size);
    static const float* ResultC(const tagP862_RESULT* r, int size);
    static const std::int16_t* ResultD(const tagP862_RESULT* r, int size);
    static const std::int16_t* ResultE(const tagP862_RESULT* r, int size);
    static const BYTE* ResultFlags(const tagP862_RESULT* r, int size);

    // Seven text lines of a result.
    static void GetResultStrings(CArray<CString, CString>& lines, const tagP862_RESULT* result);

    // The instrument folder + "\P862\".
    static CString thP862_Folder();
    // The reference names of "P862.txt" in folder (the instrument folder when
    // null), built from the reference folder when the list is missing. Adds
    // at most the list's count, and only plain file names.
    static void ReadP862File(CArray<CString, CString>& names, LPCTSTR folder = nullptr);
    // Keeps a numbered copy of the engine's input file "P862ForDLL.dat".
    static void CopyP862SavedFile();
    // True for a name usable as a plain file name inside its folder.
    static bool IsPlainFileName(const CString& name);

private:
    static CString thP862_File(LPCTSTR folder);
    static void CreateP862File();
    void DeleteP862Result();

    tagP862_DLL_INFO* m_pView = nullptr;
    DWORD m_dwSize = 0;
};
