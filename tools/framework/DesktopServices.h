// The desktop's side of task-bar progress and keep-awake on Linux, over
// D-Bus: the launcher entry of the session bus for progress, logind's
// sleep inhibitor on the system bus for keep-awake.
#pragma once

#include <memory>
#include <string>

#include "tools/framework/TaskbarProgress.h"

namespace Quorvex {

// Progress signals for the program's desktop entry ("<id>.desktop") on the
// session bus at the address given (the user's own session bus when
// empty). None when there is no session bus; without a listener the
// signals go nowhere.
std::unique_ptr<ITaskbarList> CreateLauncherEntry(const std::string& desktopId, const std::string& busAddress = {});

// Holds a logind "sleep:idle" inhibitor (its file descriptor) while awake.
// The system bus is opened only when first needed; without it, or when
// logind refuses, the object does nothing.
std::unique_ptr<IKeepAwake> CreateLogindKeepAwake(const std::string& who, const std::string& why,
                                                  const std::string& busAddress = {});

} // namespace Quorvex
