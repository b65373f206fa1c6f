// A program for the process-start tests: writes its arguments, one a line, to the file named
// by KIV_EXEC_CHILD_OUT and exits with the code in KIV_EXEC_CHILD_EXIT.
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
  if (const char* out = std::getenv("KIV_EXEC_CHILD_OUT")) {
    std::ofstream file(out, std::ios::binary);
    for (int i = 0; i < argc; ++i) file << argv[i] << '\n';
  }
  const char* code = std::getenv("KIV_EXEC_CHILD_EXIT");
  return code != nullptr ? std::atoi(code) : 0;
}
