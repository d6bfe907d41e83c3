#pragma once
#include "platform/Files.h"
#include "platform/Types.h"

namespace drovaly {

inline constexpr char kJournalFile[] = "HWND.dat";

// Appends count handles to the journal next to the executable (HWND.dat):
// the magic "HWND", the running count, then every handle a hide listed, as
// 32-bit little-endian values. A file that is missing or not a journal is
// begun anew; nothing is written for no handles.
void AppendJournal(IFileSystem& files, const Hwnd32* windows, int count);

}  // namespace drovaly
