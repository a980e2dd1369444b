/* A host that links the DLLs at build time: it includes the public headers
 * and links the import libraries (MinGW's lib<LIB>.dll.a, or <LIB>.lib in
 * the short form of Microsoft's linker). Every export is imported, and
 * each import must be bound to the address GetProcAddress gives for the
 * decorated name (wine, unlike Windows, starts a program whose imports are
 * missing, binding them to stubs). Exit code 0 means all held. */
#include <stdio.h>
#include <windows.h>

#include "OrvaneFx.h"
#include "ZintuFx.h"

/* Each import's address slot, by the symbol the import library gives it. */
#define IMP_0(name, bytes) "__imp__" #name "@" #bytes
#define IMP_1(name, bytes) "__imp__" #name
#define OFX_EXPORT(ret, name, params, args, bytes, exported, plain) \
  extern void *const imp_##name __asm__(IMP_##plain(name, bytes));
#define ZFX_EXPORT OFX_EXPORT
#include "OrvaneFx_exports.inc"
#include "ZintuFx_exports.inc"
#undef OFX_EXPORT
#undef ZFX_EXPORT

struct bound {
  const char *dll, *exported;
  void *const *slot;
};

static const struct bound table[] = {
#define OFX_EXPORT(ret, name, params, args, bytes, exported, plain) {"OrvaneFx.dll", exported, &imp_##name},
#define ZFX_EXPORT(ret, name, params, args, bytes, exported, plain) {"ZintuFx.dll", exported, &imp_##name},
#include "OrvaneFx_exports.inc"
#include "ZintuFx_exports.inc"
};

int main(void) {
  int failures = 0;
  for (size_t i = 0; i < sizeof table / sizeof table[0]; i++) {
    void *found = (void *)GetProcAddress(GetModuleHandleA(table[i].dll), table[i].exported);
    if (found == NULL || found != *table[i].slot) {
      printf("%s: %s is imported from %p, exported at %p\n", table[i].dll, table[i].exported, *table[i].slot, found);
      failures++;
    }
  }
  /* Calls through the import library, in both conventions. */
  if (speed() != 53) {
    printf("speed() gave %d\n", (int)speed());
    failures++;
  }
  ofx_handle t = Texture_Make(7, 4, 2);
  Texture_Setup(0);
  if (Texture_Width(t) != 4 || Texture_Height(t) != 2) {
    printf("Texture_Make(7, 4, 2) gave %d x %d\n", (int)Texture_Width(t), (int)Texture_Height(t));
    failures++;
  }
  printf("%u exports bound, %d failures\n", (unsigned)(sizeof table / sizeof table[0]), failures);
  return failures != 0;
}
