// Track-at-once writing: one session of sectors from a cacher written as
// one track with the medium's incremental or session write type, then the
// track, session or disc closed as the medium needs. One class per medium
// family; CreateTAOTask picks it from the medium type.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/drive/device/MMDevice.h"
#include "engine/projects/tasks/PostBurnTasks.h"
#include "engine/projects/tasks/WriteTaskBase.h"

namespace Projects {

class TAOTask : public WriteTaskBase {
public:
    TAOTask(std::unique_ptr<ICacher> cacher, const BurnParameters& parameters, CallBacks* callbacks,
            std::unique_ptr<PostBurnTasks> postBurn);

protected:
    void PrepareDevice() override;
    bool FinishTrack() override;
    bool FinishSession() override;
    void OnFirstPacket(CachePacket& packet) override;

    virtual void CloseSession() = 0;
    virtual void CloseTrack() = 0;
    virtual int GetBufferPollInterval(int speedKBps) = 0;
    virtual void PrepareMedium() {}
    virtual void SetSpeedAndReserve(int speedKBps);
    virtual void FillWriteParameters(bool testWrite, bool underrun, bool multisession, DrvLib::MediumType medium,
                                     std::uint8_t* page) = 0;
    virtual bool SetWriteParameters();

    // One CLOSE TRACK/SESSION function; a refusal fails the job.
    bool Close(std::uint8_t function, const char* failureText);
    // Waits out a closing drive; a time-out fails the job.
    bool WaitClosed();
    // A drive command failed: its sense becomes the result.
    void FailWithSense(const char* text);
    // Write parameters back to data defaults and the read speed restored.
    void ReturnToReading(bool readDiscInformation);
    bool Multisession() const { return !m_parameters.Finalize; }
    bool Failed() const { return m_result != 0; }

    std::uint16_t m_sessionNumber = 1;
    std::unique_ptr<PostBurnTasks> m_postBurn;
};

// CD-R and CD-RW.
class CDTAOTask : public TAOTask {
public:
    CDTAOTask(std::unique_ptr<ICacher> cacher, const BurnParameters& parameters, CallBacks* callbacks)
        : TAOTask(std::move(cacher), parameters, callbacks, nullptr)
    {
    }

protected:
    void CloseSession() override;
    void CloseTrack() override;
    int GetBufferPollInterval(int) override { return 5; }
    void FillWriteParameters(bool testWrite, bool underrun, bool multisession, DrvLib::MediumType medium,
                             std::uint8_t* page) override;
};

// The DVD families share closing the track and the buffer poll rule.
class DVDTAOTask : public TAOTask {
public:
    using TAOTask::TAOTask;

protected:
    void CloseTrack() override;
    int GetBufferPollInterval(int speedKBps) override;
};

class DVDRPlusTask : public DVDTAOTask {
public:
    using DVDTAOTask::DVDTAOTask;

protected:
    void CloseSession() override;
    void FillWriteParameters(bool testWrite, bool underrun, bool multisession, DrvLib::MediumType medium,
                             std::uint8_t* page) override;
};

class DVDRMinusTask : public DVDTAOTask {
public:
    using DVDTAOTask::DVDTAOTask;

protected:
    void CloseSession() override;
    void SetSpeedAndReserve(int speedKBps) override;
    void FillWriteParameters(bool testWrite, bool underrun, bool multisession, DrvLib::MediumType medium,
                             std::uint8_t* page) override;
};

class DVDRMinusDLTask : public DVDRMinusTask {
public:
    using DVDRMinusTask::DVDRMinusTask;

protected:
    void FillWriteParameters(bool testWrite, bool underrun, bool multisession, DrvLib::MediumType medium,
                             std::uint8_t* page) override;
};

class DVDRAMTask : public DVDTAOTask {
public:
    using DVDTAOTask::DVDTAOTask;

protected:
    void CloseSession() override {}
    void SetSpeedAndReserve(int) override {}
    void FillWriteParameters(bool testWrite, bool underrun, bool multisession, DrvLib::MediumType medium,
                             std::uint8_t* page) override;
};

class DVDRWPlusTask : public DVDRPlusTask {
public:
    using DVDRPlusTask::DVDRPlusTask;

protected:
    void CloseSession() override;
    void SetSpeedAndReserve(int speedKBps) override;
    bool OnWriteError(const DrvLib::SenseCode& sense) override;
};

class DVDRWMinusTask : public DVDTAOTask {
public:
    using DVDTAOTask::DVDTAOTask;

protected:
    void CloseSession() override;
    void PrepareMedium() override;
    void SetSpeedAndReserve(int speedKBps) override;
    void FillWriteParameters(bool testWrite, bool underrun, bool multisession, DrvLib::MediumType medium,
                             std::uint8_t* page) override;
};

class BDTAOTask : public TAOTask {
public:
    using TAOTask::TAOTask;

protected:
    void CloseTrack() override;
    void FillWriteParameters(bool, bool, bool, DrvLib::MediumType, std::uint8_t*) override {}
};

class BDRTask : public BDTAOTask {
public:
    using BDTAOTask::BDTAOTask;

protected:
    void CloseSession() override;
    void FillWriteParameters(bool testWrite, bool underrun, bool multisession, DrvLib::MediumType medium,
                             std::uint8_t* page) override;
    int GetBufferPollInterval(int) override { return 30; }
    void SetSpeedAndReserve(int speedKBps) override;
    bool SendWrite(std::uint32_t lba, std::uint8_t* data, std::uint32_t sectors, std::uint32_t sectorSize) override;

private:
    bool m_verifyNotRequired = false;
};

class BDRETask : public BDTAOTask {
public:
    using BDTAOTask::BDTAOTask;

protected:
    void CloseSession() override {}
    int GetBufferPollInterval(int) override { return 10; }
    void PrepareMedium() override;
};

// One track of a several-track CD.
struct TAOTrack {
    std::uint32_t sectorCount = 0; // counted down while writing
    std::uint32_t secondCount = 0;
    std::uint8_t dataType = 8; // data block type of the write parameters
    KString isrc;
};

// A CD written as several tracks (audio, mixed-mode and video discs).
class MultiTAOTask : public CDTAOTask {
public:
    MultiTAOTask(std::unique_ptr<ICacher> cacher, const BurnParameters& parameters, CallBacks* callbacks,
                 const KString& mcn, std::vector<TAOTrack> tracks);

protected:
    bool SetWriteParameters() override;
    bool WritePacket(CachePacket& packet, std::uint32_t& written) override;

private:
    // Closes the finished track and prepares the next; false on failure.
    bool NextTrack();

    KString m_mcn;
    std::vector<TAOTrack> m_tracks;
    std::size_t m_current = 0;
};

// Null (the cacher and the list deleted) for a medium without a task.
std::unique_ptr<WriteTaskBase> CreateTAOTask(DrvLib::MediumType medium, std::unique_ptr<ICacher> cacher,
                                             const BurnParameters& parameters, CallBacks* callbacks,
                                             std::unique_ptr<PostBurnTasks> postBurn);
std::unique_ptr<WriteTaskBase> CreateMultiTAOTask(std::unique_ptr<ICacher> cacher, const BurnParameters& parameters,
                                                  CallBacks* callbacks, const KString& mcn,
                                                  std::vector<TAOTrack> tracks);

} // namespace Projects
