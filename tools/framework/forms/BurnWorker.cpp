/*
 * Runs the engine's blocking burn call on a worker and, once that call has returned, reports only
 * a burn that did not start.
 */
#include "tools/framework/forms/BurnWorker.h"

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/FormServices.h"

namespace Quorvex {

std::unique_ptr<IWorker> StartBurnWorker(FormServices& services, TQuorvexSDK& sdk,
                                         std::function<void(const std::string& error)> notStarted)
{
    // Shared by both callbacks, which run after this function has returned; it stays false until
    // Burn reports true.
    auto started = std::make_shared<bool>(false);
    return services.workers.Start([&sdk, started] { *started = sdk.Burn(); },
                                  [&sdk, started, notStarted = std::move(notStarted)] {
                                      if (!*started)
                                          notStarted(Utf16ToUtf8(sdk.LastErrorText()));
                                  });
}

} // namespace Quorvex
