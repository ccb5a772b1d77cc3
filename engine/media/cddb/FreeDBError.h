// Errors of a CDDB lookup: the numbered codes of the session layer, their
// texts, the kind a caller sorts them into, and the process's last error.
#pragma once

#include <memory>

#include "engine/support/text/KString.h"

namespace Media {

enum FreeDBCode : int {
    kFdbOk = 0,
    kFdbNotConnected = 1,
    kFdbSendFailed = 2,
    kFdbReceiveFailed = 3,
    kFdbNoReplyCode = 4,
    kFdbIllegalReply = 5,
    kFdbCgiError = 6,
    kFdbServerError = 7,
    kFdbSyntaxError = 8,
    kFdbTimeout = 9,
    kFdbSocketsStart = 10,
    kFdbDnsFailed = 11,
    kFdbHostNotFound = 12,
    kFdbInternal = 13,
    kFdbConnectionError = 14,
    kFdbConnectFailed = 15,
    kFdbAlreadyConnected = 16,
    kFdbConnectionClosed = 17,
    kFdbReplyTooBig = 18,
    kFdbPermissionDenied = 19,
    kFdbLoadTooHigh = 20,
    kFdbTooManyUsers = 21,
    kFdbNoProtocol6 = 22,
    kFdbDiscIdFailed = 23,
    kFdbCorruptEntry = 24,
    kFdbShutdownFailed = 25,
    kFdbNoMatch = 26,
    kFdbUnimplemented = 27,
    kFdbCloseFailed = 28,
    kFdbEntryNotFound = 29,
    kFdbReadFailed = 30,
    kFdbCancelled = 31,
};

// The code's text; "Unknown error." outside 0-31.
KString GetFreeDBErrorText(int code);

// Thrown inside the session layer; the session's result is its code.
struct FDBException {
    int code;
};

// How a caller groups an error: what went wrong, not which step.
enum DBErrorKind : int {
    kDbKindSuccess = 0,
    kDbKindConnection = 2,
    kDbKindServer = 3,
    kDbKindNoMatch = 4,
    kDbKindInternal = 5,
};

class IDBError {
public:
    virtual int GetKind() const = 0;
    virtual int GetCode() const = 0;
    virtual void GetText(KString& text) const = 0;
    virtual ~IDBError() = default;
    virtual std::unique_ptr<IDBError> Clone() const = 0;
};

class FreeDBError : public IDBError {
public:
    explicit FreeDBError(int code = kFdbOk) : m_code(code) {}
    int GetKind() const override;
    int GetCode() const override { return m_code; }
    void GetText(KString& text) const override { text = GetFreeDBErrorText(m_code); }
    std::unique_ptr<IDBError> Clone() const override { return std::make_unique<FreeDBError>(m_code); }

private:
    int m_code;
};

// The last error kept for the process when a provider could not be made;
// null when none was stored. Safe from any thread.
std::unique_ptr<IDBError> GetLastDatabaseError();
void StoreLastDatabaseError(const IDBError& error);

} // namespace Media
