#include "tools/data/brasko/BraskoCommandLine.h"

namespace Quorvex {

namespace {

constexpr CommandWord kBraskoWords[] = {
    {"type", WordKind::Upper, "DATA"}, {"path", WordKind::Path}, {"drive", WordKind::Upper},
    {"burn", WordKind::Upper},         {"name", WordKind::Text}, {"exit", WordKind::Upper},
};

} // namespace

BraskoArguments ParseBraskoArguments(const std::vector<std::string>& words)
{
    const CommandLine line(kBraskoWords, words);
    return {line["type"], line["path"], line["drive"], line["burn"], line["name"], line["exit"]};
}

} // namespace Quorvex
