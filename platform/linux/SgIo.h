// One command block as the kernel's SG_IO request, and the request's
// outcome back as a pass-through result.
#pragma once

#include "platform/ScsiTarget.h"

#include <scsi/sg.h>

namespace Platform {

// Fills the request header (the caller's sense buffer must hold kSenseBytes);
// false when the request itself is malformed.
bool BuildSgIoHeader(const PassThroughRequest& request, sg_io_hdr_t& header, unsigned char* sense);

// Completion, status, sense and transfer count of an SG_IO call that the
// kernel accepted. A command the adapter or driver could not complete is
// not delivered, whatever its status fields say.
PassThroughResult ResultOfSgIo(const sg_io_hdr_t& header, const unsigned char* sense);

} // namespace Platform
