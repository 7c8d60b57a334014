// One second of voice-channel test signal as the module transmits it: 8000
// A-law bytes made from a test-signal set-up, handed out in copies. Each
// object belongs to one thread (the generator it calls is not reentrant).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// Test-signal set-up: bytes 8..15 of the sound set-up.
struct tagTestSignalSetup {
    std::int8_t cKind;        // 0: 1 noise, 2 O.131, 3 sine, 4 two sines, 5 multi-tone; negative none
    std::uint8_t b1;          // 1: not read, compared
    std::uint8_t bLevelStep;  // 2: level = 3.0 - this, dBm0
    std::uint8_t b3;          // 3: not read, compared
    std::uint16_t usFreq1;    // 4: Hz
    std::uint16_t usFreq2;    // 6: Hz
};
#pragma pack(pop)
static_assert(sizeof(tagTestSignalSetup) == 8);
static_assert(offsetof(tagTestSignalSetup, bLevelStep) == 2);
static_assert(offsetof(tagTestSignalSetup, usFreq1) == 4);
static_assert(offsetof(tagTestSignalSetup, usFreq2) == 6);

class CTestSignalGen {
public:
    static constexpr int kSecondBytes = 8000;

    CTestSignalGen() { Init(); }
    ~CTestSignalGen() { Release(); }
    CTestSignalGen(const CTestSignalGen&) = delete;
    CTestSignalGen& operator=(const CTestSignalGen&) = delete;

    // Empty: set-up kind -1, no second, block length 0.
    void Init();
    // Builds the second from count samples (at most 8000) of the set-up's
    // signal, repeated to fill 8000 bytes; invert applies the even-bit
    // inversion (XOR 0x55). A set-up that generates nothing keeps the state.
    void Generate(tagTestSignalSetup setup, int count, bool invert);
    // Frees the second.
    void Release();
    // Frees the second and marks the set-up empty.
    void Clear();
    // Copies min(n, 8000) bytes of the second; 0 when the set-up is empty.
    int CopyOut(int n, std::uint8_t* dest) const;

    const tagTestSignalSetup& GetSetup() const { return m_setup; }
    // True when the set-up differs from the stored one in any of its 8 bytes.
    bool Differs(const tagTestSignalSetup& setup) const;
    bool HoldsSignal() const { return m_setup.cKind >= 0 && m_pSecond != nullptr; }
    short GetBlockLength() const { return m_sBlockLength; }

private:
    std::uint8_t* m_pSecond = nullptr;
    short m_sBlockLength = 0;
    tagTestSignalSetup m_setup{};
};
