#pragma once

// The memory page size of this machine.
unsigned GetPageSize();
