#pragma once

// The software recorders of the api tests' drive set, for tests that change
// their discs or script their faults.

#include "platform/StorageLayer.h"
#include "platform/emulated/EmulatedStorage.h"
#include "platform/recorder/SoftwareRecorder.h"

// The software recorder behind a drive letter of the process's drive set.
inline Platform::SoftwareRecorder* RecorderOf(const char* drive)
{
    auto* storage = dynamic_cast<Platform::EmulatedStorage*>(&Platform::Storage());
    return storage ? dynamic_cast<Platform::SoftwareRecorder*>(storage->Recorder(drive).get()) : nullptr;
}
