#include "iat_hook.h"

#include <string.h>

static void *rva(HMODULE base, DWORD off) { return (BYTE *)base + off; }

static int write_slot(void **slot, void *value) {
  DWORD old;
  /* Some linkers put the import table in a read-only section. */
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) return 0;
  *slot = value;
  VirtualProtect(slot, sizeof *slot, old, &old);
  return 1;
}

void *iat_hook(HMODULE module, const char *dll, const char *func, void *hook) {
  IMAGE_DOS_HEADER *dos = (IMAGE_DOS_HEADER *)module;
  if (!module || dos->e_magic != IMAGE_DOS_SIGNATURE) return NULL;
  IMAGE_NT_HEADERS *nt = rva(module, dos->e_lfanew);
  IMAGE_DATA_DIRECTORY dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return NULL;

  /* Fallback for descriptors without a name table: match by address. */
  HMODULE target = GetModuleHandleA(dll);
  void *real = target ? (void *)(INT_PTR)GetProcAddress(target, func) : NULL;

  void *previous = NULL;
  /* A DLL can appear in more than one descriptor (one per import library
   * that named it), so all are patched. */
  for (IMAGE_IMPORT_DESCRIPTOR *d = rva(module, dir.VirtualAddress); d->Name; d++) {
    if (lstrcmpiA(rva(module, d->Name), dll) != 0) continue;
    IMAGE_THUNK_DATA *slot = rva(module, d->FirstThunk);
    IMAGE_THUNK_DATA *name = d->OriginalFirstThunk ? rva(module, d->OriginalFirstThunk) : NULL;
    for (; slot->u1.Function; slot++, name = name ? name + 1 : NULL) {
      int match;
      if (name && !IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) {
        IMAGE_IMPORT_BY_NAME *ibn = rva(module, (DWORD)name->u1.AddressOfData);
        match = strcmp((const char *)ibn->Name, func) == 0;
      } else {
        match = real && (void *)slot->u1.Function == real;
      }
      if (!match) continue;
      void *old = (void *)slot->u1.Function;
      if (write_slot((void **)&slot->u1.Function, hook) && !previous) previous = old;
    }
  }
  return previous;
}
