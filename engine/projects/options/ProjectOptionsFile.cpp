#include "engine/projects/options/ProjectOptionsFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/projects/options/ProjectOptionFields.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/xml/XmlNode.h"
#include "engine/support/xml/XmlRead.h"
#include "engine/support/xml/XmlWrite.h"

namespace Projects {

namespace {

const char kRootName[] = "OrbiskProjectOptions";

// What a text that is not set is written as: the hosts' marker, which the
// file has always held.
constexpr char16_t kNotSetText[] = u"BS_NDEF";

// Write method names; any other value is written as "Unknown" and read as TAO.
const char* const kWriteMethodNames[] = {"TAO", "DAO", "DAO96"};

std::string FieldText(const ProjectOptions& options, const OptionField& field)
{
    switch (field.kind) {
    case OptionKind::Text: return (options.*field.text).value_or(KString(kNotSetText)).Utf8Str();
    case OptionKind::WriteMethod: {
        const std::int32_t method = (options.*field.number).value_or(-1);
        return method >= WriteMethodTAO && method <= WriteMethodDAO96 ? kWriteMethodNames[method] : "Unknown";
    }
    case OptionKind::CacheSize:
    case OptionKind::Count: return std::to_string((options.*field.number).value_or(-1));
    case OptionKind::Flag:
        // A flag that is not set is written as on.
        return (options.*field.flag).value_or(true) ? "1" : "0";
    }
    return std::string();
}

// The number at the start of the text as atoi reads it, held to 32 bits.
std::int32_t LeadingNumber(const std::string& text)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

std::int32_t WriteMethodOf(const std::string& text)
{
    for (std::int32_t method = WriteMethodTAO; method <= WriteMethodDAO96; ++method)
        if (text == kWriteMethodNames[method])
            return method;
    return WriteMethodTAO;
}

void TakeFieldText(ProjectOptions& options, const OptionField& field, const std::string& text)
{
    switch (field.kind) {
    case OptionKind::Text: options.*field.text = CutOptionText(KString::FromUtf8(text.c_str()), field.units); break;
    case OptionKind::WriteMethod: options.*field.number = WriteMethodOf(text); break;
    case OptionKind::CacheSize:
    case OptionKind::Count: options.*field.number = LeadingNumber(text); break;
    case OptionKind::Flag: options.*field.flag = LeadingNumber(text) != 0; break;
    }
}

} // namespace

int SaveOptionsFile(const KString& path, const ProjectOptions& options)
{
    XmlNode root(kRootName);
    for (const OptionField& field : OptionFields())
        root.AddChild(field.name).text = FieldText(options, field);

    std::ofstream out(path.Utf8Str(), std::ios::binary | std::ios::trunc);
    if (!out)
        return ErrCreateFile;
    XmlWrite(out, root, 0);
    out.close();
    return out ? 0 : ErrCreateFile;
}

int LoadOptionsFile(const KString& path, ProjectOptions& options)
{
    std::ifstream in(path.Utf8Str(), std::ios::binary);
    if (!in)
        return ErrCannotOpenFile;
    XmlNode root;
    if (!XmlRead(in, root, 0) || root.name != kRootName)
        return ErrCannotOpenFile;

    // An element missing from the file reads as 0, off or an empty text.
    ProjectOptions read;
    for (const OptionField& field : OptionFields())
        TakeFieldText(read, field, "");
    for (const OptionField& field : OptionFields())
        if (const XmlNode* element = root.GetSubNode(field.name))
            TakeFieldText(read, field, element->text);
    options = read;
    return 0;
}

} // namespace Projects
