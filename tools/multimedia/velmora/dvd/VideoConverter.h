// Converts one source video into a DVD program stream at a time and reports
// its progress; the conversion dialog drives it, tests drive a fake.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Velmora {

struct ConvertProgress {
    std::int64_t currentSize = 0;     // bytes written so far
    std::int64_t currentDuration = 0; // of the output so far; only the ratio
    std::int64_t totalDuration = 0;   // to the total counts; 0 when unknown
};

struct ConvertEnd {
    bool failed = false;
    std::string message; // why it failed
};

class IVideoConverter {
public:
    virtual ~IVideoConverter() = default;
    // The converting programs or libraries are at hand; else false with
    // the reason in LastError.
    virtual bool Ready() = 0;
    // Opens and probes a source; false with the reason in LastError.
    virtual bool Load(const std::string& source) = 0;
    virtual std::string LastError() const = 0;
    // Starts converting the last source loaded into target with the output
    // options (blank-separated). The notices then arrive on the GUI thread,
    // the end notice last. False, with LastError, when it cannot start.
    virtual bool Start(const std::string& source, const std::string& target, const std::string& options,
                       std::function<void(const ConvertProgress&)> onProgress,
                       std::function<void(const ConvertEnd&)> onEnd) = 0;
    // Stops a running conversion and waits for it; no notice follows.
    virtual void Stop() = 0;
};

} // namespace Velmora
