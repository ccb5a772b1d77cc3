// Title lookup for an audio CD: the disc described by its table of
// contents, the matches a CDDB server knows, and the entry of the one
// chosen. Each call runs one short session of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/media/cddb/CDDBSession.h"
#include "engine/media/cddb/CddbSettings.h"
#include "engine/media/cddb/DatabaseEntry.h"
#include "engine/media/cddb/FreeDBError.h"

namespace Media {

class IMatchParam {
public:
    virtual ~IMatchParam() = default;
};

class CDTOCMatchParam : public IMatchParam {
public:
    // From the start sectors of the tracks followed by the lead-out's; null
    // with fewer than two addresses.
    static std::unique_ptr<CDTOCMatchParam> FromTrackStarts(const std::vector<std::int32_t>& starts);

    std::vector<std::int32_t> frameOffsets; // track starts + 150
    std::int32_t discSeconds = 0;           // lead-out offset / 75
    std::int32_t leadOutOffset = 0;         // lead-out start + 150
};

class IMatch {
public:
    virtual DatabaseEntryHead GetHead() const = 0;
    virtual ~IMatch() = default;
};

class FreeDBMatch : public IMatch, public DatabaseEntryHead {
public:
    explicit FreeDBMatch(const DatabaseEntryHead& head) : DatabaseEntryHead(head) {}
    DatabaseEntryHead GetHead() const override { return *this; }
};

class ITagProvider {
public:
    virtual bool Query(const IMatchParam& param, std::vector<std::unique_ptr<IMatch>>& matches) = 0;
    virtual bool Read(const IMatch& match, DatabaseEntry& entry) = 0;
    virtual const FreeDBError& GetLastError() const = 0;
    virtual ~ITagProvider() = default;
};

class IFreeDBCoreTagProvider {
public:
    // Each gives 0 or the code that ended its session.
    virtual int QueryAll(const std::vector<std::int32_t>& offsets, std::int32_t seconds,
                         std::vector<DatabaseEntryHead>& heads, bool& inexact) = 0;
    virtual int ReadOne(const KString& category, const KString& discId, DatabaseEntry& entry) = 0;
    virtual ~IFreeDBCoreTagProvider() = default;
};

class NetworkTagProvider : public IFreeDBCoreTagProvider {
public:
    NetworkTagProvider(const CddbSettings& settings, const CddbIdentity& identity)
        : m_settings(settings), m_identity(identity)
    {
    }
    int QueryAll(const std::vector<std::int32_t>& offsets, std::int32_t seconds, std::vector<DatabaseEntryHead>& heads,
                 bool& inexact) override;
    int ReadOne(const KString& category, const KString& discId, DatabaseEntry& entry) override;

private:
    // Connects, greets, says hello, sets the protocol level, runs the
    // command (false from it gives failCode) and disconnects.
    template <class Command>
    int RunSession(int failCode, Command&& command);

    CddbSettings m_settings;
    CddbIdentity m_identity;
};

class FreeDBTagProvider : public ITagProvider {
public:
    explicit FreeDBTagProvider(std::unique_ptr<IFreeDBCoreTagProvider> core) : m_core(std::move(core))
    {
        if (!m_core)
            m_lastError = FreeDBError(kFdbInternal);
    }
    // Fills matches (the caller's own) only when the server knows some.
    bool Query(const IMatchParam& param, std::vector<std::unique_ptr<IMatch>>& matches) override;
    bool Read(const IMatch& match, DatabaseEntry& entry) override;
    const FreeDBError& GetLastError() const override { return m_lastError; }

private:
    std::unique_ptr<IFreeDBCoreTagProvider> m_core;
    FreeDBError m_lastError;
};

// A provider asking the server of the settings (by default those of the
// settings file); null on failure, with the reason kept as the process's
// last database error.
std::unique_ptr<ITagProvider> CreateFreeDBTagProvider();
std::unique_ptr<ITagProvider> CreateFreeDBTagProvider(const CddbSettings& settings);

} // namespace Media
