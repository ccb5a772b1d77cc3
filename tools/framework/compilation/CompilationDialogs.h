// The compilation tools' own dialogs, shown modally by their main windows.
#pragma once

#include "tools/framework/forms/FileDialogs.h"

namespace Quorvex {

class Tfrm_Adding;
class Tfrm_Prepare;
class Tfrm_Options;

class ICompilationDialogs {
public:
    virtual ~ICompilationDialogs() = default;
    virtual void Run(Tfrm_Adding& form) = 0;
    virtual void Run(Tfrm_Prepare& form) = 0;
    virtual void Run(Tfrm_Options& form) = 0;
};

} // namespace Quorvex
