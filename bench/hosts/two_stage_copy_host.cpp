// The disc copier's two-stage flow through the tools' wrapper, without a
// window: the source drive's disc read into an ISO image, the engine
// restarted, the image burned onto the destination drive, as the copier
// does it. Arguments: library, source device number, destination device
// number, image path. Exit code 1 when a stage failed.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s library source destination image\n", argv[0]);
        return 2;
    }
    const int source = std::atoi(argv[2]);
    const int destination = std::atoi(argv[3]);
    const SdkString image = Utf8ToUtf16(argv[4]);
    auto dispatcher = std::make_shared<OwnerThreadDispatcher>();
    TQuorvexSDK sdk(dispatcher);
    sdk.SetDLLName(argv[1]);
    bool done = false;
    std::string error;
    sdk.Events().OnBurnDone.Set([&](TQuorvexSDK&, const SdkString& text) {
        error = Utf16ToUtf8(text);
        done = true;
    });
    auto stage = [&](const char* name, bool started) {
        if (started) {
            dispatcher->PumpUntil([&] { return done; });
            done = false;
        } else {
            error = Utf16ToUtf8(sdk.LastErrorText());
        }
        if (!started || !error.empty()) {
            std::fprintf(stderr, "%s failed: %s\n", name, error.c_str());
            return false;
        }
        return true;
    };
    sdk.SetActive(true);
    if (!sdk.Active() || !sdk.GetDevices())
        return 1;
    sdk.SetBurnDevice(source);
    sdk.SetReadDevice(source);
    if (!stage("image", sdk.CreateImage(image, u"", ffISO, TImageTypes{ffISO}, 8, true)))
        return 1;
    sdk.ClearAll();
    sdk.SetActive(false);
    sdk.SetActive(true);
    sdk.GetDevices();
    sdk.SetBurnDevice(destination);
    sdk.SetProjectType(ptUDFDVD);
    if (!stage("burn", sdk.BurnISO(image)))
        return 1;
    sdk.SetActive(false);
    dispatcher->Close();
    return 0;
}
