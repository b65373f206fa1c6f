// The layout passes that turn the fields of a screen, once their tokens are read, into
// controls with kinds, ids, data types, captions, coordinates and pages on a screen 240 pixels
// wide. The runtime creates every window at these coordinates and shows page n by sliding the
// controls 240 * (n - 1) pixels to the left.
#pragma once

#include "kivgene/control_man.h"

namespace kiv::gene {

inline constexpr int kScreenWidth = 240;
inline constexpr int kCaptionX = 5;
inline constexpr int kCaptionHeight = 20;
inline constexpr int kFieldHeight = 26;
inline constexpr int kRowStepAtCaption = 32;
inline constexpr int kRowStepAtField = 22;
inline constexpr int kPageDepth = 225;
inline constexpr int kPageTop = 42;

// Pixels of n display characters: the per-character factor of n times n, cut to a whole number.
int WidthOfChars(int n);

// Passes 1 to 9 in their fixed order; each sees the results of the ones before it.
void RunLayoutPasses(CKivGeneMan& manager);

}  // namespace kiv::gene
