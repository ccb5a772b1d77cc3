/*
 * Looks up titles by disc layout: Query sends the frame offsets and returns matches, and Read
 * fetches the entry of one of them. FreeDBTagProvider checks the arguments and keeps the last
 * error, while NetworkTagProvider runs each request through RunSession on a connection of its own.
 * Codes travel up as plain ints, where 0 is success.
 */
#include "engine/media/cddb/TagProviders.h"

#include "discformat/DiscAddress.h"
#include "engine/media/cddb/SocketServer.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/errors/EngineErrors.h"

namespace Media {

std::unique_ptr<CDTOCMatchParam> CDTOCMatchParam::FromTrackStarts(const std::vector<std::int32_t>& starts)
{
    // The last start is the lead-out, so a disc with one track needs two starts.
    if (starts.size() < 2)
        return nullptr;
    auto param = std::make_unique<CDTOCMatchParam>();
    // On a CD, with address 0 at frame 150 and 75 frames a second, starts 0, 15000 and 30000 give
    // offsets 150 and 15150, lead-out 30150 and 402 seconds.
    for (std::size_t i = 0; i + 1 < starts.size(); ++i)
        param->frameOffsets.push_back(starts[i] + DiscAddress::kLbaZeroFrames);
    param->leadOutOffset = starts.back() + DiscAddress::kLbaZeroFrames;
    param->discSeconds = param->leadOutOffset / DiscAddress::kFramesPerSecond;
    return param;
}

// Greeting, hello and protocol level must succeed in this order before the command runs. A command
// that returns false gives failCode, while a thrown FDBException brings its own code. The local
// server closes its socket on every way out.
template <class Command>
int NetworkTagProvider::RunSession(int failCode, Command&& command)
{
    try {
        SocketServer server(m_settings.timeout);
        server.Connect(m_settings.server, m_settings.port);
        CDDBSession session(server, m_identity);
        if (!session.ReadGreeting() || !session.Hello())
            return kFdbConnectFailed;
        if (!session.SetProtocolLevel())
            return kFdbNoProtocol6;
        if (!command(session))
            return failCode;
        // A failure here fails the whole call, although the command has already succeeded.
        if (!server.Disconnect())
            return kFdbCloseFailed;
        return kFdbOk;
    } catch (const FDBException& error) {
        return error.code;
    } catch (...) {
        CodeOfCaughtException("CDDB session", ErrGeneral);
        return kFdbInternal;
    }
}

int NetworkTagProvider::QueryAll(const std::vector<std::int32_t>& offsets, std::int32_t seconds,
                                 std::vector<DatabaseEntryHead>& heads, bool& inexact)
{
    return RunSession(kFdbNoMatch,
                      [&](CDDBSession& session) { return session.Query(offsets, seconds, heads, inexact); });
}

int NetworkTagProvider::ReadOne(const KString& category, const KString& discId, DatabaseEntry& entry)
{
    return RunSession(kFdbReadFailed, [&](CDDBSession& session) { return session.Read(category, discId, entry); });
}

bool FreeDBTagProvider::Query(const IMatchParam& param, std::vector<std::unique_ptr<IMatch>>& matches)
{
    const auto* toc = dynamic_cast<const CDTOCMatchParam*>(&param);
    if (!m_core || !toc) {
        m_lastError = FreeDBError(kFdbInternal);
        return false;
    }
    std::vector<DatabaseEntryHead> heads;
    bool inexact = false;
    if (const int code = m_core->QueryAll(toc->frameOffsets, toc->discSeconds, heads, inexact)) {
        m_lastError = FreeDBError(code);
        return false;
    }
    if (heads.empty()) {
        m_lastError = FreeDBError(kFdbNoMatch);
        return false;
    }
    // The caller's list is first touched here, so a failed query leaves the old matches in place.
    matches.clear();
    for (const DatabaseEntryHead& head : heads)
        matches.push_back(std::make_unique<FreeDBMatch>(head));
    m_lastError = FreeDBError(kFdbOk);
    return true;
}

bool FreeDBTagProvider::Read(const IMatch& match, DatabaseEntry& entry)
{
    // Needs a FreeDBMatch, the kind Query makes, for its category and disc id.
    const auto* chosen = dynamic_cast<const FreeDBMatch*>(&match);
    if (!m_core || !chosen) {
        m_lastError = FreeDBError(kFdbInternal);
        return false;
    }
    const int code = m_core->ReadOne(chosen->category, chosen->discId, entry);
    m_lastError = FreeDBError(code);
    return code == kFdbOk;
}

std::unique_ptr<ITagProvider> CreateFreeDBTagProvider(const CddbSettings& settings)
{
    try {
        return std::make_unique<FreeDBTagProvider>(std::make_unique<NetworkTagProvider>(settings, CddbIdentity()));
    } catch (const IDBError& error) {
        // Kept for GetLastDatabaseError, as there is no provider to ask. Other exceptions also end
        // in null.
        StoreLastDatabaseError(error);
    } catch (...) {
        CodeOfCaughtException("creating the CDDB title provider", ErrGeneral);
    }
    return nullptr;
}

std::unique_ptr<ITagProvider> CreateFreeDBTagProvider()
{
    // Settings are loaded outside the other overload's try block, so an exception from loading
    // reaches the caller.
    return CreateFreeDBTagProvider(LoadCddbSettings(DefaultSettingsFile()));
}

} // namespace Media
