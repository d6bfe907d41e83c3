#pragma once
#include <functional>
#include <string>

#include "platform/Application.h"
#include "platform/Files.h"

namespace drovaly {

// Another program holding a file (a search indexer, a scanner, a sync client)
// is waited for up to about a second.
inline constexpr int kBusyFileRetries = 20;
inline constexpr std::uint32_t kBusyFileRetryInterval = 50;

// Runs attempt again while it fails because the file it needs is busy (error
// tells), for a short while; true when it succeeded.
bool RetryWhileBusy(IApplication& application, const std::function<bool()>& attempt,
                    const FileError& error);

// Replaces the file with these bytes so that a crash, a power loss or a full
// disk leaves one whole file, the old or the new: the bytes go to name + ".new"
// beside it, are put on the disk, and that file takes the old one's place in
// one step (waited for a moment while another program holds it). False when
// the file could not be replaced; no ".new" file is left behind then.
bool WriteFileAtomically(IFileSystem& files, IApplication& application, const std::string& name,
                         const std::string& bytes);

}  // namespace drovaly
