#include "tools/data/brasko/BraskoCommandLine.h"

namespace Quorvex {

BraskoArguments ParseBraskoArguments(const std::vector<std::string>& words)
{
    BraskoArguments arguments;
    if (words.empty())
        return arguments;
    arguments.compilationType = UpperWord(words[0]);
    arguments.path = CommandWord(words, 1);
    // "/" alone stays: without it the path would name nothing.
    if (arguments.path.size() > 1 && arguments.path.back() == '/')
        arguments.path.pop_back();
    arguments.drive = UpperWord(CommandWord(words, 2));
    arguments.burn = UpperWord(CommandWord(words, 3));
    arguments.name = CommandWord(words, 4);
    arguments.exit = UpperWord(CommandWord(words, 5));
    return arguments;
}

} // namespace Quorvex
