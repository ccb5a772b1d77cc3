// The compilation file loader over any bytes: it loads or refuses with a
// reason, never crashes; a document it loads is written out and that text
// loads again to the same document.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/framework/compilation/CompilationDocument.h"

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    Quorvex::CompilationDocument document;
    const std::string before = document.ToXml();
    std::string error;
    if (!document.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size), error)) {
        Check(!error.empty(), "refused without a reason");
        Check(document.ToXml() == before, "refused file changed the document");
        return 0;
    }
    const std::string written = document.ToXml();
    (void)Quorvex::CountCompilation(document.Root());
    Quorvex::CompilationDocument again;
    Check(again.LoadFromBytes(written, error), "written document does not load");
    Check(again.ToXml() == written, "written document loads differently");
    return 0;
}
