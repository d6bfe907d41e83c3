// The 32-bit test programs run under qemu-i386 here, where Wine's
// OutputDebugStringA ends the calling process when it unwinds the exception it
// raises. GoogleTest calls it for every failure and every skip, which would
// end the run at the first one and hide the rest. The 32-bit test programs
// take the call to nothing: the import's pointer is defined here, so the
// linker never takes kernel32's.
#include <windows.h>

namespace {
void WINAPI DiscardDebugOutput(LPCSTR) {}
}  // namespace

extern "C" void(WINAPI* const quietOutputDebugStringA)(LPCSTR) __asm__(
    "__imp__OutputDebugStringA@4") = &DiscardDebugOutput;
