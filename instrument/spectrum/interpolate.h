// Linear interpolation in a table of points, shared by the filters and the
// evaluation.
#pragma once

namespace yselin {

// y at x on the polyline (xs[i], ys[i]), i < n, xs rising; the end values
// outside it.
inline double Interpolate(double x, const double* xs, const double* ys, int n) {
    if (!(x > xs[0])) return ys[0];
    if (x > xs[n - 1]) return ys[n - 1];
    int i = 1;
    while (i < n - 1 && !(xs[i - 1] < x && x <= xs[i]))
        ++i;
    return ys[i - 1] + (x - xs[i - 1]) * (ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]);
}

} // namespace yselin
