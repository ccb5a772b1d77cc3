// Writing an image file to the selected recorder: a reader thread fills a
// bounded queue with 64 KiB pieces of the file, a writer thread prepares
// the recorder, writes every piece from sector 0 as one track, closes the
// disc the way its medium needs and reports the end.
#pragma once

#include "tools/multidrive/CDFiles.h"
#include "tools/multidrive/ScsiDevice.h"

#include <thread>

namespace Multidrive {

// Starts the reader on the open image (f.ISOImage), waits until the queue
// is full or holds the whole image and starts the writer. False when the
// start was aborted (the end is then reported as failed).
bool StartImageWrite(TCDFiles& f, TSCSIDevice& d, std::thread& reader, std::thread& writer);

// The reader's side: the image in pieces into the queue (TCacheThread).
void RunCacheThread(TCDFiles& f, IWaits& waits);

// The writer's side (TWriteThread).
void RunWriteThread(TCDFiles& f, TSCSIDevice& d);

// Writer's side of the queue: the next piece, or null when nothing more
// will come (all taken, or the reader stopped).
std::unique_ptr<TPiece> GetFirst(TCDFiles& f);

// Polls the drive every 5 s while it answers "not ready" (ASC 04h).
void WaitWhileNotReady(TCDFiles& f, TSCSIDevice& d, bool (*poll)(TSCSIDevice&), bool pollFirst = true);
bool PollDiscState(TSCSIDevice& d);

// Lowers the calling thread's priority below that of the window.
void LowerThreadPriority();

} // namespace Multidrive
