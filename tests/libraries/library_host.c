/* A host that links nothing of ours, as a script host or another program's test harness does:
 * it dlopens every shared library of a build's bin folder (each *.dll and lib*.so), calls one
 * export of the add-in and decoder libraries and binds every ordinal of the add-in libraries. A
 * library that cannot be loaded into a program that did not start with it (static TLS, a
 * missing dependency) fails here.
 *   library_host <bin folder>      exit status 0 when every library loaded and every call answered */
#include <dirent.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int endsWith(const char* name, const char* tail) {
  size_t n = strlen(name), t = strlen(tail);
  return n >= t && strcmp(name + n - t, tail) == 0;
}

static int isSharedLibrary(const char* name) {
  return endsWith(name, ".dll") || (strncmp(name, "lib", 3) == 0 && endsWith(name, ".so"));
}

static void* openIn(const char* folder, const char* name) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", folder, name);
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

static int loadAll(const char* folder) {
  DIR* dir = opendir(folder);
  if (dir == NULL) {
    fprintf(stderr, "cannot read %s\n", folder);
    return 1;
  }
  int loaded = 0, failed = 0;
  for (struct dirent* e; (e = readdir(dir)) != NULL;) {
    if (!isSharedLibrary(e->d_name)) continue;
    void* handle = openIn(folder, e->d_name);
    if (handle == NULL) {
      fprintf(stderr, "FAILED %s: %s\n", e->d_name, dlerror());
      ++failed;
      continue;
    }
    ++loaded;
    /* Kept loaded: a library's thread may still run when dlclose would unmap it. */
  }
  closedir(dir);
  printf("%d libraries loaded, %d failed\n", loaded, failed);
  return failed != 0 || loaded == 0;
}

static void* symbolOf(void* handle, const char* library, const char* name) {
  void* symbol = handle != NULL ? dlsym(handle, name) : NULL;
  if (symbol == NULL) fprintf(stderr, "FAILED %s: no %s\n", library, name);
  return symbol;
}

/* The ordinal table a library exports for callers that bind by ordinal, laid out as the
 * platform's ExportOrdinal: a 16-bit ordinal and the export's name, ended by ordinal 0. Every
 * ordinal from 1 to count must be there once, in order, and name an export of the library. */
struct ExportOrdinal {
  uint16_t ordinal;
  const char* name;
};

static int checkOrdinals(void* handle, const char* library, unsigned count) {
  const struct ExportOrdinal* table = (const struct ExportOrdinal*)symbolOf(handle, library, "KivExportOrdinals");
  if (table == NULL) return 1;
  unsigned n = 0;
  for (; table[n].ordinal != 0; ++n) {
    if (table[n].ordinal != n + 1 || table[n].name == NULL || dlsym(handle, table[n].name) == NULL) {
      fprintf(stderr, "FAILED %s: ordinal %u does not bind an export\n", library, n + 1);
      return 1;
    }
  }
  if (n != count) {
    fprintf(stderr, "FAILED %s: %u ordinals, %u expected\n", library, n, count);
    return 1;
  }
  return 0;
}

/* One export of each library a foreign program calls: each must answer as it does when linked. */
static int callExports(const char* folder) {
  int failures = 0;

  void* sub = openIn(folder, "KivSub.dll");
  int32_t (*checkLong)(const uint16_t*) = (int32_t(*)(const uint16_t*))symbolOf(sub, "KivSub.dll", "KivSub_CheckLong");
  if (checkLong != NULL) {
    static const uint16_t number[] = {'1', '2', '3', 0};
    static const uint16_t word[] = {'1', 'x', '3', 0};
    if (checkLong(number) == checkLong(word)) {
      fprintf(stderr, "FAILED KivSub_CheckLong: \"123\" and \"1x3\" answered alike\n");
      ++failures;
    }
  } else {
    ++failures;
  }

  failures += checkOrdinals(sub, "KivSub.dll", 41);

  void* bc = openIn(folder, "KivBC.dll");
  failures += checkOrdinals(bc, "KivBC.dll", 14);
  uint32_t (*bcOpen)(uint32_t, uint32_t) = (uint32_t(*)(uint32_t, uint32_t))symbolOf(bc, "KivBC.dll", "KivBC_Open");
  int32_t (*bcClose)(uint32_t) = (int32_t(*)(uint32_t))symbolOf(bc, "KivBC.dll", "KivBC_Close");
  if (bcOpen != NULL && bcClose != NULL) {
    uint32_t handle = bcOpen(2, 10);
    if (handle == 0) {
      fprintf(stderr, "FAILED KivBC_Open: no handle\n");
      ++failures;
    } else {
      bcClose(handle);
    }
  } else {
    ++failures;
  }

  void* decoder = openIn(folder, "LzrDecode.dll");
  typedef int32_t (*DecodeReq)(const uint32_t*, const uint32_t*, uint8_t*, uint16_t*, uint16_t, uint16_t, uint16_t);
  DecodeReq req = (DecodeReq)symbolOf(decoder, "LzrDecode.dll", "Decode_Req");
  if (req != NULL) {
    /* Too few widths for any symbol: no read (0), and nothing written as a read. */
    static const uint32_t widths[] = {10, 10, 10};
    uint8_t data[100];
    uint16_t length = 0;
    int32_t code = req(widths, widths + 3, data, &length, 0, 50, 80);
    if (code != 0 || length != 0) {
      fprintf(stderr, "FAILED Decode_Req: code %d length %u for three widths\n", (int)code, (unsigned)length);
      ++failures;
    }
  } else {
    ++failures;
  }
  return failures != 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: library_host <bin folder>\n");
    return 2;
  }
  int status = loadAll(argv[1]);
  status |= callExports(argv[1]);
  return status;
}
