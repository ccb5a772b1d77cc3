// Choosing files and folders: open a file, save a file, choose a folder.
// Presenters ask through this interface; the window programs answer with
// the desktop's dialogs, tests with a fake that gives scripted answers.
#pragma once

#include <string>
#include <vector>

namespace Quorvex {

// One line of a dialog's type box: "Korvane compilation" with {"*.vxcl"}.
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

struct FileRequest {
    std::string caption;             // empty: the dialog's own
    std::vector<FileFilter> filters; // empty: every file
    std::string folder;              // where the dialog starts; empty: its own choice
    std::string fileName;            // proposed name (save)
};

class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    // Each returns the chosen path, empty when the user cancelled.
    virtual std::string OpenFile(const FileRequest& request) = 0;
    // Several files at once, in the order chosen; none when cancelled.
    virtual std::vector<std::string> OpenFiles(const FileRequest& request)
    {
        std::string path = OpenFile(request);
        return path.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::move(path)};
    }
    // A name typed without an extension gets the chosen filter's first one.
    virtual std::string SaveFile(const FileRequest& request) = 0;
    // acceptText: the confirm button's text; empty: the dialog's own.
    virtual std::string ChooseFolder(const std::string& caption, const std::string& folder,
                                     const std::string& acceptText = {}) = 0;
};

// The extension a saved name gets when it has none: ".vxcl" for "*.vxcl";
// empty for "*" or "*.*".
std::string DefaultExtension(const FileFilter& filter);

// The path with the filter's extension added when its file name has no
// extension of its own.
std::string WithDefaultExtension(const std::string& path, const FileFilter& filter);

} // namespace Quorvex
