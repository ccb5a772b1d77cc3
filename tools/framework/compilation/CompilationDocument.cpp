/*
 * Holds the compilation as an element tree and moves it between memory and its XML text. Loading
 * parses into a separate tree, checks depth and sizes, and replaces the current root once
 * everything has passed; saving walks the tree back into one string. Totals, node paths and
 * lookups are worked out from the tree on each call, so they need no upkeep but cost a walk. A
 * parent owns its children and a child points back at its parent, which is the link the path
 * functions follow.
 */
#include "tools/framework/compilation/CompilationDocument.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/framework/SettingsFile.h"
#include "tools/framework/TextDecoding.h"
#include "tools/framework/XmlAttribute.h"
#include "tools/framework/forms/ItemDialogs.h"

namespace Quorvex {

namespace {

// Calls itself once per nesting level. An element without children closes itself, so an empty
// folder and a file take the same short form.
void AppendElement(std::string& out, const CompilationElement& element)
{
    out += '<';
    out += element.Tag();
    for (const auto& [name, value] : element.Attributes()) {
        out += ' ';
        out += name;
        out += "=\"";
        AppendXmlAttribute(out, value);
        out += '"';
    }
    if (element.ChildCount() == 0) {
        out += "/>";
        return;
    }
    out += '>';
    for (int i = 0; i < element.ChildCount(); ++i)
        AppendElement(out, element.Child(i));
    out += "</";
    out += element.Tag();
    out += '>';
}

void Count(const CompilationElement& node, bool countImported, CompilationTotals& totals)
{
    for (int i = 0; i < node.ChildCount(); ++i) {
        const CompilationElement& child = node.Child(i);
        if (child.IsFile())
            ++totals.files;
        // An imported entry still counts as a file or folder, and an imported folder is still
        // entered; just its size can be left out.
        if (countImported || !child.Imported())
            totals.size += child.Size();
        if (child.IsFolder()) {
            ++totals.folders;
            Count(child, countImported, totals);
        }
    }
}

// Every "size" a decimal number from 0 on, the sum within the limit too;
// else the error names the first entry out of range.
bool SizesInRange(const CompilationElement& node, std::int64_t& total, std::string& error)
{
    // Enters children of every tag, where Count enters folders alone, so each size that a total
    // can pick up has been checked.
    for (int i = 0; i < node.ChildCount(); ++i) {
        const CompilationElement& child = node.Child(i);
        if (const std::string* text = child.FindAttribute(CompilationXml::kSize)) {
            std::int64_t size = -1;
            const char* end = text->data() + text->size();
            const auto [stop, failure] = std::from_chars(text->data(), end, size);
            // from_chars stops at the first character that is no digit, so "12a" parses as 12 with
            // stop short of end and is refused; an empty value fails outright. The limit is tested
            // by subtraction because total + size could overflow, while total itself never exceeds
            // the limit.
            if (failure != std::errc() || stop != end || size < 0 || size > kMaxCompilationBytes - total) {
                error = "The size \"" + *text + "\" of \"" + NodePath(child) + "\" is out of range.";
                return false;
            }
            total += size;
        }
        if (!SizesInRange(child, total, error))
            return false;
    }
    return true;
}

std::string ToUtf8(QStringView text)
{
    // Copies the characters, so an element does not depend on the reader's buffer, which moves on
    // with the next token.
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

std::string CompilationElement::Attribute(std::string_view name) const
{
    const std::string* value = FindAttribute(name);
    return value ? *value : std::string();
}

// The pointer leads into m_attributes and may dangle after a SetAttribute that appends, since the
// vector can move its storage. Names must match in letter case.
const std::string* CompilationElement::FindAttribute(std::string_view name) const
{
    for (const auto& attribute : m_attributes)
        if (attribute.first == name)
            return &attribute.second;
    return nullptr;
}

void CompilationElement::SetAttribute(std::string_view name, std::string_view value)
{
    for (auto& attribute : m_attributes)
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    m_attributes.emplace_back(std::string(name), std::string(value));
}

std::int64_t CompilationElement::Size() const
{
    const std::string* text = FindAttribute(CompilationXml::kSize);
    std::int64_t size = 0;
    // from_chars leaves size untouched when it fails, so a number too large for 64 bits gives 0 as
    // well.
    if (text)
        std::from_chars(text->data(), text->data() + text->size(), size);
    return size;
}

// Takes ownership and sets the back pointer; the child must not be null. The reference returned
// stays valid when m_children grows, since the vector moves the pointers and not the elements.
CompilationElement& CompilationElement::Append(std::unique_ptr<CompilationElement> child)
{
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return *m_children.back();
}

// Looks for the same object, not an equal one. Ownership passes to the caller, so dropping the
// result destroys the child with everything below it.
std::unique_ptr<CompilationElement> CompilationElement::Remove(const CompilationElement& child)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
        if (it->get() == &child) {
            // Moved out first, because erase would otherwise destroy the element.
            std::unique_ptr<CompilationElement> taken = std::move(*it);
            m_children.erase(it);
            taken->m_parent = nullptr;
            return taken;
        }
    return nullptr;
}

namespace {

std::unique_ptr<CompilationElement> NewEntry(const char* tag, const std::string& name, const std::string& date,
                                             bool hidden, std::int64_t size)
{
    auto element = std::make_unique<CompilationElement>(tag);
    // The order of these calls becomes the attribute order in the saved file.
    element->SetAttribute(CompilationXml::kName, name);
    element->SetAttribute(CompilationXml::kDate, date);
    element->SetAttribute(CompilationXml::kParameter, "");
    element->SetAttribute(CompilationXml::kPriority, "0");
    element->SetAttribute(CompilationXml::kHidden, hidden ? "1" : "0");
    element->SetAttribute(CompilationXml::kSize, std::to_string(size));
    return element;
}

} // namespace

std::unique_ptr<CompilationElement> NewFolderElement(const std::string& name, const std::string& date, bool hidden)
{
    // The folder's own size is 0 because Count adds it to the total beside the sizes of the
    // entries within.
    return NewEntry(CompilationXml::kFolder, name, date, hidden, 0);
}

std::unique_ptr<CompilationElement> NewFileElement(const std::string& name, const std::string& date, bool hidden,
                                                   std::int64_t size, const std::string& source)
{
    auto element = NewEntry(CompilationXml::kFile, name, date, hidden, size);
    element->SetAttribute(CompilationXml::kSource, source);
    return element;
}

std::int64_t EntryCostOnDisc(int fileSystem)
{
    static constexpr std::int64_t kCost[] = {3247, 1073, 4330};
    // An index outside 0 to 2 is charged like index 0: 1 gives 1073, while 3 gives 3247.
    return kCost[fileSystem < 0 || fileSystem > 2 ? 0 : fileSystem];
}

CompilationDocument::CompilationDocument() : m_root(std::make_unique<CompilationElement>(CompilationXml::kRoot))
{
    m_root->SetAttribute(CompilationXml::kName, CompilationXml::kNewName);
}

std::string CompilationDocument::ToXml() const
{
    std::string out;
    AppendElement(out, *m_root);
    return out;
}

bool CompilationDocument::SaveToFile(const std::string& path, std::string& error) const
{
    if (WriteFileAtomically(path, ToXml()))
        return true;
    // The reason comes from errno, so nothing that could change it may come between the failed
    // write and this line.
    error = "Cannot create file \"" + path + "\". " + std::strerror(errno);
    return false;
}

bool CompilationDocument::LoadFromBytes(std::string_view bytes, std::string& error)
{
    QXmlStreamReader reader(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // Prefixed names stay as written, "xmlns" attributes among the others,
    // so a saved file reads back the same.
    reader.setNamespaceProcessing(false);
    // Built apart from m_root, so a parse that breaks off halfway just drops the partial tree.
    std::unique_ptr<CompilationElement> root;
    CompilationElement* current = nullptr;
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // The root is level 1, so level 4097 is the first one refused. The limit also bounds
            // the functions that call themselves once per level, such as Count and AppendElement.
            if (++depth > kMaxCompilationDepth) {
                reader.raiseError(QStringLiteral("Elements are nested too deeply."));
                break;
            }
            auto element = std::make_unique<CompilationElement>(ToUtf8(reader.qualifiedName()));
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                element->SetAttribute(ToUtf8(attribute.qualifiedName()), ToUtf8(attribute.value()));
            // current is null before the root opens and again after it closes. The reader reports
            // a second top element as an error, so this branch runs once.
            if (!current) {
                root = std::move(element);
                current = root.get();
            } else {
                current = &current->Append(std::move(element));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            current = current ? current->Parent() : nullptr;
        }
    }
    if (!reader.hasError() && !root)
        reader.raiseError(QStringLiteral("The file holds no compilation."));
    // Errors raised above through raiseError arrive here just as the reader's own do, so they get
    // a line and column too.
    if (reader.hasError()) {
        error = ToUtf8(reader.errorString()) + " (line " + std::to_string(reader.lineNumber()) + ", column " +
                std::to_string(reader.columnNumber()) + ")";
        return false;
    }
    std::int64_t total = 0;
    if (!SizesInRange(*root, total, error))
        return false;
    // Frees the old tree, so pointers and references into it have to be fetched again after a
    // successful load.
    m_root = std::move(root);
    return true;
}

bool CompilationDocument::LoadFromFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        error = "Cannot open file \"" + path + "\". " + std::strerror(errno);
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "Cannot read file \"" + path + "\". " + std::strerror(errno);
        return false;
    }
    if (!LoadFromBytes(bytes, error)) {
        error = "\"" + path + "\": " + error;
        return false;
    }
    return true;
}

CompilationTotals CountCompilation(const CompilationElement& node, bool countImported)
{
    CompilationTotals totals;
    Count(node, countImported, totals);
    return totals;
}

CompilationTotals SumFolder(const CompilationElement& folder, bool countImported)
{
    CompilationTotals totals = CountCompilation(folder, countImported);
    // Count starts below the node it is given, so the folder itself is added here.
    ++totals.folders;
    return totals;
}

std::string NodePath(const CompilationElement& node)
{
    // The root adds nothing: for folder "B" in "A" the calls give "", then "\A", then "\A\B".
    if (!node.Parent())
        return {};
    return NodePath(*node.Parent()) + "\\" + node.Attribute(CompilationXml::kName);
}

CompilationElement* GetNode(const std::string& name, CompilationElement& folder)
{
    // The cast holds because Append takes nothing but CompilationElement, so a child found is one.
    return static_cast<CompilationElement*>(FindChildNode(name, folder));
}

CompilationElement* FindGlobalNode(CompilationElement& start, const std::string& path)
{
    // start itself is not compared, so "\" finds nothing and callers handle the root apart. Paths
    // are built from the root even when start lies deeper.
    for (int i = 0; i < start.ChildCount(); ++i) {
        CompilationElement& child = start.Child(i);
        if (!child.IsFolder())
            continue;
        if (NodePath(child) == path)
            return &child;
        if (CompilationElement* found = FindGlobalNode(child, path))
            return found;
    }
    return nullptr;
}

std::string ParentPath(const std::string& path)
{
    const std::size_t cut = path.rfind('\\');
    // A path without a backslash and a top-level folder both have the root as parent.
    return cut == std::string::npos || cut == 0 ? "\\" : path.substr(0, cut);
}

std::string LastPathPart(const std::string& path)
{
    const std::size_t cut = path.rfind('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::vector<std::string> LoadTempList(const std::string& settingsFolder)
{
    // Joined without a separator, so settingsFolder has to end with one.
    const std::string path = settingsFolder + "templist.tmp";
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return {};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string text = DecodeToUtf8(bytes, 0);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // CR LF is stepped over as one break: in "a\r\nb" end is 1 and start becomes 3, the "b".
        // Two breaks in a row give an empty line, while a break at the very end adds none.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    std::remove(path.c_str());
    return lines;
}

} // namespace Quorvex
