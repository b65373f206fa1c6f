// The same cases against the terminal build, which loads through the terminal's loader.
#include "../load_bitmap_test.cpp"
