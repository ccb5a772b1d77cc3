#include "tools/framework/compilation/DataToolCommandLine.h"

namespace Quorvex {

DataToolArguments ParseDataToolArguments(const std::vector<std::string>& words, const char* absentType)
{
    const CommandWord table[] = {
        {"type", WordKind::Upper, absentType},
        {"path", WordKind::Path},
        {"drive", WordKind::Upper},
        {"burn", WordKind::Upper},
        {"name", WordKind::Text},
        {"exit", WordKind::Upper},
    };
    const CommandLine line(table, words);
    // Positional: the order must match the fields of DataToolArguments.
    return {line["type"], line["path"], line["drive"], line["burn"], line["name"], line["exit"]};
}

} // namespace Quorvex
