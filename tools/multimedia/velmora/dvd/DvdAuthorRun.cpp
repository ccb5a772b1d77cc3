/*
 * Puts together the dvdauthor arguments for either run, has the runner carry it out and reports
 * the outcome.
 */
#include "tools/multimedia/velmora/dvd/DvdAuthorRun.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace Velmora {

bool RunDVDAuthor(IProgramRunner& runner, const std::string& descriptionPath, bool toc, const std::string& videoFormat)
{
    std::vector<std::string> argv{"dvdauthor"};
    if (toc) {
        // The description's folder, which holds the VIDEO_TS folder of the
        // titles run.
        argv.insert(argv.end(), {"-o", std::filesystem::path(descriptionPath).parent_path().string(), "-T"});
    } else {
        argv.insert(argv.end(), {"-x", descriptionPath});
    }
    const ProgramResult result = runner.Run(argv, {"VIDEO_FORMAT=" + videoFormat});
    // Only a failed start throws; a nonzero exit code, or the -1 of a run ended by a signal,
    // returns false.
    if (result.startError != 0)
        throw std::runtime_error("Cannot start dvdauthor. Error: " + std::to_string(result.startError));
    return result.exitCode == 0;
}

} // namespace Velmora
