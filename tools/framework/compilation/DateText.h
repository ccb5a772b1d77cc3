// Dates of the compilation as the user's locale writes them, and the
// correction the data tools apply to the dates they hand to the engine.
#pragma once

#include <string>

#include "tools/framework/QuorvexTypes.h"

namespace Quorvex {

// The locale's date, a blank and its time; the time is left out at
// exactly midnight.
std::string DateTimeText(TDateTime value);
// Reads a text of DateTimeText back (with or without the time); false when
// it is no date of that form.
bool TextToDateTime(const std::string& text, TDateTime& value);
// The locale's time of day of now, as timed log lines begin.
std::string TimeOfDayText();
// The local date-time of a moment in seconds since 1970.
TDateTime LocalDateTime(std::int64_t secondsSinceEpoch);

// The file-date correction: the system's standard time-zone bias in whole
// hours (UTC minus local, so west of UTC is positive), and the move of a
// local date-time by it.
class FileDateCorrection {
public:
    // Reads the system's zone (TZ, else the system's setting).
    FileDateCorrection();
    int OffsetHours() const { return m_offsetHours; }
    // Forward by the offset, then back an hour when daylight saving time
    // is in force at the moved time; unchanged unless the offset is above 0.
    TDateTime Forward(TDateTime value) const;
    // Forward by the offset whichever side of Greenwich the zone lies.
    TDateTime ToUniversal(TDateTime value) const;
    // The other way, for dates read from a session.
    TDateTime Backward(TDateTime value) const;

private:
    int m_offsetHours = 0;
};

} // namespace Quorvex
