// The phase angle atan2(y, x) of many complex values at once, in degrees (-180..180) and single
// precision, for the phase half of the power spectrum: eight values side by side in vector lanes
// instead of one library call per value. Each angle is within two units in the last place of the
// double-precision atan2 before it is rounded to single precision, so the stored degrees are those
// of the library call but for values that lie on a rounding boundary of single precision. Zeros,
// infinities and NaNs take the library call itself.
//
// Threads: any; reads and writes only the caller's arrays.
#pragma once

// degrees[i] = float(atan2(y[i], x[i]) · 180 / pi) for i = 0..n-1.
void Atan2Degrees(const double* y, const double* x, float* degrees, int n);
