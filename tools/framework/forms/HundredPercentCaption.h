// The window caption at the end of a run: "100% <caption>" from a one-shot
// timer, so a progress event still queued (which may say less) cannot
// overwrite it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tools/framework/forms/FormServices.h"

namespace Quorvex {

class IToolMainView;

// A stopped 100 ms one-shot timer; the run starts it when its job ended.
// view: the main window, none while it is not attached; caption: the
// caption the run started from; beforeCaption: the tool's own step at that
// moment, only while the window is there (may be empty).
std::unique_ptr<ITimer> CreateHundredPercentTimer(ITimers& timers, std::function<IToolMainView*()> view,
                                                  std::function<std::string()> caption,
                                                  std::function<void()> beforeCaption = {});

} // namespace Quorvex
