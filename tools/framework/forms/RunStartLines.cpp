/*
 * Opens a recording job's log on the run panel, taking the keep-awake lock first when it is
 * wanted; panel, translations and lock all belong to the caller.
 */
#include "tools/framework/forms/RunStartLines.h"

#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/RunPanel.h"

namespace Quorvex {

void KeepAwakeForRun(RunPanel& panel, const FormServices& services, TSystemCritical& awake, bool keepAwake)
{
    if (!keepAwake)
        return;
    panel.TimedLine(services.Translate("v10.5", "NoSleep", "Anti-sleep mode activated"));
    // Nothing here takes the lock back, so ending it after the run is up to the owner of awake.
    awake.SetIsCritical(true);
}

void RecorderStartLines(RunPanel& panel, const FormServices& services, TSystemCritical& awake, bool keepAwake, bool opc)
{
    KeepAwakeForRun(panel, services, awake, keepAwake);
    if (opc)
        panel.TimedLine(services.Translate("v17.7", "OPCActive", "OPC activated"));
    panel.TimedLine(services.Translate("Captions4", "Preparing", "Preparing recorder..."));
}

} // namespace Quorvex
