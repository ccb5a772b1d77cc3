/*
 * Replaces the captions of dialog templates: the key between two "##" marks is looked up in a
 * fixed table, and the code found there goes to the caller's textOf, which supplies the text.
 */
#include "engine/api/dialogs/CaptionTable.h"

#include <array>
#include <utility>

namespace RavIZA::Dialogs {

namespace {

constexpr int kTextUnknown = 700;

// The templates' caption keys (German, as the templates were first written)
// and the codes of their engine texts.
constexpr std::array<std::pair<const char16_t*, int>, 32> kCaptionKeys = {{
    {u"Laufwerk", 732},
    {u"Verlauf", 733},
    {u"Status", 734},
    {u"Schnell", 735},
    {u"Vollstaendig", 736},
    {u"Beenden", 737},
    {u"Einstellungen", 738},
    {u"Start", 739},
    {u"Stop", 740},
    {u"Brennvorgang simulieren", 741},
    {u"Medium abschliessen", 742},
    {u"Burnproof verwenden", 743},
    {u"Geschwindigkeit", 744},
    {u"Medium auswerfen", 745},
    {u"Joliet-Dateisystem", 746},
    {u"Cache-Groesse", 747},
    {u"0,5 MB", 748},
    {u"64 MB", 749},
    {u"Mediumname", 750},
    {u"Bootbares Medium erzeugen", 751},
    {u"Anzahl der zu erstellenden Medien", 752},
    {u"Daten nach dem Brennen verifizieren", 758},
    {u"Geschrieben", 760},
    {u"Gesamtzeit", 761},
    {u"Buffer", 762},
    {u"Verbleibend", 763},
    {u"Write method", 774},
    {u"Rescan", 779},
    {u"Auto-erase", 780},
    {u"RockRidge-Dateisystem", 781},
    {u"Pad-Data-Tracks", 782},
    {u"Auswerfen", 783},
}};

} // namespace

std::u16string LocalizeCaption(const std::u16string& caption, const std::function<std::u16string(int)>& textOf)
{
    const std::size_t open = caption.find(u"##");
    if (open == std::u16string::npos)
        return caption;
    // The search starts behind the first mark, so that mark cannot also serve as the closing one:
    // "##Start" has no second mark and comes back unchanged.
    const std::size_t close = caption.find(u"##", open + 2);
    if (close == std::u16string::npos)
        return caption;
    // In "##Start##" open is 0 and close is 7, so the key is the 5 characters from position 2, and
    // the table gives 739.
    const std::u16string key = caption.substr(open + 2, close - open - 2);
    // The comparison is exact, so a key in other capitals, such as "start", falls through to the
    // unknown text.
    for (const auto& [name, code] : kCaptionKeys)
        if (key == name)
            return textOf(code);
    return textOf(kTextUnknown);
}

} // namespace RavIZA::Dialogs
