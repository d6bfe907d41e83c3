#pragma once
#include <string>
#include <vector>

#include "hiding/HiddenList.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/System.h"

namespace drovaly {

// Takes back into the list (empty) the windows that ended runs left hidden,
// as the records of the user's session (and an earlier version's file) tell
// them: each window still there, still hidden and still owned by the same
// process, by id and creation time. The list's record is written when it
// differs from this copy's own, the records taken go, and one that kept
// windows beyond the list keeps only those. True when one of those runs'
// restores would have asked for the password; the list then asks too.
// soundRecorded tells, from the same walk of the session's values, whether
// a record of mutes is among them (see HiddenSound).
bool TakeBackEndedRuns(IDesktop& desktop, IRegistry& registry, IFileSystem& files,
                       const std::vector<std::string>& excludedPaths, HiddenList& list,
                       bool& soundRecorded);

}  // namespace drovaly
