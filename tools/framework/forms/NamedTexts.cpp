/*
 * Merges several text tables into one map from target to translated text.
 */
#include "tools/framework/forms/NamedTexts.h"

namespace Quorvex {

std::map<std::string, std::string> TranslatedTexts(const FormServices& services,
                                                   std::initializer_list<std::span<const NamedText>> tables)
{
    std::map<std::string, std::string> texts;
    for (std::span<const NamedText> rows : tables)
        for (const NamedText& row : rows)
            texts[row.target] = row.text.Translated(services);
    return texts;
}

} // namespace Quorvex
