// The compilation tools' own dialogs, shown modally by their main windows.
#pragma once

#include <string>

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
    // The compilation file to open or save; empty when cancelled.
    virtual std::string ChooseCompilationFile(bool save) = 0;
};

} // namespace Quorvex
