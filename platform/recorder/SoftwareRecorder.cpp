/*
 * Puts one mutex in front of RecorderCore: commands, disc changes, saves, exports and counter
 * reads take the lock and forward to the core, so they run one at a time.
 */
#include "platform/recorder/SoftwareRecorder.h"

#include "platform/recorder/RecorderCore.h"

namespace Platform {

SoftwareRecorder::SoftwareRecorder(const RecorderConfig& config) : m_config(config)
{
    // The default clock has to be in m_config before the core is built from it.
    if (!m_config.clock)
        m_config.clock = SteadyRecorderClock();
    m_core = std::make_unique<RecorderCore>(m_config, m_faults);
    for (const RecorderConfig::BlockRange& range : m_config.unreadable)
        m_faults.UnreadableSectors(range.first, range.count);
}

// Defined here, where RecorderCore is a complete type, because unique_ptr needs that to delete it.
// m_core is declared last and so destroyed first, while the fault script passed to it still
// exists.
SoftwareRecorder::~SoftwareRecorder() = default;

std::shared_ptr<SoftwareRecorder> SoftwareRecorder::Create(const RecorderConfig& config, std::string& error)
{
    // The constructor is private, so std::make_shared cannot reach it. If loading fails, the
    // shared pointer deletes the recorder on return.
    std::shared_ptr<SoftwareRecorder> recorder(new SoftwareRecorder(config));
    if (!recorder->m_core->LoadMedium(config.loadedMedium, config.backingFile, config.initialState,
                                      config.capacityBlocks, error))
        return nullptr;
    return recorder;
}

PassThroughResult SoftwareRecorder::Execute(const PassThroughRequest& request)
{
    std::lock_guard lock(m_mutex);
    return m_core->Execute(request);
}

bool SoftwareRecorder::ChangeMedium(MediumKind kind, const std::string& backingFile, MediumState initialState,
                                    uint32_t capacityBlocks, std::string& error)
{
    std::lock_guard lock(m_mutex);
    return m_core->ChangeMedium(kind, backingFile, initialState, capacityBlocks, error);
}

bool SoftwareRecorder::Flush(std::string& error)
{
    std::lock_guard lock(m_mutex);
    return m_core->SaveState(error);
}

bool SoftwareRecorder::Export(const ExportRequest& request, std::string& error)
{
    std::lock_guard lock(m_mutex);
    return m_core->Export(request, error);
}

RecorderCounters SoftwareRecorder::Counters()
{
    std::lock_guard lock(m_mutex);
    return m_core->Counters();
}

} // namespace Platform
