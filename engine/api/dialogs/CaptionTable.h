#pragma once

#include <functional>
#include <string>

namespace RavIZA::Dialogs {

// The caption rule of the dialog templates: a caption holding a key
// between two "##" marks becomes, as a whole, the engine text the key
// stands for ("Text unknown" for a key the table lacks); any other caption
// stays as it is.
std::u16string LocalizeCaption(const std::u16string& caption, const std::function<std::u16string(int)>& textOf);

} // namespace RavIZA::Dialogs
