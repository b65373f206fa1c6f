// Linked into every test binary. ctest names the source and build folders in the environment;
// a binary run straight from bin/ gets the folders it was built from, so its fixtures, golden
// files and helper programs are found the same way.
#include <cstdlib>

namespace {

const bool kFoldersNamed = [] {
  ::setenv("KIV_SOURCE_DIR", KIV_SOURCE_DIR_DEFAULT, 0);
  ::setenv("KIV_BINARY_DIR", KIV_BINARY_DIR_DEFAULT, 0);
  return true;
}();

}  // namespace
