/*
 * Builds the one-shot timer that puts "100% " in front of the window caption; the window and the
 * caption are asked for when it fires, not when it is created.
 */
#include "tools/framework/forms/HundredPercentCaption.h"

#include "tools/framework/forms/ToolMainForm.h"

namespace Quorvex {

std::unique_ptr<ITimer> CreateHundredPercentTimer(ITimers& timers, std::function<IToolMainView*()> view,
                                                  std::function<std::string()> caption,
                                                  std::function<void()> beforeCaption)
{
    return timers.Create(100, true,
                         [view = std::move(view), caption = std::move(caption), before = std::move(beforeCaption)] {
                             IToolMainView* window = view();
                             if (!window)
                                 return;
                             // An empty std::function throws when it is called, so the optional
                             // step is tested first.
                             if (before)
                                 before();
                             window->SetCaption("100% " + caption());
                         });
}

} // namespace Quorvex
