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

// Shows one kind of form modally.
template <class Form>
class IRunsForm {
public:
    virtual ~IRunsForm() = default;
    virtual void Run(Form& form) = 0;
};

// Shows each of several kinds of form modally: one Run per form.
template <class... Forms>
class IFormsRunner : public IRunsForm<Forms>... {
public:
    using IRunsForm<Forms>::Run...;
};

class IFormRunner : public IFormsRunner<Tfrm_Init, Tfrm_InitFix, Tfrm_ReadDisc, Tfrm_Insert, Tfrm_Erase, Tfrm_Lorvico,
                                        Tfrm_About, Tfrm_Add, Tfrm_Properties, Tfrm_MultiProperties, Tfrm_Input> {};

// A form that only shows one line of text while it works: the start-up
// scan, reading the disc, erasing.
class IWaitPanelView {
public:
    virtual ~IWaitPanelView() = default;
    virtual void SetText(const std::string& text) = 0;
    virtual void Close() = 0;
};

} // namespace Quorvex
