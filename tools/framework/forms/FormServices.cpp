/*
 * Passes text lookups on to the program's texts and hands out its file dialogs, failing with
 * std::logic_error rather than a null dereference when none were set.
 */
#include "tools/framework/forms/FormServices.h"

#include <stdexcept>

#include "tools/framework/TextLookup.h"

namespace Quorvex {

std::string FormServices::Translate(const char* section, const char* key, const char* defaultText) const
{
    return texts.Translate(section, key, defaultText);
}

IFileDialogs& FormServices::FileDialogs() const
{
    if (!files)
        throw std::logic_error("the forms were given no file dialogs");
    return *files;
}

} // namespace Quorvex
