// The engine's burn of the project it holds, on a worker thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Quorvex {

struct FormServices;
class IWorker;
class TQuorvexSDK;

// A job that never started reports no end of its own: notStarted then
// hears the engine's error, on the GUI thread. The worker lives as long
// as the returned handle.
std::unique_ptr<IWorker> StartBurnWorker(FormServices& services, TQuorvexSDK& sdk,
                                         std::function<void(const std::string& error)> notStarted);

} // namespace Quorvex
