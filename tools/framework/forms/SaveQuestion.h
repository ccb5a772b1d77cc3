// The question before a tool drops a compilation or list it has not saved.
#pragma once

#include <functional>

namespace Quorvex {

struct FormServices;

// Yes saves (through save), No goes on without; false when cancelled.
bool AskToSaveFirst(FormServices& services, const std::function<void()>& save);

} // namespace Quorvex
