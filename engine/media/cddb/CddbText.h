// Text rules of the CDDB protocol and its entries: lines, blanks, escapes,
// "artist / title" and the numbers read from lines. Replies are decoded to
// UTF-16 once and cut up here as views.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/support/text/KString.h"

namespace Media {

using CddbText = std::u16string;
using CddbView = std::u16string_view;

// UTF-8 as the server sends it (protocol level 6). A byte that does not
// start a valid sequence becomes U+FFFD, so nothing else is swallowed.
CddbText DecodeReplyText(std::string_view bytes);

KString ToKString(CddbView text);

// Lines end at LF or CR; after a break, further LFs and then CRs are
// dropped, so CR LF ends one line and LF runs collapse.
std::vector<CddbView> SplitLines(CddbView text);

// Leading spaces, then leading tabs, then trailing spaces, then trailing tabs.
CddbView TrimBlanks(CddbView text);

// Backslash-backslash, backslash-n and backslash-t become a backslash, a
// line feed and a tab, read left to right; returns the number of escapes.
int UnescapeCDDBText(CddbText& text);

// "Artist / Title" at the first " / "; without one the whole text is the
// title.
std::pair<CddbText, CddbText> SplitArtistTitle(CddbView text);

// Adds value to field, after one space when the field holds text already.
void AppendWithSeparator(KString& field, const KString& value);

// The decimal number the text starts with; nothing when it does not start
// with a digit or the number does not fit an int32.
std::optional<std::int32_t> LeadingNumber(CddbView text);

// The same when the text holds nothing but the digits.
std::optional<std::int32_t> WholeNumber(CddbView text);

inline bool StartsWith(CddbView text, CddbView prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace Media
