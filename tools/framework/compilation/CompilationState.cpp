/*
 * Swaps in a new or loaded document, then derives from it again what hangs on it: the folder
 * shown, the path list, the totals and the disc name.
 */
#include "tools/framework/compilation/CompilationState.h"

#include <sys/stat.h>

namespace Quorvex {

void CompilationState::Reset()
{
    m_globalNode = &m_document.Root();
    m_globalPath = std::string(1, '\\');
    m_paths = {m_globalPath};
    m_totals = {};
    m_notAdded.clear();
    m_discName = m_document.Root().Attribute(CompilationXml::kName);
}

void CompilationState::New()
{
    m_document = CompilationDocument();
    Reset();
}

bool CompilationState::Load(const std::string& path, std::string& error)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return true;
    // Parsed aside, so a failed load leaves the current document, and the node pointer into it,
    // untouched.
    CompilationDocument loaded;
    if (!loaded.LoadFromFile(path, error))
        return false;
    m_document = std::move(loaded);
    Reset();
    Recount();
    return true;
}

bool CompilationState::Save(const std::string& path, std::string& error)
{
    m_document.Root().SetAttribute(CompilationXml::kName, m_discName);
    return m_document.SaveToFile(path, error);
}

} // namespace Quorvex
