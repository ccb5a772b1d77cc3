/*
 * Maps the exception being handled to a result code by rethrowing it and letting the handler types
 * sort it.
 */
#include "engine/support/errors/CaughtException.h"

#include <exception>

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/logging/KLogger.h"

std::int32_t CodeOfCaughtException(const char* where, std::int32_t otherCode)
{
    try {
        // A bare throw rethrows the current exception; with none being handled it calls
        // std::terminate.
        throw;
    } catch (const KException& failure) {
        return failure.code;
    } catch (const std::exception& failure) {
        GetLogger()->LogF(1, "%s: unexpected exception: %s", where, failure.what());
    } catch (...) {
        GetLogger()->LogF(1, "%s: unexpected exception of unknown type", where);
    }
    return otherCode;
}

std::int32_t FailureCode(std::int32_t code)
{
    return code != ErrNone ? code : ErrGeneral;
}
