#pragma once

// What every exported function does before it reaches the engine object:
// find the object (1 without one), take wide strings (null = empty), catch
// whatever escapes. Only the exported-function sources include this file.

#include <atomic>
#include <cstdint>

#include "engine/api/Orbisk.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/host/EngineText.h"
#include "engine/support/text/KString.h"

namespace RavIZA {

// Holds the engine object for the duration of one export, so DeInitialize
// on another thread waits for the call to leave before the object goes.
class EngineCall {
public:
    EngineCall();
    ~EngineCall();
    EngineCall(const EngineCall&) = delete;
    EngineCall& operator=(const EngineCall&) = delete;

    Orbisk* engine() const { return m_engine; }
    explicit operator bool() const { return m_engine != nullptr; }
    Orbisk* operator->() const { return m_engine; }

    // Waits until no export but the caller's own (a nested call from a
    // callback) still holds the engine object.
    static void WaitForCallsToLeave();
    // True inside an export on this thread (a callback it called at once).
    static bool InsideCall();

private:
    Orbisk* m_engine;
};

inline KString Wide(const char16_t* text)
{
    return KString(text);
}

// Runs an export body: no engine gives 1; an escaping exception its code.
template <class Body>
std::int32_t Export(Body&& body)
{
    EngineCall call;
    if (!call)
        return ErrNotAllowed;
    try {
        return body(*call.engine());
    } catch (const KException& error) {
        return ReportFailureWithValues(&call->Events(), error);
    } catch (...) {
        return CodeOfCaughtException("exported call", ErrGeneral);
    }
}

// The same for an export with checked arguments: a missing one gives 2,
// looked at only once the engine exists (without one every export gives 1).
template <class Body>
std::int32_t ExportChecked(bool argumentMissing, Body&& body)
{
    return Export([&](Orbisk& engine) -> std::int32_t {
        if (argumentMissing)
            return ErrBadParameter;
        return body(engine);
    });
}

// Flag arguments are true when their low byte is not 0.
inline bool Flag(std::int32_t value)
{
    return (value & 0xFF) != 0;
}

// The text answer of the CD-Text and network-tag getters: a null length
// gives 2; a null buffer gets the length the text needs with its terminator;
// a buffer too small for it gives 1 and stays as it is; otherwise the text
// and its terminator are copied and the length is left alone. `code` is the
// fetch's own result.
std::int32_t AnswerTagText(const KString& text, std::int32_t code, char16_t* buffer, std::int32_t* length);

} // namespace RavIZA
