#pragma once
// How readable one colour is on another.
#include <cstdint>

// The contrast ratio of two plain 0x00BBGGRR colours as WCAG measures it,
// from 1 (equal) to 21 (black on white).
double ContrastRatio(int32_t a, int32_t b);
