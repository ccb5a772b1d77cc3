#include "engine/api/dialogs/DialogViews.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace RavIZA::Dialogs {

namespace {

constexpr const char* kLibraryName = "libKestromDialogs.so";

// Looked up by name so the engine links no Qt: the application object's
// instance pointer, and a function only a widgets application has.
constexpr const char* kApplicationInstance = "_ZN16QCoreApplication4selfE";
constexpr const char* kWidgetsApplication = "_ZN12QApplication4execEv";

bool QtApplicationRuns()
{
    auto* const* instance = reinterpret_cast<void* const*>(dlsym(RTLD_DEFAULT, kApplicationInstance));
    return instance && *instance && dlsym(RTLD_DEFAULT, kWidgetsApplication);
}

// The window library sits beside the module holding this code (the engine
// library); failing that the loader's own search finds it.
void* OpenLibrary()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&QtApplicationRuns), &info) && info.dli_fname) {
        std::string path = info.dli_fname;
        const std::size_t slash = path.rfind('/');
        path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kLibraryName;
        if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return handle;
    }
    return dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
}

DialogViews LoadViews()
{
    DialogViews views{};
    void* handle = OpenLibrary();
    if (!handle)
        return views;
    views.guiReady = reinterpret_cast<bool (*)()>(dlsym(handle, KESTROM_DIALOGS_GUI_READY));
    views.run = reinterpret_cast<void (*)(DialogPresenter&)>(dlsym(handle, KESTROM_DIALOGS_RUN));
    if (!views.guiReady || !views.run)
        views = DialogViews{};
    return views;
}

} // namespace

const DialogViews* AvailableDialogViews()
{
    if (!QtApplicationRuns())
        return nullptr;
    static std::once_flag once;
    static DialogViews views{};
    std::call_once(once, [] { views = LoadViews(); });
    if (!views.guiReady || !views.guiReady())
        return nullptr;
    return &views;
}

} // namespace RavIZA::Dialogs
