// The lines a burning tool's log opens its job with, and the keep-awake
// lock they announce.
#pragma once

namespace Quorvex {

struct FormServices;
class RunPanel;
class TSystemCritical;

// When the tool keeps the system awake: the lock taken for the run, and
// the log says so.
void KeepAwakeForRun(RunPanel& panel, const FormServices& services, TSystemCritical& awake, bool keepAwake);
// The keep-awake line, "OPC activated" when the power calibration is on,
// then "Preparing recorder...".
void RecorderStartLines(RunPanel& panel, const FormServices& services, TSystemCritical& awake, bool keepAwake,
                        bool opc);

} // namespace Quorvex
