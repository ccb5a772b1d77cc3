/*
 * Asks sysconf for the page size and falls back to 4096.
 */
#include "engine/support/base/PageSize.h"

#include <unistd.h>

unsigned GetPageSize()
{
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<unsigned>(size) : 4096u;
}
