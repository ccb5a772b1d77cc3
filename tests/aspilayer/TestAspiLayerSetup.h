// How tests set up the stand-in ASPI layer: which units answer at which
// addresses and how (a C callback per unit), what the information entry
// point reports, and whether completions are held back.
#pragma once

#include <cstdint>

extern "C" {

// Runs one command: direction 0 none, 1 in, 2 out. Returns the SCSI status,
// or -1 when the command never reached the drive. Fills up to 32 sense bytes.
typedef int (*TestAspiExecute)(void* context, const uint8_t* cdb, uint8_t cdbLength, int direction, uint8_t* data,
                               uint32_t length, uint8_t* sense);

struct TestAspiUnit {
    uint8_t hostAdapter;
    uint8_t target;
    uint8_t lun;
    uint8_t driveByte; // disk information: 0 = A, ...; 80h none
    void* context;
    TestAspiExecute execute;
};

struct TestAspiSetup {
    uint8_t supportStatus; // 01h ready, E8h no adapters, ...
    uint8_t adapterCount;
    const TestAspiUnit* units;
    uint32_t unitCount;
};

typedef void (*TestAspiConfigureEntry)(const TestAspiSetup* setup);
// While held, queued commands are not completed; releasing completes them.
typedef void (*TestAspiHoldEntry)(int hold);
typedef uint32_t (*TestAspiPendingEntry)();
}
