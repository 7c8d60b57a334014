/*
 * Produces a rectangular pulse train over time, with amplitude, period, width and start taken from
 * a semicolon-separated test file entry. Construction reads the entry and seeds a generator only
 * when the TESTS folder exists; otherwise the amplitude stays 0 and there is no generator. GetData
 * places the time within a period and, on request, scales the amplitude by the generator's next
 * smoothed value, so random results depend on the order of calls.
 */
#include "Strobe.h"

#include "Address.h"
#include "CL.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

namespace {

// Strobes built so far in the process: successive generators start apart.
std::atomic<unsigned> s_strobeCount{0};

constexpr int kMemStrobe = CL::MEM_BASE + 12;

// The decimal number at the start of a field, as _ttoi reads it (an empty
// or non-numeric field gives 0).
UINT FieldNumber(const CString& field) { return static_cast<UINT>(_ttoi(field)); }

} // namespace

// A modulus of 0 becomes 1 so that no remainder divides by zero. The seeds are reduced by
// m_modulus, which must therefore stay declared ahead of them.
CStrobeGenerator::CStrobeGenerator(UINT modulus, UINT seed1, UINT seed2)
    : m_modulus(modulus == 0 ? 1 : modulus), m_x1(seed1 % m_modulus), m_x2(seed2 % m_modulus) {}

UINT CStrobeGenerator::Next() const {
    // The 64-bit factors keep the sum from wrapping. With modulus 1237, x1 = 100 and x2 = 50 the
    // sum 3350 gives 876.
    return static_cast<UINT>((27ull * m_x1 + 13ull * m_x2) % m_modulus);
}

void CStrobeGenerator::Shift(UINT n) {
    m_x2 = m_x1;
    m_x1 = n;
}

UINT CStrobeGenerator::Step() {
    const UINT n = Next();
    Shift(n);
    return n;
}

UINT CStrobeGenerator::StepSmoothed(UINT weight) {
    weight = std::min(weight, 128u);
    const UINT n = Next();
    // Next has not shifted, so m_x1 is still the previous value. With n = 876, x1 = 100 and weight
    // 77: (876 x 51 + 7700) / 128 = 409.
    const UINT s = static_cast<UINT>((static_cast<unsigned long long>(n) * (128 - weight) +
                                      static_cast<unsigned long long>(weight) * m_x1) / 128);
    Shift(s);
    return s;
}

UINT CStrobeGenerator::Mean2() {
    const unsigned long long a = Step();
    const unsigned long long b = Step();
    return static_cast<UINT>((a + b) / 2);
}

UINT CStrobeGenerator::MeanPow2(UINT k, bool smoothed, UINT weight) {
    k = std::min(k, 31u);
    // The steps below overwrite m_x1, so the value for the smoothing is saved first. The mean
    // itself is never stored back into the generator.
    const UINT before = m_x1;
    const unsigned long long count = 1ull << k;
    unsigned long long sum = 0;
    for (unsigned long long i = 0; i < count; ++i)
        sum += Step();
    UINT mean = static_cast<UINT>(sum / count);
    if (smoothed) {
        weight = std::min(weight, 128u);
        mean = static_cast<UINT>((static_cast<unsigned long long>(mean) * (128 - weight) +
                                  static_cast<unsigned long long>(weight) * before) / 128);
    }
    return mean;
}

CStrobe::CStrobe(const char* name, int channel) {
    const CString tests = CAddress::KORVANE_FOLDER() + u"\\TESTS";
    if (!CL::FolderExists(tests))
        return;
    ReadTestFile(name, channel);

    const unsigned long long k = s_strobeCount.fetch_add(1);
    const unsigned long long c = static_cast<unsigned>(channel);
    // The channel enters both seeds, so A and B differ even at equal k: for k = 0, channel 0
    // starts at 1084 and 1223, channel 1 at 18 and 997.
    const UINT x1 = static_cast<UINT>((k * 3321 + c * 171 + 22113) % kModulus);
    const UINT x2 = static_cast<UINT>((k * 2233 + c * 1011 + 11119) % kModulus);
    m_generator = new (std::nothrow) CStrobeGenerator(kModulus, x1, x2);
    CL::_CHECK_MEM(m_generator, kMemStrobe);
}

CStrobe::~CStrobe() { delete m_generator; }

CStrobe& CStrobe::operator=(const CStrobe& other) {
    if (this != &other)
        SetStrobeData(other.m_amplitude, other.m_period, other.m_width, other.m_start);
    return *this;
}

void CStrobe::SetStrobeData(UINT amplitude, UINT period, UINT width, UINT start) {
    m_amplitude = amplitude;
    m_period = period;
    m_width = width;
    m_start = start;
}

void CStrobe::ReadTestFile(const char* name, int channel) {
    const CString folder = CAddress::KORVANE_FOLDER() + u"\\TESTS";
    CString path;
    bool found = false;
    // Tries Test00.dat to Test98.dat and stops at the lowest number present, leaving its name in
    // path.
    for (int i = 0; i <= 98 && !found; ++i) {
        path.Format(u"%s%.2d.dat", static_cast<LPCTSTR>(folder + u"\\Test"), i);
        const DWORD attributes = GetFileAttributes(path);
        found = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }
    if (!found)
        return;

    CStringA key(name != nullptr ? name : "");
    key += channel == 0 ? "_A" : "_B";
    const CString def(u";;;");
    CString value;
    CL::ReadFileString(key, &path, &def, value, true);

    // amplitude;period;width;start - missing fields keep their defaults.
    CString fields[4];
    int field = 0;
    for (int i = 0; i < value.GetLength(); ++i) {
        // Only the first three semicolons separate; later ones stay in the last field, so the
        // index never passes 3.
        if (value[i] == u';' && field < 3)
            ++field;
        else
            fields[field] += value[i];
    }
    m_amplitude = FieldNumber(fields[0]);
    if (!fields[1].IsEmpty())
        m_period = FieldNumber(fields[1]);
    m_width = fields[2].IsEmpty() ? 0 : FieldNumber(fields[2]);
    m_start = fields[3].IsEmpty() ? 0 : FieldNumber(fields[3]);
}

UINT CStrobe::GetData(UINT t, bool random) {
    // Also keeps the unsigned subtraction below from wrapping.
    if (t < m_start)
        return 0;
    double factor = 1.0;
    if (random) {
        if (m_generator == nullptr)
            return 0;
        // Stepped before the pulse is tested, so the generator advances between pulses too, but
        // not before m_start.
        const double s = m_generator->StepSmoothed(kSmoothWeight);
        // The tenth power favours small factors: s = 618 gives about 0.001, s = 1236 about 0.99.
        factor = std::pow(s / kModulus, 10);
    }
    const UINT since = t - m_start;
    // A period of 0 (a test file may hold one) means a single pulse.
    const UINT phase = m_period != 0 ? since % m_period : since;
    // With period 50, width 10 and start 5, t = 57 has phase 2 and lies in a pulse; t = 65 has
    // phase 10 and gives 0.
    if (phase >= m_width)
        return 0;
    return static_cast<UINT>(m_amplitude * factor);
}
