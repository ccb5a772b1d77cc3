/*
 * Holds the state the shared forms read and write through one object, and turns drive choice, log
 * saving and shutdown into calls on the burner and the services. RunStartup ties the parts
 * together: the start-up form reports back through the init message, and an empty message lets the
 * first drive be selected and its disc read. Drive positions count from 0 here and from 1 in the
 * burner. The log view is optional, and logging does nothing until one is attached.
 */
#include "tools/framework/forms/MainFormContract.h"

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/SettingsFile.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/StartupForms.h"

namespace Quorvex {

TMainFormContract::TMainFormContract(TQuorvexSDK& burner, FormServices& services)
    : m_burner(burner), m_services(services)
{
}

char TMainFormContract::SelectedDriveLetter() const
{
    return DriveLetter(m_selectedDrive);
}

char TMainFormContract::DriveLetter(int index) const
{
    // The range check also covers -1, the value for no selection. An item such as "E: VENDOR
    // PRODUCT" gives 'E'.
    if (index < 0 || index >= static_cast<int>(m_driveItems.size()) ||
        m_driveItems[static_cast<std::size_t>(index)].empty())
        return 0;
    return m_driveItems[static_cast<std::size_t>(index)][0];
}

void TMainFormContract::AddToLog(const std::string& line, std::uint32_t color)
{
    if (m_log)
        AppendToLog(*m_log, line, color);
}

std::string TMainFormContract::LogFilePath() const
{
    return m_services.system.AppDataFolder() + "/Korvane/Korvane/log.txt";
}

void TMainFormContract::SaveLogFile(bool always)
{
    // The settings are loaded again on each call, so the option is taken from the file as it is
    // now. A missing SaveLog entry counts as on.
    TSettingsFile settings(m_services.settingsPath);
    settings.Load();
    if (always || settings.ReadBool(SettingsKeys::kMainSection, SettingsKeys::kSaveLog, true))
        WriteLogFile();
}

void TMainFormContract::WriteLogFile()
{
    // With no log attached, the file of an earlier run stays as it is.
    if (!m_log)
        return;
    const std::string path = LogFilePath();
    MakeFolder(path.substr(0, path.rfind('/')));
    WriteFileAtomically(path, m_log->PlainText());
}

std::string TMainFormContract::DiscType() const
{
    const TMediumInfo& medium = m_burner.MediumInformation();
    if (medium.MediumTypeCode == mtcDVD_RW_RO || medium.MediumTypeCode == mtcDVD_RW_SR)
        return "DVD-RW";
    return Utf16ToUtf8(medium.MediumType);
}

bool TMainFormContract::DismountVolume(char drive, bool eject)
{
    return m_services.system.DismountVolume(drive, eject);
}

bool TMainFormContract::ShutDownWindows()
{
    return m_services.system.PowerOff();
}

void TMainFormContract::SelectDrive(int index)
{
    // Position 0 becomes device 1. With -1 only the selection is cleared, and the burner keeps the
    // device it had.
    m_selectedDrive = index;
    if (index >= 0)
        m_burner.SetBurnDevice(index + 1);
}

bool TMainFormContract::RunStartup(IFormRunner& forms, bool readDisc)
{
    // Cleared first because an empty message is the sole sign of success below; text left from an
    // earlier start would read as a failure.
    m_initMessage.clear();
    {
        // The inner block destroys the start-up form before any further form is run.
        Tfrm_Init init(*this);
        forms.Run(init);
    }
    if (!m_initMessage.empty()) {
        Tfrm_InitFix fix(*this);
        fix.SetCaption(m_initMessage);
        // Nobody is there to read the hints: the failure ends the run.
        if (m_services.messages.Unattended())
            m_services.messages.Show(fix.Summary(), MessageKind::Error, MessageButtons::Ok);
        else
            forms.Run(fix);
        return false;
    }
    // A start can succeed with an empty drive list, and then nothing is selected. The selection
    // comes before the disc form, which works on the chosen drive.
    SelectDrive(m_driveItems.empty() ? -1 : 0);
    if (readDisc) {
        Tfrm_ReadDisc read(*this);
        forms.Run(read);
    }
    return true;
}

// Does nothing unless a tool overrides it, so tools without a compilation need not.
void TMainFormContract::AddFiles(const std::vector<std::string>&) {}

} // namespace Quorvex
