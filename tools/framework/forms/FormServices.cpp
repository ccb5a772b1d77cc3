#include "tools/framework/forms/FormServices.h"

#include "tools/framework/TextLookup.h"

namespace Quorvex {

std::string FormServices::Translate(const char* section, const char* key, const char* defaultText) const
{
    return texts.Translate(section, key, defaultText);
}

} // namespace Quorvex
