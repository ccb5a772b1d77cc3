// How Brasko continues a disc: the multisession dialog picks a session of
// the disc, the import dialog reads it into the compilation (its entries
// marked as imported) or, just before a burn, into the engine's project.
#pragma once

#include <string>

namespace Quorvex {

class TMainFormContract;
class CompilationState;

struct SessionImport {
    bool succeeded = false;
    // The imported session's volume label; empty when it has none.
    std::string label;
    // The file system of the project that continues the disc (0 UDF, 1 ISO,
    // 2 ISO+UDF).
    int fileSystem = 0;
};

class ISessionImporter {
public:
    virtual ~ISessionImporter() = default;
    // The session the user picks among several (from 1); 0 when declined.
    virtual int ChooseSession(TMainFormContract& main) = 0;
    // importOnly: load the session into the engine's project only (the
    // burn); else also into the compilation. fileSystem: the one chosen now.
    virtual SessionImport Import(TMainFormContract& main, CompilationState& compilation, int session, int fileSystem,
                                 bool importOnly) = 0;
};

class ISessionDialogRunner;

// The multisession and import dialogs shown by a runner.
class SessionDialogImporter : public ISessionImporter {
public:
    explicit SessionDialogImporter(ISessionDialogRunner& runner) : m_runner(runner) {}
    int ChooseSession(TMainFormContract& main) override;
    SessionImport Import(TMainFormContract& main, CompilationState& compilation, int session, int fileSystem,
                         bool importOnly) override;

private:
    ISessionDialogRunner& m_runner;
};

} // namespace Quorvex
