/* A shared library that leaves a mark when it is loaded: the file probe-ran in the folder that
 * KIV_ROOT names. Tests hand its path to statements that try to load a library into the data
 * server; the mark must never appear. */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

__attribute__((constructor)) static void LeaveMark(void) {
  const char* root = getenv("KIV_ROOT");
  if (root == NULL) return;
  char path[4096];
  const size_t length = strlen(root);
  if (length + sizeof "/probe-ran" > sizeof path) return;
  memcpy(path, root, length);
  memcpy(path + length, "/probe-ran", sizeof "/probe-ran");
  const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) close(fd);
}
