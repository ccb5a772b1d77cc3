/*
 * Turns an engine error code into its built-in English text. The texts sit in one constant table
 * sorted by code, and BuiltInErrorText finds an entry by binary search. The search depends on the
 * order, so a compile-time check over the whole table stops the build when an entry is out of
 * place or a code appears twice. There is no state that changes at run time, so lookups need no
 * setup and no locking.
 */
#include "engine/support/EngineErrors.h"

#include <algorithm>
#include <iterator>

namespace {

// One row of the table. Rows are plain constants, which lets the compiler read them for the order
// check.
struct ErrorText {
    // The search key, unique in the table. Codes need not be consecutive: 13 is followed by 15,
    // and 29 by 101, so a code cannot be used as an index.
    std::int32_t code;
    // Points to a string literal, which lives as long as the program and must not be freed or
    // changed. Some texts hold printf-style placeholders, such as %d in 146 and %ls in 158, and
    // those are stored unfilled.
    const char16_t* text;
};

// Ascending by code; texts exactly as the engine has always shown them,
// misspellings and trailing blanks included.
constexpr ErrorText kTexts[] = {
    {0, u"No error occured"},
    {1, u"Not allowed"},
    {2, u"A bad parameter has been passed in."},
    {3, u"Bad request"},
    {4, u"A general error occured."},
    {5, u"An ASPI error occured"},
    {6, u"Invalid device ID or device is not a CD  or DVD drive."},
    {7, u"An invalid path has been passed in."},
    {8, u"An invalid source path has been passed in."},
    {9, u"An invalid destination path has been passed in."},
    {10, u"An invalid file name has been passed in."},
    {11, u"The path already exists."},
    {12, u"The file already exists."},
    {13, u"Command failed"},
    {15, u"The file has an invalid format."},
    {16, u"File could not be opened"},
    {17, u"The cue file is corrupt or completely invalid."},
    {18, u"The bin file could not be found."},
    {19, u"Not implemented"},
    {20, u"Not allowed for the current burner"},
    {21, u"The disc is not writable."},
    {22, u"Wrong medium"},
    {23, u"No medium"},
    {24, u"The disc is not erasable."},
    {25, u"The text ID that has been passed in is unknown."},
    {26, u"The supplied buffer is too small."},
    {27, u"Not allowed while burning."},
    {28, u"Invalid session number has been passed in."},
    {29, u"Empty passwords are not allowed."},
    {101, u"An unknown error occured."},
    {102, u"Invalid host adapter"},
    {103, u"No device has been specified."},
    {104, u"Invalid SRB"},
    {105, u"Buffer alignment"},
    {106, u"ASPI is busy."},
    {107, u"The buffer is too big."},
    {108, u"A timeout occured."},
    {109, u"A SRB timeout occured."},
    {110, u"Message has been rejected."},
    {111, u"Bus reset"},
    {112, u"Parity error"},
    {113, u"Failed to request sense"},
    {114, u"Selection timed out"},
    {115, u"A data-overrun occured."},
    {116, u"Unexpected bus free"},
    {117, u"Check condition"},
    {118, u"The target is busy"},
    {119, u"Target reservation conflict"},
    {120, u"The target queue is full."},
    {121, u"Unable to recover data"},
    {122, u"Not ready"},
    {123, u"Medium error"},
    {124, u"Hardware error"},
    {126, u"Unit attention"},
    {127, u"Data protect"},
    {128, u"Erase check"},
    {129, u"Copy aborted"},
    {130, u"Aborted command"},
    {131, u"Volume overflow"},
    {132, u"Miscompare"},
    {133, u"Reserved"},
    {134, u"Filemark"},
    {136, u"Illegal length"},
    {137, u"Incorrect length"},
    {138, u"Operation aborted by user"},
    {139, u"Could not open file \"%ls\" (file may be in use by other software.)"},
    {140, u"Couldn't create file \"%ls\""},
    {141, u"The device is busy."},
    {142, u"A write-error occured."},
    {143, u"Not supported"},
    {144, u"Error getting next writable address"},
    {145, u"Too much data for this mode"},
    {146, u"Not more than %d directories are allowed."},
    {147, u"Not more than %d files are allowed."},
    {148, u"Error importing session, file name length exceeds 120 chars."},
    {149, u"Error importing session"},
    {150, u"Error importing session %d (ISO image not found)"},
    {151, u"Internal error 1"},
    {152, u"Internal error 2"},
    {153, u"Internal error 3"},
    {154, u"Internal error 4"},
    {155, u"Internal error 5"},
    {156, u"Send cue sheet failed"},
    {157, u"Unexpected end of line"},
    {158, u"Invalid field \"%ls\" in parameter list"},
    {159, u"File not found"},
    {160, u"Invalid command \"%ls\""},
    {161, u"Error formatting DVD+RW medium"},
    {162, u"Invalid option for this UDF version"},
    {163, u"Invalid UDF version number"},
    {164, u"Bass library not found"},
    {165, u"Selected project type is incompatible with session being imported"},
    {166, u"Compression conflict"},
    {167, u"Encryption conflict"},
    {168, u"Invalid directory index"},
    {169, u"UPC/EAN code is invalid"},
    {170, u"ISRC is invalid"},
    {171, u"Too long directory nesting (only 8 directory levels allowed)"},
    {172, u"Too big file found in the project (bigger than 2 GB)"},
    {173, u"Audio track index is invalid"},
    {174, u"Too much audio track indexes"},
    {175, u"bass or bassenc library not found"},
    {176, u"CD-Text not found"},
    {177, u"Compact disc error during forming request to internet tags' DB"},
    {178, u"Connection error to internet tags' DB, check internet connection and settings"},
    {179, u"Internet tags' DB server error"},
    {180, u"No match found in internet tags' DB"},
    {181, u"Internal error during internet tags' DB processing"},
    {182, u"Medium is not supported by current project"},
    {183, u"Device is locked by another program for exclusive access"},
    {184, u"Error while loading external plugin."},
    // Sense-derived codes (ASC/ASCQ descriptions); the rest of 200-477
    // joins this table with the engine's text service.
    {200, u"No additional sense information"},
    {210, u"Logical unit not ready, cause not reportable"},
    {212, u"Logical unit not ready, initializing comand required"},
    {224, u"Logical unit communication crc error (ultra-dma/32)"},
    {249, u"l-ec uncorrectable error"},
    {308, u"Conditional write protect"},
    {387, u"Reported luns data has changed."},
    {434, u"llegal mode for this track"},
    {441, u"Medium region code is mismatched to logical unit region."},
    {442, u"Drive region must be permanent/region reset count error."},
    {451, u"Power calibration area is full."},
    {454, u"Program memory area is full."},
    {456, u"Erase disc before writing."},
    {457, u"The discs are not identical."},
    {458, u"Invalid write speed."},
    {459, u"The disc is not writable with current write method."},
    {460, u"Medium load or eject failed."},
    {461, u"Medium removal prevented."},
    {463, u"Warning \u2013 background pre-scan detected medium error"},
    {469, u"System resource failture"},
    {470, u"RMZ extention is not allowed"},
    {474, u"RDZ is full "},
    {477, u"Medium not writable "},
    {490, u"Invalid indexator handle given"},
    {491, u"Bad device capability name given"},
    {492, u"Error while operate Read10 from image or disc. Maybe not data."},
    {493, u"No Orbisk compression signature found."},
    {494, u"Error while seek inside MemFile. Maybe no data."},
    {495, u"Error while read data from MemFile. Maybe empty."},
    {496, u"No Indexies table found."},
    {497, u"General error while read compress/encrypt identifier."},
    {498, u"No Orbisk identifier found on disc or image."},
    {606, u"Formating %ls"},
    {607, u"Formating is done, burn resume"},
};

// Runs at compile time over neighbouring rows. This is enough for the whole table, because if each
// code is greater than the one before it, the full sequence is sorted.
constexpr bool Ascending()
{
    // Starts at 1 because each row is compared with the one before it; row 0 has none.
    for (std::size_t i = 1; i < std::size(kTexts); ++i)
        if (kTexts[i - 1].code >= kTexts[i].code)
            return false;
    return true;
}
// A new row has to go to its place by number, not to the end: a row for 185 belongs between 184
// and 200. Added after 607, it would stop the build here, whereas an unsorted table would make the
// binary search miss codes that are present.
static_assert(Ascending(), "error texts must stay sorted by code");

} // namespace

// Returns the text for a code, or null when the table has none, so the caller must test the result
// before using it. Code 0 has a text of its own and does not give null. The caller gets a pointer
// into the table's literals and owns nothing. Placeholders come back as they are, so a text such
// as that of 147 still needs its number put in.
const char16_t* BuiltInErrorText(std::int32_t code)
{
    // Finds the first row whose code is not below the one asked for. That is the matching row if
    // there is one, otherwise the next higher row or the end of the table.
    auto it = std::lower_bound(std::begin(kTexts), std::end(kTexts), code,
                               [](const ErrorText& e, std::int32_t c) { return e.code < c; });
    // Both tests are needed, and in this order. Code 608 lies past the last row, so the search
    // gives the end, which must not be dereferenced. Code 14 lands on the row for 15, and a
    // negative code lands on the row for 0; without the comparison, each would return the text of
    // another error.
    if (it == std::end(kTexts) || it->code != code)
        return nullptr;
    return it->text;
}
