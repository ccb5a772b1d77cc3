// The engine's own dialogs. They need a Qt widgets application in the host
// process and are called on its GUI thread; anywhere else they answer 143
// at once instead of waiting for a window that cannot be shown.
#include "engine/api/dialogs/BurnPresenter.h"
#include "engine/api/dialogs/DialogViews.h"
#include "engine/api/dialogs/ErasePresenter.h"
#include "engine/api/dialogs/ExportDialogEngine.h"
#include "engine/api/dialogs/MultiDevicePresenter.h"
#include "engine/api/dialogs/NetworkTagsPresenter.h"
#include "engine/api/exports/ExportFrame.h"
#include "engine/api/exports/DialogsAllowed.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/files/HostPath.h"
#include "engine/support/public/kestrom.h"

using namespace RavIZA;

namespace {

std::u16string Plain(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

// Runs a dialog over the engine object: 1 before the first Initialize,
// 3 without an engine object, 143 without a GUI.
template <class Body>
int32_t WithDialogs(Body&& body)
{
    if (!DialogsAllowed())
        return ErrNotAllowed;
    EngineCall call;
    if (!call)
        return ErrBadRequest;
    const Dialogs::DialogViews* views = Dialogs::AvailableDialogViews();
    if (!views)
        return ErrNotSupported;
    try {
        Dialogs::ExportDialogEngine engine(*call.engine());
        return body(engine, *views);
    } catch (const KException& error) {
        return ReportFailureWithValues(&call->Events(), error);
    } catch (...) {
        return CodeOfCaughtException("dialog call", ErrGeneral);
    }
}

} // namespace

KESTROM_API int32_t EraseDialog(const char16_t* caption)
{
    return WithDialogs([&](Dialogs::IDialogEngine& engine, const Dialogs::DialogViews& views) {
        Dialogs::ErasePresenter dialog(engine, Plain(caption));
        views.run(dialog);
        return static_cast<int32_t>(ErrNone);
    });
}

KESTROM_API int32_t MultiDeviceDialog(void)
{
    return WithDialogs([&](Dialogs::IDialogEngine& engine, const Dialogs::DialogViews& views) {
        Dialogs::MultiDevicePresenter dialog(engine);
        views.run(dialog);
        return static_cast<int32_t>(dialog.Result());
    });
}

KESTROM_API int32_t TagsFromNetworkDialog(int32_t device, int32_t* handle)
{
    // Unlike the other dialogs it needs an engine object: 1 without one.
    if (!handle || !EngineCall())
        return ErrNotAllowed;
    return WithDialogs([&](Dialogs::IDialogEngine& engine, const Dialogs::DialogViews& views) {
        Dialogs::NetworkTagsPresenter dialog(engine, device);
        views.run(dialog);
        auto entry = dialog.TakeEntry();
        if (dialog.Result() == ErrNone && entry)
            *handle = engine.KeepNetworkTags(std::move(entry));
        return static_cast<int32_t>(dialog.Result());
    });
}

KESTROM_API int32_t BurnDialog(int32_t autoRun, int32_t openSettings, int32_t viewSettings, const char16_t* caption,
                               const char16_t* imagePath)
{
    if (DialogsAllowed() && imagePath && *imagePath && !CheckPath(Wide(imagePath), false))
        return ErrInvalidPath;
    return WithDialogs([&](Dialogs::IDialogEngine& engine, const Dialogs::DialogViews& views) {
        Dialogs::BurnPresenter dialog(
            engine, {Flag(autoRun), Flag(openSettings), Flag(viewSettings), Plain(caption), Plain(imagePath)});
        views.run(dialog);
        return static_cast<int32_t>(ErrNone);
    });
}
