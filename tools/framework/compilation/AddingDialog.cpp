/*
 * Adds dropped files and folders to a compilation's tree while a small window shows the progress.
 * Attach must come before Shown, as it sets the view and creates the timers that run the scan.
 * Each slice takes small steps: an entry of the innermost open folder, or the next dropped path
 * when no folder is open. Steps append elements, update the shared totals and collect warnings for
 * what cannot be read. When nothing is left, or on cancel, the scan closes its folders, reports
 * the warnings and closes the window.
 */
#include "tools/framework/compilation/AddingDialog.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "tools/framework/compilation/DateText.h"
#include "tools/framework/forms/DiscInfoForms.h"

namespace Quorvex {

namespace {

std::string NamePart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // "/home/a.txt" gives "a.txt"; the root "/" gives an empty name, which AddPath refuses.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DateOf(const struct stat& info)
{
    return DateTimeText(LocalDateTime(info.st_mtim.tv_sec));
}

bool HiddenName(const std::string& name)
{
    return !name.empty() && name[0] == '.';
}

// A file is taken only when it can be opened for reading now, so nothing
// unreadable is burned as empty later; no read waits on a pipe.
int OpenForReading(int folder, const char* name)
{
    // O_NONBLOCK keeps the open itself from waiting for a pipe's writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    return openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

} // namespace

void Tfrm_Adding::FolderCloser::operator()(DIR* dir) const
{
    closedir(dir);
}

Tfrm_Adding::Tfrm_Adding(TMainFormContract& main, CompilationState& compilation, std::vector<std::string> paths,
                         AddingVariant variant)
    : m_main(main), m_compilation(compilation), m_paths(std::move(paths)), m_variant(variant)
{
}

Tfrm_Adding::~Tfrm_Adding() = default;

void Tfrm_Adding::Attach(IAddingView& view)
{
    m_view = &view;
    const FormServices& services = m_main.Services();
    view.SetCaption(services.Translate("Strings", "Adding", "Adding"));
    view.SetTexts({services.Translate("v5.1", "Name", "Name:"), services.Translate("v5.1", "Path", "Path:"),
                   services.Translate("Strings", "Files", "Files:"),
                   services.Translate("v18.4", "Warnings", "Warnings:")},
                  services.Translate("Buttons", "Cancel", "Cancel"));
    view.SetWarningCount("0");
    // The scan runs in slices from the event loop, so the window repaints
    // and Cancel is heard between them.
    m_step = m_main.Services().timers.Create(0, false, [this] { Step(); });
    // Runs the first slice; m_step is started just when that slice leaves work, and Finish stops
    // it.
    m_scan = m_main.Services().timers.Create(10, true, [this] {
        if (Step())
            m_step->Start();
    });
}

void Tfrm_Adding::Shown()
{
    m_filesAdded = 0;
    if (m_view)
        m_view->SetFileCount("0");
    m_scan->Start();
}

bool Tfrm_Adding::Step()
{
    // About 20 ms of work a slice: short enough for the window, long
    // enough that the slices' overhead stays small.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    do {
        // Cancel is checked before each step. It ends the scan through Finish like a normal end,
        // so elements added so far stay in the compilation.
        if (m_cancel || !StepOnce()) {
            Finish();
            return false;
        }
    } while (std::chrono::steady_clock::now() < until);
    return true;
}

// Open folders go before the next dropped path. A replacement therefore happens only with no
// folder open, so it cannot remove an element that m_folders still points to.
bool Tfrm_Adding::StepOnce()
{
    if (!m_folders.empty()) {
        ReadNextEntry();
        return true;
    }
    if (m_nextPath < m_paths.size()) {
        AddDroppedPath(m_paths[m_nextPath++]);
        return true;
    }
    return false;
}

void Tfrm_Adding::Finish()
{
    m_step->Stop();
    // Dropping the entries closes their directory handles through FolderCloser, which matters
    // after a cancel in the middle of a folder.
    m_folders.clear();
    m_open.clear();
    ReportWarnings();
    if (m_view)
        m_view->Close();
}

void Tfrm_Adding::AddDroppedPath(std::string path)
{
    CompilationElement& folder = m_compilation.GlobalNode();
    // Trailing slashes would give an empty name; the size test keeps "/" itself whole.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::string name = NamePart(path);
    CompilationElement* existing = GetNode(name, folder);
    // In the spanning variant an empty folder of the same name gives way without a question;
    // clearing the pointer skips the prompt below.
    if (existing && m_variant == AddingVariant::Spanning && existing->IsFolder() && existing->ChildCount() == 0) {
        ReplaceExisting(*existing, name);
        existing = nullptr;
    }
    if (existing) {
        // A plain yes or no holds for one conflict, so the next one asks again; any other answer
        // stays in m_yesNo and is applied without asking.
        if (m_yesNo == raNone || m_yesNo == raYes || m_yesNo == raNo) {
            const FormServices& services = m_main.Services();
            m_yesNo = m_view->AskReplace(
                services.Translate("v8.0", "Exists", "File or folder with following name already exists:") + "\r\r\"" +
                name + "\"\r\r" + services.Translate("v8.0", "Overwrite", "Overwrite?") + "\r");
        }
        if (m_yesNo == raYes || m_yesNo == raYesToAll)
            ReplaceExisting(*existing, name);
        else
            return;
    }
    AddPath(path, name);
}

// Takes an element's share out of the totals, queues its removal where the compilation wants that,
// and then removes it. Removal must come last, because the sums, the path and the source attribute
// are read from the element.
bool Tfrm_Adding::ReplaceExisting(CompilationElement& existing, const std::string& name)
{
    CompilationTotals& totals = m_compilation.Totals();
    if (existing.IsFolder()) {
        const CompilationTotals row = SumFolder(existing, !m_compilation.ContinuesDiscs());
        totals.size -= row.size;
        totals.folders -= row.folders;
        totals.files -= row.files;
    } else {
        if (m_compilation.SizeCounted(existing))
            totals.size -= existing.Size();
        totals.files -= 1;
    }
    if (m_variant == AddingVariant::DataDisc && m_compilation.QueuesChanges(existing))
        m_compilation.Changes().push_back(
            {existing.IsFolder() ? NodePath(existing) : existing.Attribute(CompilationXml::kSource),
             existing.IsFolder() ? SessionChangeKind::kRemoveFolder : SessionChangeKind::kRemoveFile, name});
    return m_compilation.GlobalNode().Remove(existing) != nullptr;
}

void Tfrm_Adding::AddPath(const std::string& path, const std::string& name)
{
    if (path.empty())
        return;
    struct stat info {};
    // stat follows links, so a dropped link to a folder is scanned like the folder itself.
    if (stat(path.c_str(), &info) != 0) {
        Warn(path, std::strerror(errno));
        return;
    }
    // A root folder has no name to put on the disc.
    if (name.empty())
        return;
    CompilationElement& target = m_compilation.GlobalNode();
    if (S_ISDIR(info.st_mode)) {
        DIR* dir = opendir(path.c_str());
        if (!dir) {
            Warn(path, std::strerror(errno));
            return;
        }
        // Counted and appended after opendir has succeeded, so a folder that cannot be opened
        // leaves no empty element behind.
        ++m_compilation.Totals().folders;
        m_view->SetName(name);
        m_view->SetPath(path);
        CompilationElement& element = target.Append(NewFolderElement(name, DateOf(info), HiddenName(name)));
        OpenFolder(dir, path, element, {info.st_dev, info.st_ino});
        return;
    }
    AddFileElement(path, name, target);
}

bool Tfrm_Adding::AddFileElement(const std::string& path, const std::string& name, CompilationElement& parent)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        Warn(path, std::strerror(errno));
        return false;
    }
    // Pipes, sockets and devices are refused here, before the trial open.
    if (!S_ISREG(info.st_mode)) {
        Warn(path, "not a regular file");
        return false;
    }
    const int fd = OpenForReading(AT_FDCWD, path.c_str());
    if (fd < 0) {
        Warn(path, std::strerror(errno));
        return false;
    }
    // The open was just a test of readability; the element keeps the path, not the descriptor.
    close(fd);
    CompilationTotals& totals = m_compilation.Totals();
    ++totals.files;
    totals.size += info.st_size;
    parent.Append(NewFileElement(name, DateOf(info), HiddenName(name), info.st_size, path));
    FileAdded(name);
    return true;
}

// Takes over the open directory handle and makes the folder the innermost one. Its device and
// inode go into m_open, where ReadNextEntry looks for links that lead back up.
void Tfrm_Adding::OpenFolder(DIR* dir, const std::string& path, CompilationElement& element, std::pair<dev_t, ino_t> id)
{
    m_open.insert(id);
    m_folders.push_back({std::unique_ptr<DIR, FolderCloser>(dir), path, &element, id});
}

// One entry of the innermost open folder; at its end the folder closes.
void Tfrm_Adding::ReadNextEntry()
{
    ScanFolderState& top = m_folders.back();
    // readdir returns null both at the end and on an error; errno, cleared before the call, tells
    // them apart.
    errno = 0;
    const dirent* entry = readdir(top.dir.get());
    if (!entry) {
        if (errno != 0)
            Warn(top.path, std::strerror(errno));
        // Forgotten once read, so m_open holds just the chain of folders now open. Two sibling
        // links to the same folder are thus both scanned, and only a link to a folder above is
        // refused.
        m_open.erase(top.id);
        m_folders.pop_back();
        return;
    }
    const std::string name = entry->d_name;
    if (name.empty() || name == "." || name == "..")
        return;
    const int folderFd = dirfd(top.dir.get());
    const std::string path = top.path + "/" + name;
    CompilationElement& parent = *top.element;
    CompilationTotals& totals = m_compilation.Totals();
    struct stat info {};
    // Looks the name up relative to the open folder and, with flags 0, follows links; a dangling
    // link ends in a warning.
    if (fstatat(folderFd, entry->d_name, &info, 0) != 0) {
        Warn(path, std::strerror(errno));
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        const std::pair<dev_t, ino_t> id{info.st_dev, info.st_ino};
        // With /d open, a link /d/x/up to /d has the same device and inode as /d; without this
        // test the scan would descend until some limit stopped it.
        if (m_open.count(id)) {
            Warn(path, "a link back to a folder above it");
            return;
        }
        // A folder needs search permission as well as read: with read alone its names could be
        // listed, but their stat calls would fail one by one.
        if (access(path.c_str(), R_OK | X_OK) != 0) {
            Warn(path, std::strerror(errno));
            return;
        }
        DIR* dir = opendir(path.c_str());
        if (!dir) {
            Warn(path, std::strerror(errno));
            return;
        }
        ++totals.folders;
        m_view->SetName(name);
        m_view->SetPath(path);
        // The new folder is read before the rest of this one, as the
        // listing nests.
        OpenFolder(dir, path, parent.Append(NewFolderElement(name, DateOf(info), HiddenName(name))), id);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        Warn(path, "not a regular file");
        return;
    }
    const int fd = OpenForReading(folderFd, entry->d_name);
    if (fd < 0) {
        Warn(path, std::strerror(errno));
        return;
    }
    close(fd);
    ++totals.files;
    totals.size += info.st_size;
    parent.Append(NewFileElement(name, DateOf(info), HiddenName(name), info.st_size, path));
    FileAdded(name);
}

// m_filesAdded counts the files of this scan, while the totals also cover what the compilation
// held before.
void Tfrm_Adding::FileAdded(const std::string& name)
{
    ++m_filesAdded;
    m_view->SetName(name);
    m_view->SetFileCount(GroupThousands(m_filesAdded));
}

void Tfrm_Adding::ReportWarnings()
{
    if (m_warnings.empty())
        return;
    constexpr std::size_t kShown = 20;
    std::string text = m_main.Services().Translate("Messages2", "NotAdded",
                                                   "These files and folders cannot be read and were not added:") +
                       "\r";
    // Shows at most 20 lines, so a long list cannot outgrow the message; with 25 warnings, 20
    // appear and "..." stands for the other 5.
    for (std::size_t i = 0; i < m_warnings.size() && i < kShown; ++i)
        text += "\r" + m_warnings[i];
    if (m_warnings.size() > kShown)
        text += "\r...";
    m_main.Services().messages.Show(text, MessageKind::Warning, MessageButtons::Ok);
}

// Collects the reason for the report at the end instead of stopping the scan. It needs the
// attached view for the running count.
void Tfrm_Adding::Warn(const std::string& path, const std::string& reason)
{
    m_warnings.push_back(path + ": " + reason);
    m_view->SetWarningCount(GroupThousands(static_cast<long long>(m_warnings.size())));
}

} // namespace Quorvex
