/*
 * Runs one read-back and reports its progress to an IVerifyView and its results to the owner's
 * callbacks. Attach fills the labels, Shown starts a short timer, and Walk then lists the files
 * and hands them to a ReadBackVerifier. The verifier calls back into Started and Checked for the
 * files, and its last handler closes the view. CancelClicked only asks for a stop, so the window
 * stays until the walk has ended.
 */
#include "tools/disc/nimbrel/NimbrelVerify.h"

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/forms/DiscInfoForms.h"
#include "tools/framework/forms/MainFormContract.h"

namespace Quorvex::Nimbrel {

Tfrm_Verify::Tfrm_Verify(TMainFormContract& main, Results results) : m_main(main), m_results(std::move(results)) {}

Tfrm_Verify::~Tfrm_Verify() = default;

void Tfrm_Verify::Attach(IVerifyView& view)
{
    m_view = &view;
    const FormServices& s = m_main.Services();
    m_view->SetCaption(s.Translate("Strings2", "Verifying", "Verifying") + "...");
    m_view->SetLabels(s.Translate("v5.1", "Name", "Name:"), s.Translate("Captions2", "DataColumn2", "Size") + ":",
                      s.Translate("Strings", "Files", "Files:"), s.Translate("Strings", "Errors", "Errors:"),
                      s.Translate("Buttons", "Cancel", "Cancel"));
    m_view->SetFilesCount(0);
    m_view->SetErrorCount(0);
}

void Tfrm_Verify::Shown()
{
    m_timer = m_main.Services().timers.Create(100, true, [this] {
        m_timer->Stop();
        Walk();
    });
    m_timer->Start();
}

// The disc is read where the system has mounted it; a disc that is not
// mounted is read through the engine's own file-system reader.
void Tfrm_Verify::Walk()
{
    // Cancel may be clicked in the 100 ms before this runs, when there is no verifier to stop yet;
    // the flag carries the request here.
    if (m_cancelled) {
        m_view->Close();
        return;
    }
    const char letter = m_main.SelectedDriveLetter();
    m_root = std::string(1, letter) + ":";
    // Moved into whichever verifier is built below; just one of the branches runs.
    ReadBackVerifier::Handlers handlers{
        [this](const ReadBackVerifier::File& file) { Started(file); },
        [this](const ReadBackVerifier::File& file, std::int64_t read) { Checked(file, read); },
        [this] {
            if (m_view)
                m_view->Close();
        }};
    std::vector<ReadBackVerifier::File> files;
    const std::string mountPoint = letter ? m_main.Services().system.MountPoint(letter) : std::string();
    if (!letter) {
        // No drive letter: nothing can be verified.
    } else if (!mountPoint.empty()) {
        files = ReadBackVerifier::ListMounted(mountPoint);
        m_verifier = std::make_unique<ReadBackVerifier>(m_main.Services().workers, mountPoint, std::move(handlers));
    } else {
        TQuorvexSDK& sdk = m_main.Burner();
        try {
            files = ReadBackVerifier::ListLastSession(sdk, m_main.SelectedDrive() + 1);
        } catch (const EQuorvexSDK&) {
            files.clear();
        }
        m_verifier = std::make_unique<ReadBackVerifier>(sdk, std::move(handlers));
    }
    // Still null only when the drive has no letter. The window must be closed here, as no verifier
    // will do it.
    if (!m_verifier) {
        m_view->Close();
        return;
    }
    m_verifier->Start(std::move(files));
}

// Counts a file when its reading begins, so the number includes the file in progress. The owner is
// told even if no view is attached.
void Tfrm_Verify::Started(const ReadBackVerifier::File& file)
{
    ++m_filesChecked;
    if (m_results.checked)
        m_results.checked(m_filesChecked);
    if (!m_view)
        return;
    m_view->SetFilesCount(m_filesChecked);
    m_view->SetFile(m_root + file.path);
    m_view->SetSize(GroupThousands(file.size));
}

void Tfrm_Verify::Checked(const ReadBackVerifier::File& file, std::int64_t read)
{
    if (m_view)
        m_view->SetSize(GroupThousands(file.size));
    // A negative count marks a file that could not be opened, and the first test catches it
    // whatever the size. A 1000-byte file with 400 bytes read is an error; an empty file with 0
    // read is not.
    if (read >= 0 && read >= file.size)
        return;
    ++m_errorCount;
    if (m_view)
        m_view->SetErrorCount(m_errorCount);
    // For "\docs\a.txt" on E: the slash is at 5, giving the name "a.txt" and the folder
    // "E:\docs\". With no backslash, npos + 1 wraps to 0, so the whole path is the name and the
    // folder is just "E:".
    const std::size_t slash = file.path.rfind('\\');
    if (m_results.unreadable)
        m_results.unreadable({file.path.substr(slash + 1), m_root + file.path.substr(0, slash + 1),
                              m_main.Services().Translate("v7.7", "UnableRead", "Unable to read file"), read < 0});
}

void Tfrm_Verify::CancelClicked()
{
    m_cancelled = true;
    // Disabling the button also silences Esc, which the dialog ignores while the button is
    // disabled.
    if (m_view)
        m_view->SetCancelEnabled(false);
    if (m_verifier)
        m_verifier->StopAfterThisFile();
}

} // namespace Quorvex::Nimbrel
