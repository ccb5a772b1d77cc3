/*
 * Maps session codes to a text and to a kind, and keeps the process's last error. Text and kind
 * depend on the code alone. The stored error sits behind one mutex and goes in and out as clones,
 * so no caller holds a pointer to the shared object.
 */
#include "engine/media/cddb/FreeDBError.h"

#include <array>
#include <mutex>

namespace Media {

namespace {

// The texts as the lookup has always shown them, spelling included.
constexpr std::array<const char*, 32> kTexts = {
    "Ok.",
    "No connection was established.",
    "Fail during sending command to server.",
    "Fail receiving answer from server.",
    "Server have send answer without code.",
    "Server have send illegal answer.",
    "CGI error.",
    "Server internal error.",
    "Command syntax error. Please, send a report to developers.",
    "Timeuot reached.",
    "Error starting sockets library.",
    "DNS name lookup failed.",
    "Server host not found.",
    "Internal error. Please send a report to developers.",
    "Connection error. Check your connection and try again.",
    "Attempt to connect failed. Please, check your connection.",
    "Allready connected when trying to connect.",
    "Connection was closed.",
    "Very big answer received from server. Looks like an error.",
    "Permission denied.",
    "Server load too high. Try to reconnect later, please.",
    "Too many users. Try to reconnect later, please.",
    "Current FreeDB server does not support CDDB v6 protocol.",
    "Failed to request disc id from server.",
    "Corrupted database entry was queried.",
    "Error shutting down sockets library.",
    "No matches found for this disc.",
    "Unimplemented feature wac called.",
    "Failed to close connection.",
    "Given entry was not found.",
    "Failed to read an entry.",
    "Cancelled by user.",
};

std::mutex g_lastErrorLock;
// Null until the first store; each later store replaces it. Touch it only with g_lastErrorLock
// held.
std::unique_ptr<IDBError> g_lastError;

} // namespace

KString GetFreeDBErrorText(int code)
{
    // The code is the index, so kTexts must keep the order of FreeDBCode. A new code needs its
    // text there and a larger array size; with fewer texts than the size, std::array fills the
    // rest with null pointers.
    if (code < 0 || code >= static_cast<int>(kTexts.size()))
        return KString("Unknown error.");
    return KString(kTexts[static_cast<std::size_t>(code)]);
}

int FreeDBError::GetKind() const
{
    switch (m_code) {
    case kFdbOk: return kDbKindSuccess;
    case kFdbNotConnected:
    case kFdbSendFailed:
    case kFdbDnsFailed:
    case kFdbHostNotFound:
    case kFdbConnectionError:
    case kFdbConnectFailed:
    case kFdbConnectionClosed:
    case kFdbLoadTooHigh:
    case kFdbTooManyUsers: return kDbKindConnection;
    case kFdbReceiveFailed:
    case kFdbNoReplyCode:
    case kFdbIllegalReply:
    case kFdbCgiError:
    case kFdbServerError:
    case kFdbReplyTooBig:
    case kFdbNoProtocol6:
    case kFdbDiscIdFailed:
    case kFdbCorruptEntry:
    case kFdbUnimplemented:
    case kFdbEntryNotFound:
    case kFdbReadFailed:
    case kFdbCancelled: return kDbKindServer;
    case kFdbNoMatch: return kDbKindNoMatch;
    // Codes without a case land here, among them kFdbTimeout, kFdbSyntaxError and
    // kFdbPermissionDenied, as does a number outside the enum.
    default: return kDbKindInternal;
    }
}

std::unique_ptr<IDBError> GetLastDatabaseError()
{
    std::lock_guard<std::mutex> guard(g_lastErrorLock);
    // Cloned under the lock, before another thread can replace the object. Reading does not clear
    // the error.
    return g_lastError ? g_lastError->Clone() : nullptr;
}

void StoreLastDatabaseError(const IDBError& error)
{
    // Cloned before locking, so a failed allocation leaves the old error in place and the lock is
    // not held meanwhile.
    auto copy = error.Clone();
    std::lock_guard<std::mutex> guard(g_lastErrorLock);
    g_lastError = std::move(copy);
}

} // namespace Media
