/*
 * Brings the engine up while a wait panel shows, and explains the failure when that does not work.
 * In Tfrm_Init a short timer starts a worker, the worker activates the engine and collects the
 * drive names, and Finished hands message and names to the main form and closes the panel.
 * Tfrm_InitFix then picks its wording by comparing its caption with kNoDriveMessage: that text
 * leads to advice about drives, and another one is shown as it stands with advice to re-install.
 */
#include "tools/framework/forms/StartupForms.h"

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"

namespace Quorvex {

// ---- Tfrm_Init

Tfrm_Init::Tfrm_Init(TMainFormContract& main) : m_main(main) {}

// The worker's callbacks capture this object, so it has to end while the members are still alive.
Tfrm_Init::~Tfrm_Init()
{
    m_worker.reset(); // waits for the worker before the state it writes goes
}

void Tfrm_Init::Attach(IWaitPanelView& view)
{
    m_view = &view;
    m_view->SetText(m_main.Services().Translate("v3.0", "Scan", "Scanning drives, please wait..."));
}

void Tfrm_Init::Shown()
{
    const FormServices& services = m_main.Services();
    m_activationFailure = services.Translate("v3.0", "NoSDK", "Unable to initialize SDK");
    m_listFailure = services.Translate("v15.5", "SCSIError", "SCSI error");
    m_timer = m_main.Services().timers.Create(10, true, [this] { StartWorker(); });
    m_timer->Start();
}

void Tfrm_Init::StartWorker()
{
    // Stopping the timer first keeps a second tick from replacing the worker that is about to
    // start.
    m_timer->Stop();
    m_worker = m_main.Services().workers.Start([this] { Work(); }, [this] { Finished(); });
}

// Leaves its result in m_message and m_items only and touches no view, because it runs off the GUI
// thread. An empty message means that drives were listed.
void Tfrm_Init::Work()
{
    TQuorvexSDK& sdk = m_main.Burner();
    sdk.SetActive(true);
    // Both checks count: an error code or an engine that stayed inactive ends the start before the
    // device list is asked for.
    if (sdk.LastError() != 0 || !sdk.Active()) {
        m_message = m_activationFailure;
        return;
    }
    try {
        ListDrives();
    } catch (const EQuorvexSDK&) {
        // The wrapper refuses calls when re-activating over the other
        // interface failed: that is no drive either.
        m_items.clear();
        m_message = kNoDriveMessage;
    }
}

// Searches in three steps, each taken only if the one before found no device: the engine's initial
// selection, then all optical drives, then the same search over the other interface. Only a
// failure of the first GetDevices is reported with its error code; after the later calls the
// device count alone decides.
void Tfrm_Init::ListDrives()
{
    TQuorvexSDK& sdk = m_main.Burner();
    if (!sdk.GetDevices()) {
        m_message = m_listFailure + " " + std::to_string(sdk.LastError());
        return;
    }
    if (sdk.DeviceCount() < 1) {
        sdk.SetBurningDevicesOnly(false); // every optical drive, not only recorders
        sdk.GetDevices();
    }
    if (sdk.DeviceCount() < 1) {
        // The engine is taken down before the interface is switched and brought up again
        // afterwards, so the search that follows runs over the new interface.
        sdk.SetActive(false);
        sdk.SetInitASPIType(atWinASPI);
        sdk.SetASPIType(atWinASPI);
        sdk.SetActive(true);
        sdk.GetDevices();
        if (sdk.DeviceCount() < 1) {
            m_message = kNoDriveMessage;
            return;
        }
    }
    for (std::int32_t i = 1; i <= sdk.DeviceCount(); ++i) {
        sdk.GetDeviceInfo(i);
        // Only the first character of the entry is kept, as the drive letter, so a row reads like
        // "E: VENDOR PRODUCT".
        const SdkString name = sdk.GetDevicesEntry(i);
        const TDeviceInfo& info = sdk.GetDeviceInfoEntry(i);
        m_items.push_back(Utf16ToUtf8(name.substr(0, 1)) + ": " + Utf16ToUtf8(info.VendorID) + " " +
                          Utf16ToUtf8(info.ProductID));
    }
}

// Takes over the worker's results once it has ended. The main form has its message and drive rows
// before the panel closes, so whoever waits for the closing finds both in place.
void Tfrm_Init::Finished()
{
    m_main.SetInitMessage(m_message);
    for (std::string& item : m_items)
        m_main.DriveItems().push_back(std::move(item));
    m_items.clear();
    if (m_view)
        m_view->Close();
}

// ---- Tfrm_InitFix

Tfrm_InitFix::Tfrm_InitFix(TMainFormContract& main) : m_main(main) {}

// Must run before Shown, which uses the view without testing it. The caption and message set here
// are replaced there.
void Tfrm_InitFix::Attach(IInitFixView& view)
{
    m_view = &view;
    const FormServices& services = m_main.Services();
    m_view->SetCaption(m_caption);
    m_view->SetMessage(services.Translate("v15.5", "InitFailed", "Initialization failed"));
    m_view->SetCloseText(services.Translate("Buttons", "Close", "Close"));
}

void Tfrm_InitFix::AddToLog(const std::string& line, std::uint32_t color)
{
    AppendToLog(m_view->Log(), line, color);
}

void Tfrm_InitFix::Shown()
{
    FormServices& services = m_main.Services();
    const std::string error = services.Translate("v6.4", "Error", "Error");
    // The caption doubles as the failure kind, so it has to equal kNoDriveMessage exactly to reach
    // the drive advice below.
    if (m_caption != kNoDriveMessage) {
        m_view->SetMessage(m_caption);
        m_view->SetCaption(error);
        AddToLog(m_caption, LogColor::Red);
        AddToLog("", LogColor::Default);
        AddToLog(services.Translate("Trial", "NotFound", "The application DLL could not be found."), LogColor::Default);
        AddToLog("", LogColor::Default);
        AddToLog(services.Translate("v3.0", "Reinstall", "Try to re-install the software."), LogColor::Green);
        return;
    }
    const std::string failed = services.Translate("v15.5", "InitFailed", "Initialization failed");
    m_view->SetCaption(error + " 452");
    m_view->SetMessage(failed);
    AddToLog(failed + " 452", LogColor::Red);
    AddToLog(DriveProblem(), LogColor::Red);
    // The hint follows the same test as DriveProblem: a drive that is present points to access
    // settings, an absent one to the connection.
    if (services.system.HasCDROMDrive()) {
        AddToLog("", LogColor::Default);
        AddToLog(services.Translate("v15.5", "Security",
                                    "Check system security settings and allow access to optical drive."),
                 LogColor::Navy);
    } else {
        AddToLog("", LogColor::Default);
        AddToLog(
            services.Translate("v15.5", "Connected", "Make sure that optical device is connected to the computer."),
            LogColor::Navy);
    }
    AddToLog("", LogColor::Default);
    // Drives are opened as /dev/srN: the user needs read and write access
    // to them, which the "cdrom" group gives.
    if (!services.system.MayUseOpticalDrives())
        AddToLog(services.Translate("v10.3", "DriveAccess",
                                    "Give your user read and write access to the drive (/dev/srN): add it to "
                                    "the \"cdrom\" group and log in again."),
                 LogColor::Green);
}

std::string Tfrm_InitFix::DriveProblem() const
{
    const FormServices& services = m_main.Services();
    return services.system.HasCDROMDrive()
               ? services.Translate("v15.5", "NoAccess", "Optical drive found, but cannot be accessed")
               : services.Translate("v15.5", "NoDrive", "Optical drive cannot be detected");
}

// Uses the same caption test as Shown but needs no view, so it also works when the form was never
// attached.
std::string Tfrm_InitFix::Summary() const
{
    if (m_caption != kNoDriveMessage)
        return m_caption;
    return m_main.Services().Translate("v15.5", "InitFailed", "Initialization failed") + " 452: " + DriveProblem();
}

void Tfrm_InitFix::CloseClicked()
{
    if (m_view)
        m_view->Close();
}

} // namespace Quorvex
