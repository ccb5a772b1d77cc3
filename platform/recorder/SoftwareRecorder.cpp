#include "platform/recorder/SoftwareRecorder.h"

#include "platform/recorder/RecorderCore.h"

namespace Platform {

SoftwareRecorder::SoftwareRecorder(const RecorderConfig& config) : config_(config) {
    if (!config_.clock) config_.clock = SteadyRecorderClock();
    core_ = std::make_unique<RecorderCore>(config_, faults_);
}

SoftwareRecorder::~SoftwareRecorder() = default;

std::shared_ptr<SoftwareRecorder> SoftwareRecorder::Create(const RecorderConfig& config, std::string& error) {
    std::shared_ptr<SoftwareRecorder> recorder(new SoftwareRecorder(config));
    if (!recorder->core_->LoadMedium(config.loadedMedium, config.backingFile, config.initialState,
                                     config.capacityBlocks, error))
        return nullptr;
    return recorder;
}

PassThroughResult SoftwareRecorder::Execute(const PassThroughRequest& request) {
    std::lock_guard lock(mutex_);
    return core_->Execute(request);
}

bool SoftwareRecorder::ChangeMedium(MediumKind kind, const std::string& backingFile, MediumState initialState,
                                    uint32_t capacityBlocks, std::string& error) {
    std::lock_guard lock(mutex_);
    return core_->ChangeMedium(kind, backingFile, initialState, capacityBlocks, error);
}

bool SoftwareRecorder::Flush(std::string& error) {
    std::lock_guard lock(mutex_);
    return core_->SaveState(error);
}

bool SoftwareRecorder::Export(const ExportRequest& request, std::string& error) {
    std::lock_guard lock(mutex_);
    return core_->Export(request, error);
}

RecorderCounters SoftwareRecorder::Counters() {
    std::lock_guard lock(mutex_);
    return core_->Counters();
}

} // namespace Platform
