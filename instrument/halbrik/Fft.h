// A plain radix-2 complex transform for the engine stand-in.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace halbrik {

using Complex = std::complex<double>;

class Fft {
 public:
  // n must be a power of two.
  explicit Fft(size_t n);
  size_t Size() const { return m_n; }
  // In place; the inverse is not scaled by 1/n.
  void Forward(Complex* data) const { Run(data, false); }
  void Inverse(Complex* data) const { Run(data, true); }

 private:
  void Run(Complex* data, bool inverse) const;
  size_t m_n;
  std::vector<Complex> m_twiddle;  // e^(-2 pi i k / n), k < n / 2
  std::vector<size_t> m_swap;      // pairs of indexes to exchange
};

size_t NextPowerOfTwo(size_t n);

}  // namespace halbrik
