// Shows a shared form modally: returns when the form has closed. The Qt
// runner makes the form's window around the presenter; tests drive the
// presenter themselves.
#pragma once

#include <string>

namespace Quorvex {

class Tfrm_Init;
class Tfrm_InitFix;
class Tfrm_ReadDisc;
class Tfrm_Insert;
class Tfrm_Erase;
class Tfrm_Lorvico;
class Tfrm_About;
class Tfrm_Add;
class Tfrm_Properties;
class Tfrm_MultiProperties;
class Tfrm_Input;

class IFormRunner {
public:
    virtual ~IFormRunner() = default;
    virtual void Run(Tfrm_Init& form) = 0;
    virtual void Run(Tfrm_InitFix& form) = 0;
    virtual void Run(Tfrm_ReadDisc& form) = 0;
    virtual void Run(Tfrm_Insert& form) = 0;
    virtual void Run(Tfrm_Erase& form) = 0;
    virtual void Run(Tfrm_Lorvico& form) = 0;
    virtual void Run(Tfrm_About& form) = 0;
    virtual void Run(Tfrm_Add& form) = 0;
    virtual void Run(Tfrm_Properties& form) = 0;
    virtual void Run(Tfrm_MultiProperties& form) = 0;
    virtual void Run(Tfrm_Input& form) = 0;
};

// A form that only shows one line of text while it works: the start-up
// scan, reading the disc, erasing.
class IWaitPanelView {
public:
    virtual ~IWaitPanelView() = default;
    virtual void SetText(const std::string& text) = 0;
    virtual void Close() = 0;
};

} // namespace Quorvex
