#pragma once

#include <string>

class ILogger;

namespace RavIZA {

// Processor architecture and type codes as the engine log names them.
struct ProcessorKind {
    int architecture; // 0 IA32, 6 IA64, 9 AMD64, 10 IA32 on 64-bit
    int type;         // 386, 486, 586, 2200, 8664; 0 unknown
};

// The kind of a machine name as uname reports it ("x86_64", "i686", ...).
ProcessorKind ProcessorKindOf(const std::string& machine);
const char* ProcessorArchitectureText(int architecture);
const char* ProcessorTypeText(int type);

// The "System information" block of the engine log: system name and
// version, processor count and kind.
void LogSystemInformation(ILogger& log);

} // namespace RavIZA
