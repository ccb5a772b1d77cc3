#include "tools/framework/compilation/DataToolCommandLine.h"

namespace Quorvex {

namespace {

constexpr CommandWord kDataToolWords[] = {
    {"type", WordKind::Upper, "DATA"}, {"path", WordKind::Path}, {"drive", WordKind::Upper},
    {"burn", WordKind::Upper},         {"name", WordKind::Text}, {"exit", WordKind::Upper},
};

} // namespace

DataToolArguments ParseDataToolArguments(const std::vector<std::string>& words)
{
    const CommandLine line(kDataToolWords, words);
    return {line["type"], line["path"], line["drive"], line["burn"], line["name"], line["exit"]};
}

} // namespace Quorvex
