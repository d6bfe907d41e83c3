// A stand-in for a DLL planted beside the executable under a system DLL's
// name: a real library with the exports a caller would look up, so that a
// program loading it by name would have it in its module list.
#include <windows.h>

extern "C" __declspec(dllexport) BOOL WINAPI EnumProcessModules(HANDLE, HMODULE*, DWORD, LPDWORD) {
    return FALSE;
}

extern "C" __declspec(dllexport) DWORD WINAPI GetModuleFileNameExA(HANDLE, HMODULE, LPSTR, DWORD) {
    return 0;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
