// Tollinda: the disc-spanning burner. Arguments: type, path, drive, burn
// flag ("-B", "-B25", "-B50", "-B100"), disc name, exit flag.
#include "tools/data/tollinda/qt/QtTollindaWindow.h"
#include "tools/framework/qt/forms/QtToolProgram.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    return RunToolWindow<QtTollindaWindow, Tollinda::Tfrm_Main, QtTollindaDialogs>(
        argc, argv, kTollinda, [](const std::vector<std::string>& words) { return ParseDataToolArguments(words); });
}
