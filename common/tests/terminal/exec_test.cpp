// The same cases against the terminal build, whose command line holds the arguments alone.
#include "../exec_test.cpp"
