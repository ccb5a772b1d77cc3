// The base of a window or dialog view whose caption its presenter sets.
#pragma once

#include <string>

namespace Quorvex {

class ICaptionedView {
public:
    virtual ~ICaptionedView() = default;
    virtual void SetCaption(const std::string& text) = 0;
};

} // namespace Quorvex
