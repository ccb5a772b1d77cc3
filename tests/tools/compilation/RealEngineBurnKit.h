// What the tests that burn a compilation through the real engine share:
// views that show nothing, files written into a source tree, and the
// adding, prepare and burn steps as a main window runs them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/compilation/AddingDialog.h"
#include "tools/framework/compilation/PrepareDialog.h"
#include "tools/framework/EventDispatcher.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"

namespace RealEngineBurnKit {

using namespace Quorvex;

class NullAddingView : public IAddingView {
public:
    void SetCaption(const std::string&) override {}
    void SetTexts(const std::vector<std::string>&, const std::string&) override {}
    void SetName(const std::string&) override {}
    void SetPath(const std::string&) override {}
    void SetFileCount(const std::string&) override {}
    void SetWarningCount(const std::string&) override {}
    ReplaceAnswer AskReplace(const std::string&) override { return raNo; }
    void Close() override {}
};

class NullPrepareView : public IPrepareView {
public:
    void SetCancelText(const std::string&) override {}
    void SetStatus(const std::string&) override {}
    void SetCancelEnabled(bool) override {}
    void Close() override {}
};

inline void Write(const std::filesystem::path& path, const std::string& content)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// The real engine over one emulated blank DVD+R (backing "disc.img" in the
// folder), activated with its recorder as the burn device, and a main form.
struct BlankDvdBurner {
    explicit BlankDvdBurner(const std::filesystem::path& folder)
    {
        std::ofstream(folder / "drives.txt") << "[E:]\nvendor = ACME\nproduct = DVD WRITER\nwrites = DVD+R\n"
                                                "medium = DVD+R\nstate = blank\nbacking = disc.img\n";
        setenv("KORVANE_DRIVES", (folder / "drives.txt").c_str(), 1);
        sdk.SetDLLName(KESTROM_LIBRARY);
        sdk.SetActive(true);
        EXPECT_TRUE(sdk.Active()) << sdk.LastError();
        if (sdk.Active() && sdk.GetDevices() && sdk.DeviceCount() == 1)
            sdk.SetBurnDevice(1);
        else
            ADD_FAILURE() << "the emulated recorder is not listed: " << sdk.LastError();
    }
    ~BlankDvdBurner()
    {
        if (sdk.Active())
            sdk.SetActive(false);
    }

    FormFakes::Services fakes;
    std::shared_ptr<OwnerThreadDispatcher> dispatcher = std::make_shared<OwnerThreadDispatcher>();
    TQuorvexSDK sdk{dispatcher};
    TMainFormContract main{sdk, fakes.services};
};

// Scans the paths into the compilation; the adding dialog's warnings.
inline std::vector<std::string> AddPaths(TMainFormContract& main, FormFakes::Timers& timers,
                                         CompilationState& compilation, const std::vector<std::string>& paths)
{
    NullAddingView view;
    Tfrm_Adding adding(main, compilation, paths);
    adding.Attach(view);
    adding.Shown();
    timers.Fire(10);
    timers.FireWhileRunning(0);
    return adding.Warnings();
}

// Hands the compilation to the engine's project as the burn flow does and
// burns it; false with a test failure when either step fails.
inline bool PrepareAndBurn(TMainFormContract& main, FormFakes::Timers& timers, OwnerThreadDispatcher& dispatcher,
                           CompilationState& compilation, PrepareSettings settings)
{
    TQuorvexSDK& sdk = main.Burner();
    settings.totalFiles = compilation.Totals().files;
    NullPrepareView view;
    Tfrm_Prepare prepare(main, compilation.Root(), settings);
    prepare.AddData = true;
    prepare.Attach(view);
    prepare.Shown();
    for (int ticks = 0; ticks < 10 && timers.Fire(100) > 0; ++ticks) {
    }
    EXPECT_EQ(prepare.PrepareErrors(), 0);
    if (prepare.PrepareErrors() != 0)
        return false;
    bool done = false;
    bool jobDone = false;
    std::string failure;
    sdk.Events().OnBurnDone.Set([&](TQuorvexSDK&, const SdkString& error) {
        failure = Utf16ToUtf8(error);
        done = true;
    });
    // The engine takes new calls only once the job has ended, which JobDone
    // (after BurnDone) says.
    sdk.Events().OnJobDone.Set([&](TQuorvexSDK&) { jobDone = true; });
    if (!sdk.Burn()) {
        ADD_FAILURE() << "burn refused: " << sdk.LastError();
        return false;
    }
    dispatcher.PumpUntil([&] { return done && jobDone; });
    EXPECT_EQ(failure, "");
    return failure.empty();
}

} // namespace RealEngineBurnKit
