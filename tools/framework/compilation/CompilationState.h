// What a compilation tool's main window keeps beside the document: the
// folder shown, the totals, the paths visited, the disc name and the
// changes queued for an imported session.
#pragma once

#include <string>
#include <vector>

#include "tools/framework/compilation/CompilationDocument.h"

namespace Quorvex {

// A change to an entry of the imported session, replayed on the engine's
// project before the burn: "df"/"dd" remove a file/folder (value: its
// name), "rf"/"rd" rename one (value: its new path).
struct SessionChange {
    std::string path;
    std::string kind;
    std::string value;
    bool operator==(const SessionChange&) const = default;
};

namespace SessionChangeKind {
inline constexpr const char* kRemoveFile = "df";
inline constexpr const char* kRemoveFolder = "dd";
inline constexpr const char* kRenameFile = "rf";
inline constexpr const char* kRenameFolder = "rd";
} // namespace SessionChangeKind

class CompilationState {
public:
    CompilationState() { Reset(); }

    CompilationDocument& Document() { return m_document; }
    CompilationElement& Root() { return m_document.Root(); }
    // The folder shown; always an element of the current document.
    CompilationElement& GlobalNode() { return *m_globalNode; }
    void SetGlobalNode(CompilationElement& node) { m_globalNode = &node; }
    const std::string& GlobalPath() const { return m_globalPath; }
    void SetGlobalPath(std::string path) { m_globalPath = std::move(path); }

    CompilationTotals& Totals() { return m_totals; }
    std::vector<SessionChange>& Changes() { return m_changes; }
    // The path box: every folder path shown since the compilation was
    // made or loaded, "\" first.
    std::vector<std::string>& Paths() { return m_paths; }
    std::string& DiscName() { return m_discName; }
    // Sources the adding could not read and left out, with the reason.
    std::vector<std::string>& NotAdded() { return m_notAdded; }

    // A new compilation ("MyISO").
    void New();
    // A missing file changes nothing (true). A file that does not load is
    // reported and the compilation stays as it was.
    bool Load(const std::string& path, std::string& error);
    // The disc name becomes the root's name, then the file is written.
    bool Save(const std::string& path, std::string& error);
    // Totals recounted over the whole document.
    void Recount() { m_totals = CountCompilation(m_document.Root(), !m_continuesDiscs); }

    // A tool that never continues a disc (an image maker) has no imported
    // session: an entry marked as imported by a compilation saved
    // elsewhere is written, counted and changed like any other.
    void SetContinuesDiscs(bool continues)
    {
        m_continuesDiscs = continues;
        Recount();
    }
    bool ContinuesDiscs() const { return m_continuesDiscs; }
    // The entry's bytes are still to be written.
    bool SizeCounted(const CompilationElement& entry) const { return !m_continuesDiscs || !entry.Imported(); }
    // A change to the entry is queued for the imported session.
    bool QueuesChanges(const CompilationElement& entry) const
    {
        return m_continuesDiscs && entry.Attribute(CompilationXml::kParameter) == CompilationXml::kImported;
    }

private:
    void Reset();

    CompilationDocument m_document;
    CompilationElement* m_globalNode = nullptr;
    std::string m_globalPath;
    CompilationTotals m_totals;
    std::vector<SessionChange> m_changes;
    std::vector<std::string> m_paths;
    std::string m_discName;
    std::vector<std::string> m_notAdded;
    bool m_continuesDiscs = true;
};

} // namespace Quorvex
