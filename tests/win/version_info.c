/* Reads a DLL's version resource back through GetFileVersionInfo, as
 * Explorer's Properties > Details does, and checks it against the build:
 *
 *   version_info DLL MAJOR.MINOR.PATCH
 *
 * The fixed part must hold MAJOR.MINOR.PATCH.0 as file and product version
 * and mark a DLL; the US-English strings must give the same version, the
 * DLL's own file name as OriginalFilename, a description and a copyright
 * line that names the licence. Prints each field; exit 0 when all hold. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

static int failures;

static void expect(int ok, const char *what) {
  if (!ok) {
    printf("version_info: FAILED: %s\n", what);
    ++failures;
  }
}

static const char *string_value(void *info, const char *name) {
  char path[96];
  char *value = NULL;
  UINT len = 0;
  snprintf(path, sizeof path, "\\StringFileInfo\\040904B0\\%s", name);
  if (!VerQueryValueA(info, path, (void **)&value, &len) || len == 0) return "";
  printf("  %-17s %s\n", name, value);
  return value;
}

int main(int argc, char **argv) {
  unsigned major, minor, patch;
  if (argc != 3 || sscanf(argv[2], "%u.%u.%u", &major, &minor, &patch) != 3) {
    fprintf(stderr, "usage: version_info DLL MAJOR.MINOR.PATCH\n");
    return 2;
  }
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(argv[1], &ignored);
  static char info[65536];
  if (size == 0 || size > sizeof info || !GetFileVersionInfoA(argv[1], 0, size, info)) {
    printf("version_info: %s has no version resource (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  VS_FIXEDFILEINFO *fixed = NULL;
  UINT len = 0;
  if (!VerQueryValueA(info, "\\", (void **)&fixed, &len) || len < sizeof *fixed) {
    printf("version_info: no fixed part\n");
    return 1;
  }
  const DWORD want_ms = MAKELONG(minor, major), want_ls = MAKELONG(0, patch);
  printf("  file version      %u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
         HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
  expect(fixed->dwSignature == 0xFEEF04BD, "fixed-part signature");
  expect(fixed->dwFileVersionMS == want_ms && fixed->dwFileVersionLS == want_ls, "file version");
  expect(fixed->dwProductVersionMS == want_ms && fixed->dwProductVersionLS == want_ls, "product version");
  expect(fixed->dwFileType == VFT_DLL, "file type DLL");

  const char *base = strrchr(argv[1], '\\');
  const char *slash = strrchr(argv[1], '/');
  if (!base || (slash && slash > base)) base = slash;
  base = base ? base + 1 : argv[1];
  expect(strcmp(string_value(info, "FileVersion"), argv[2]) == 0, "FileVersion string");
  expect(strcmp(string_value(info, "ProductVersion"), argv[2]) == 0, "ProductVersion string");
  expect(_stricmp(string_value(info, "OriginalFilename"), base) == 0, "OriginalFilename is the DLL's name");
  expect(strlen(string_value(info, "FileDescription")) > 8, "FileDescription");
  const char *copyright = string_value(info, "LegalCopyright");
  expect(strstr(copyright, "Copyright") != NULL && strstr(copyright, "zlib") != NULL,
         "LegalCopyright names the zlib licence");
  string_value(info, "ProductName");
  return failures ? 1 : 0;
}
