// The compilation tools' own dialogs, shown modally by their main windows.
#pragma once

#include "tools/framework/forms/FileDialogs.h"
#include "tools/framework/forms/FormRunner.h"

namespace Quorvex {

class Tfrm_Adding;
class Tfrm_Prepare;
class Tfrm_Options;

class ICompilationDialogs : public IFormsRunner<Tfrm_Adding, Tfrm_Prepare, Tfrm_Options> {};

} // namespace Quorvex
