/*
 * Adapts the multisession and import dialogs to ISessionImporter by turning their field records
 * into plain results.
 */
#include "tools/data/brasko/SessionImporter.h"

#include "tools/data/sessions/SessionDialogs.h"

namespace Quorvex {

int SessionDialogImporter::ChooseSession(TMainFormContract& main)
{
    MultisessionChoice choice;
    Quorvex::ChooseSession(m_runner, main, choice);
    // A declined dialog gives 0 whatever number the choice holds.
    return choice.sessionYes ? choice.sessionToImport : 0;
}

SessionImport SessionDialogImporter::Import(TMainFormContract& main, CompilationState& compilation, int session,
                                            int fileSystem, bool importOnly)
{
    SessionImportFields fields;
    fields.fileSystem = fileSystem;
    SessionImport result;
    // The fields go in with the current file system and are read back afterwards, even when the
    // import fails.
    result.succeeded = ImportSession(m_runner, main, compilation, fields, session, importOnly);
    result.label = fields.multiLabel;
    result.fileSystem = fields.fileSystem;
    return result;
}

} // namespace Quorvex
