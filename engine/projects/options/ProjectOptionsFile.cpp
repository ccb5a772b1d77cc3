#include "engine/projects/options/ProjectOptionsFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// Write method names; any other value is written as "Unknown" and read as TAO.
const char* const kWriteMethodNames[] = {"TAO", "DAO", "DAO96"};

std::string FieldText(const ProjectOptions& options, const OptionField& field)
{
    switch (field.kind) {
    case OptionKind::Text: return GetTextField(options, field).Utf8Str();
    case OptionKind::WriteMethod: {
        const std::int32_t method = GetNumberField(options, field);
        return method >= KESTROM_WRITE_TAO && method <= KESTROM_WRITE_DAO96 ? kWriteMethodNames[method] : "Unknown";
    }
    case OptionKind::CacheSize:
    case OptionKind::Count: return std::to_string(GetNumberField(options, field));
    case OptionKind::Flag:
        // A flag that is not set (255) is written as on.
        return GetFlagField(options, field) != 0 ? "1" : "0";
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
    for (std::int32_t method = KESTROM_WRITE_TAO; method <= KESTROM_WRITE_DAO96; ++method)
        if (text == kWriteMethodNames[method])
            return method;
    return KESTROM_WRITE_TAO;
}

void TakeFieldText(ProjectOptions& options, const OptionField& field, const std::string& text)
{
    switch (field.kind) {
    case OptionKind::Text: SetTextField(options, field, KString::FromUtf8(text.c_str())); break;
    case OptionKind::WriteMethod: SetNumberField(options, field, WriteMethodOf(text)); break;
    case OptionKind::CacheSize:
    case OptionKind::Count: SetNumberField(options, field, LeadingNumber(text)); break;
    case OptionKind::Flag: SetFlagField(options, field, LeadingNumber(text) != 0 ? 1 : 0); break;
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

    ProjectOptions read;
    std::memset(&read, 0, sizeof(read));
    for (const OptionField& field : OptionFields())
        if (const XmlNode* element = root.GetSubNode(field.name))
            TakeFieldText(read, field, element->text);
    options = read;
    return 0;
}

} // namespace Projects
