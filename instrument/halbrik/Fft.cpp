/*
 * Computes a radix-2 transform in place: the constructor prepares the twiddle factors and the
 * index swaps for one size, and Run reorders the data with them, then merges blocks of 2, 4 and so
 * on up to n values.
 */
#include "Fft.h"

#include <cmath>
#include <numbers>

namespace halbrik {

// Both 0 and 1 give 1.
size_t NextPowerOfTwo(size_t n) {
  size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

Fft::Fft(size_t n) : m_n(n), m_twiddle(n / 2) {
  for (size_t k = 0; k < n / 2; ++k) {
    const double a = -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
    m_twiddle[k] = Complex(std::cos(a), std::sin(a));
  }
  // Bit-reversed indexes, counted up in reversed order.
  m_swap.reserve(n);
  for (size_t i = 0, r = 0; i < n; ++i) {
    // Recorded only for r > i, or a second swap would undo the first; n = 8 gives the pairs 1,4
    // and 3,6.
    if (r > i) {
      m_swap.push_back(i);
      m_swap.push_back(r);
    }
    size_t bit = n >> 1;
    while (bit && (r & bit)) {
      r ^= bit;
      bit >>= 1;
    }
    r |= bit;
  }
}

void Fft::Run(Complex* data, bool inverse) const {
  for (size_t i = 0; i < m_swap.size(); i += 2) std::swap(data[m_swap[i]], data[m_swap[i + 1]]);
  for (size_t len = 2; len <= m_n; len <<= 1) {
    const size_t half = len / 2;
    const size_t step = m_n / len;
    for (size_t start = 0; start < m_n; start += len) {
      for (size_t k = 0; k < half; ++k) {
        // The table is made for length n, so shorter blocks skip through it: with n = 8 and len =
        // 4 they use entries 0 and 2.
        Complex w = m_twiddle[k * step];
        if (inverse) w = std::conj(w);
        Complex& a = data[start + k];
        Complex& b = data[start + k + half];
        // Written out: the library's complex product checks for infinities.
        const Complex t(b.real() * w.real() - b.imag() * w.imag(),
                        b.real() * w.imag() + b.imag() * w.real());
        b = a - t;
        a += t;
      }
    }
  }
}

}  // namespace halbrik
