// The compilation: the user's files and folders with the names, dates and
// flags they get on the disc, held as an XML tree of "compilation", "dir"
// and "file" elements whose children and attributes keep their order. It
// is saved to and loaded from ".vxcl" files in exactly that form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/framework/forms/MainFormContract.h"

namespace Quorvex {

// Element and attribute names of the document.
namespace CompilationXml {
inline constexpr const char* kRoot = "compilation";
inline constexpr const char* kFolder = "dir";
inline constexpr const char* kFile = "file";
inline constexpr const char* kName = "name";
inline constexpr const char* kDate = "date";
inline constexpr const char* kParameter = "parameter";
inline constexpr const char* kPriority = "priority";
inline constexpr const char* kHidden = "hidden";
inline constexpr const char* kSize = "size";
inline constexpr const char* kSource = "source";
// "parameter" of an entry of a session imported from the disc.
inline constexpr const char* kImported = "m";
// The disc name of a new compilation.
inline constexpr const char* kNewName = "MyISO";
} // namespace CompilationXml

class CompilationElement : public ICompilationNode {
public:
    explicit CompilationElement(std::string tag) : m_tag(std::move(tag)) {}
    CompilationElement(const CompilationElement&) = delete;
    CompilationElement& operator=(const CompilationElement&) = delete;

    const std::string& Tag() const { return m_tag; }
    bool IsFolder() const { return m_tag == CompilationXml::kFolder; }
    bool IsFile() const { return m_tag == CompilationXml::kFile; }
    CompilationElement* Parent() const { return m_parent; }

    int ChildCount() const override { return static_cast<int>(m_children.size()); }
    CompilationElement& Child(int index) override { return *m_children[static_cast<std::size_t>(index)]; }
    const CompilationElement& Child(int index) const { return *m_children[static_cast<std::size_t>(index)]; }
    // Empty text when the element has no such attribute.
    std::string Attribute(std::string_view name) const override;
    // Replaces the value in place, or appends the attribute.
    void SetAttribute(std::string_view name, std::string_view value) override;
    const std::string* FindAttribute(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& Attributes() const { return m_attributes; }

    // "size" as a number; 0 when missing or not a number.
    std::int64_t Size() const;
    // An entry of the imported session ("parameter" not empty).
    bool Imported() const { return !Attribute(CompilationXml::kParameter).empty(); }

    CompilationElement& Append(std::unique_ptr<CompilationElement> child);
    // Takes a child out; null when it is not a child of this element.
    std::unique_ptr<CompilationElement> Remove(const CompilationElement& child);

private:
    std::string m_tag;
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::vector<std::unique_ptr<CompilationElement>> m_children;
    CompilationElement* m_parent = nullptr;
};

// New entries with every attribute in the file's order; "parameter"
// empty and "priority" "0".
std::unique_ptr<CompilationElement> NewFolderElement(const std::string& name, const std::string& date, bool hidden);
std::unique_ptr<CompilationElement> NewFileElement(const std::string& name, const std::string& date, bool hidden,
                                                   std::int64_t size, const std::string& source);

// Elements nested deeper than this are refused on load: no path of a
// real disc or folder tree comes near it.
inline constexpr int kMaxCompilationDepth = 4096;

// The largest "size" a loaded file may hold, one entry or all together:
// far above any disc, and low enough that adding the file systems' cost
// per entry never overflows.
inline constexpr std::int64_t kMaxCompilationBytes = std::int64_t{1} << 62;

class CompilationDocument {
public:
    // A new compilation: the root alone, named "MyISO".
    CompilationDocument();

    CompilationElement& Root() { return *m_root; }
    const CompilationElement& Root() const { return *m_root; }

    // The document as a ".vxcl" file holds it: one line, no declaration,
    // attributes in their order, the five entities (and character
    // references for tabs and line breaks, so names keep them).
    std::string ToXml() const;
    // Replaces the file in one step; false with the reason naming the file
    // when it cannot be written (the old file then stays as it was).
    bool SaveToFile(const std::string& path, std::string& error) const;

    // Parses a whole file's bytes (a byte-order mark or the declaration
    // chooses the encoding). On success the document is replaced; on
    // failure it stays as it was and the error says what and where.
    bool LoadFromBytes(std::string_view bytes, std::string& error);
    bool LoadFromFile(const std::string& path, std::string& error);

private:
    std::unique_ptr<CompilationElement> m_root;
};

// Bytes each entry costs on the disc beside its data, by the file system
// of the disc box (0 UDF, 1 ISO, 2 ISO+UDF).
std::int64_t EntryCostOnDisc(int fileSystem);

// Totals of the compilation: bytes still to be written (entries whose
// "parameter" is empty, or every entry when countImported: a tool that
// never continues a disc writes them all), every "file" and every "dir"
// element.
struct CompilationTotals {
    std::int64_t size = 0;
    std::int64_t files = 0;
    std::int64_t folders = 0;
};

// Everything below the node, depth first.
CompilationTotals CountCompilation(const CompilationElement& node, bool countImported = false);
// A folder row's figures: the totals below the folder, the folder itself
// counted among the folders.
CompilationTotals SumFolder(const CompilationElement& folder, bool countImported = false);

// Empty for the root; else the parent's path, "\" and the name.
std::string NodePath(const CompilationElement& node);
// The first child whose name matches without regard to letter case.
CompilationElement* GetNode(const std::string& name, CompilationElement& folder);
// The folder below start whose node path is exactly the path, depth first
// in document order; null when none has it.
CompilationElement* FindGlobalNode(CompilationElement& start, const std::string& path);
// The parent of a shown path: "\A\B" -> "\A", "\A" -> "\".
std::string ParentPath(const std::string& path);
// The last component of a path.
std::string LastPathPart(const std::string& path);

// The path list "templist.tmp" in the settings folder: every line in file
// order (empty ones too); the file is deleted after reading. Empty when
// there is no file.
std::vector<std::string> LoadTempList(const std::string& settingsFolder);

} // namespace Quorvex
