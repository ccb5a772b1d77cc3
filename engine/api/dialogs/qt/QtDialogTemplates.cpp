/*
 * Holds the layouts of the dialogs and settings pages as one constant table and finds them by
 * number. FindTemplate walks the table that Templates builds on first use and hands out a pointer
 * into it. A QtControlView then turns the entry into widgets, row by row. Template numbers and
 * control numbers are separate: 2 is a settings page and also a button in several dialogs.
 */
#include "engine/api/dialogs/qt/QtDialogTemplates.h"

namespace KestromDialogsQt {

namespace {

using K = ControlKind;

// Control numbers need to be unique only within one template, since each view keeps its own map.
// Number 1022, for example, is a text in template 101 and a combo box on page 5. Both can be on
// screen together, so the page has to be known along with the number.
const std::vector<DialogTemplate>& Templates()
{
    // Built once, on the first call, and constant from then on, so pointers to its elements stay
    // valid until the program ends. A control lists number, kind, caption, row, column and, if it
    // is wider than one cell, the column span. In template 100, {1000, K::Combo, u"", 0, 1, 2}
    // fills columns 1 and 2 of row 0, which leaves column 3 for button 1045. The second field of a
    // template is null for dialogs and the tab title for settings pages.
    static const std::vector<DialogTemplate> templates = {
        {100,
         nullptr,
         {
             {0, K::Label, u"##Laufwerk##:", 0, 0},
             {1000, K::Combo, u"", 0, 1, 2},
             {1045, K::Button, u"##Rescan##", 0, 3},
             {999, K::Check, u"##Auswerfen##", 1, 1, 2},
             {0, K::Label, u"##Verlauf##:", 2, 0},
             {1001, K::Progress, u"", 2, 1, 3},
             {0, K::Label, u"##Status##:", 3, 0},
             {1002, K::Static, u"", 3, 1, 3},
             {1003, K::Button, u"##Schnell##", 4, 1},
             {1004, K::Button, u"##Vollstaendig##", 4, 2},
             {2, K::Button, u"##Beenden##", 4, 3},
         }},
        {112,
         nullptr,
         {
             {1044, K::List, u"", 0, 0, 3},
             {1, K::Button, u"OK", 1, 1},
             {2, K::Button, u"Cancel", 1, 2},
         }},
        {3500,
         nullptr,
         {
             {3504, K::Table, u"", 0, 0, 4},
             {1052, K::Static, u"Status:", 1, 0},
             {3501, K::Static, u"", 1, 1, 3},
             {3502, K::Button, u"OK", 2, 2},
             {3503, K::Button, u"Exit", 2, 3},
         }},
        {101,
         nullptr,
         {
             {0, K::Label, u"##Laufwerk##:", 0, 0},  {1000, K::Combo, u"", 0, 1, 2},
             {1045, K::Button, u"##Rescan##", 0, 3}, {0, K::Label, u"##Verlauf##:", 1, 0},
             {1001, K::Progress, u"", 1, 1, 3},      {0, K::Label, u"##Buffer##", 2, 0},
             {1031, K::Progress, u"", 2, 1, 3},      {0, K::Label, u"##Geschrieben##", 3, 0},
             {1022, K::Static, u"", 3, 1},           {0, K::Label, u"##Gesamtzeit##", 3, 2},
             {1028, K::Static, u"", 3, 3},           {0, K::Label, u"##Verbleibend##", 4, 2},
             {1023, K::Static, u"", 4, 3},           {0, K::Label, u"##Status##:", 5, 0},
             {1002, K::Static, u"", 5, 1, 3},        {1007, K::Check, u"##Einstellungen##", 6, 0},
             {1043, K::Button, u"Save Log", 6, 1},   {1005, K::Button, u"##Stop##", 6, 2},
             {1006, K::Button, u"##Start##", 6, 3},  {2, K::Button, u"##Beenden##", 7, 3},
             {1008, K::Sheet, u"", 8, 0, 4},
         }},
        // Settings pages: medium, general, burning, compression, UDF.
        {1,
         u"Medium",
         {
             {1010, K::Label, u"##Mediumname##", 0, 0},
             {1009, K::Edit, u"", 0, 1},
             {1011, K::Check, u"##Bootbares Medium erzeugen##", 1, 0, 2},
             {0, K::Label, u"##Anzahl der zu erstellenden Medien##", 2, 0},
             {1012, K::Spin, u"", 2, 1},
         }},
        {2,
         u"General",
         {
             {1014, K::Check, u"##Medium auswerfen##", 0, 0, 3},
             {1015, K::Check, u"##Joliet-Dateisystem##", 1, 0, 3},
             {1049, K::Check, u"##RockRidge-Dateisystem##", 2, 0, 3},
             {1029, K::Check, u"##Daten nach dem Brennen verifizieren##", 3, 0, 3},
             {1048, K::Check, u"##Auto-erase##", 4, 0, 3},
             {1050, K::Check, u"##Pad-Data-Tracks##", 5, 0, 3},
             {0, K::Label, u"##Cache-Groesse##", 6, 0, 3},
             {0, K::Label, u"##0,5 MB##", 7, 0},
             {1016, K::Slider, u"", 7, 1},
             {0, K::Label, u"##64 MB##", 7, 2},
         }},
        {3,
         u"Burning",
         {
             {0, K::Label, u"##Geschwindigkeit##", 0, 0},
             {1020, K::Combo, u"", 0, 1},
             {0, K::Label, u"##Write method##", 1, 0},
             {1021, K::Combo, u"", 1, 1},
             {1017, K::Check, u"##Brennvorgang simulieren##", 2, 0, 2},
             {1018, K::Check, u"##Medium abschliessen##", 3, 0, 2},
             {1019, K::Check, u"##Burnproof verwenden##", 4, 0, 2},
         }},
        {4,
         u"Compression",
         {
             {1033, K::Check, u"", 0, 0, 2},
             {1034, K::Slider, u"", 1, 0, 2},
             {1032, K::Check, u"", 2, 0, 2},
             {1037, K::Static, u"", 3, 0},
             {1035, K::Password, u"", 3, 1},
             {1038, K::Static, u"", 4, 0},
             {1036, K::Password, u"", 4, 1},
         }},
        {5,
         u"UDF",
         {
             {1039, K::Static, u"", 0, 0},
             {1041, K::Combo, u"", 0, 1},
             {1040, K::Static, u"", 1, 0},
             {1022, K::Combo, u"", 1, 1},
             {1042, K::Check, u"", 2, 0, 2},
             {1051, K::Check, u"", 3, 0, 2},
         }},
    };
    return templates;
}

} // namespace

// The caller must not delete the result and may keep it, as it points into the static table.
const DialogTemplate* FindTemplate(int number)
{
    // A linear search is enough for so few entries. The first match wins, so a new template needs
    // a number that is not in the table yet; a second one with the same number would never be
    // found.
    for (const DialogTemplate& t : Templates())
        if (t.number == number)
            return &t;
    // Callers test for this: the dialog window then builds no controls, and AddPages skips the
    // page.
    return nullptr;
}

} // namespace KestromDialogsQt
