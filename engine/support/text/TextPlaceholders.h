#pragma once

#include <vector>

#include "engine/support/text/KString.h"

// Engine texts hold printf-style placeholders ("%ls", "%d", "%fX") that the
// sender fills. The texts may come from the host or a language file, so
// they are never used as a format: each placeholder is replaced by the
// next value, already turned into text by the sender. Placeholders left
// without a value become empty, "%%" becomes "%".
KString FillPlaceholders(const KString& text, const std::vector<KString>& values);

// True when the text holds a placeholder FillPlaceholders would replace.
bool HasPlaceholder(const KString& text);
