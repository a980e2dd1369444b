// The Windows loader's entry point: attaching and detaching need nothing, so
// it only reports success. Every static is constant-initialised, so no code
// runs at load time; nothing is released at unload either.
#ifdef _WIN32
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
