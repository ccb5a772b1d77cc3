#pragma once

#include <cstdint>

// Where an exception must go no further (the end of a job's step or
// thread, an exported call, a reader that goes on without the part that
// failed), this turns the exception being handled into a result code. A
// KException gives its own code. Anything else gives `otherCode`, the
// answer the operation gives for an unexpected failure, and leaves a line
// in the process log naming `where` and what was thrown, so that no
// failure vanishes unseen. Call it only inside a catch block.
std::int32_t CodeOfCaughtException(const char* where, std::int32_t otherCode);

// The code of a failure: ErrGeneral where the code says nothing failed, so
// a failure never reads as success.
std::int32_t FailureCode(std::int32_t code);
