/* Redirects a loaded module's calls to a function it imports from a DLL
 * (say a library's glBegin from opengl32.dll) by rewriting its import
 * address table. Only calls made through the import table are caught:
 * GetProcAddress'd pointers, such as GLEW's entry points, are not. */
#ifndef ORVANE_IAT_HOOK_H
#define ORVANE_IAT_HOOK_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Points every import of `func` from `dll` (case-insensitive, e.g.
 * "opengl32.dll") in `module` at `hook`. Returns the pointer that was
 * there before (the real function, or an earlier hook), or NULL when the
 * module imports no such function. Calling it again with the returned
 * pointer undoes the hook. */
void *iat_hook(HMODULE module, const char *dll, const char *func, void *hook);

#ifdef __cplusplus
}
#endif

#endif
