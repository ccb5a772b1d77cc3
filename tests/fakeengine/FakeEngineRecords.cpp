// The fake's exports that exchange records: they log the fields the
// wrapper fills and hand out records with marks the wrapper must keep.
#include <string>

#include "engine/support/public/kestrom.h"
#include "tests/fakeengine/FakeEngineState.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

using FakeEngine::Narrow;

namespace {

[[maybe_unused]] std::string Fields(std::initializer_list<std::string> fields)
{
    std::string out;
    for (const std::string& field : fields)
        out += (out.empty() ? "" : ",") + field;
    return out;
}

std::int32_t Log(const char* name, const std::string& fields)
{
    return FakeEngine::Record(std::string(name) + "(" + fields + ")", name);
}

using std::to_string;

} // namespace

FAKE_EXPORT int32_t GetMediumInformation(int32_t device, MediumInformation* info)
{
    *info = MediumInformation{};
    const char16_t name[] = u"DVD+R";
    for (int i = 0; name[i]; ++i)
        info->MediumName[i] = name[i];
    info->MediumType = 11;
    info->ExtendedMediumType = 6;
    info->FreeSize = 4.0e9;
    return Log("GetMediumInformation", to_string(device));
}
