/*
 * Supplies the constant tables from which the launcher builds its menus, buttons and program
 * starts. An entry points to its category by number, and that number is the position of a row in
 * the category table. The launcher's form walks both tables to create commands and texts, and
 * passes an entry's position on when its command is chosen. Order, names and counts are therefore
 * part of the data, not just layout.
 */
#include "launcher/LauncherEntries.h"

#include "tools/framework/SuitePrograms.h"

namespace Launcher {

using C = ToolCategory;
using namespace Quorvex;

namespace {

// An entry starts its program, shown with the program's own icon.
constexpr ToolEntry Entry(const char* name, ToolCategory category, const SuiteProgram& program, const char* word,
                          TextKey caption, TextKey description, int image)
{
    // File name, icon and console flag come from the SuiteProgram, so entries that share a program
    // cannot disagree about them. The word tells such entries apart: "ISO" and "BOOT" both start
    // kBrasko, but with different parameters.
    return {name, category, program.name, word, caption, description, image, program.icon, program.console};
}

} // namespace

// The name serves as the command's name and, behind a prefix, as the name of the entry's button in
// the three views, so it must be unique. The form also compares it with "BDMVAVCHD1" and
// "Zephrane1" to vary their texts. The image number is independent of the position: Tarnix1 stands
// fifth but uses 19. The number of rows must equal kEntryCount, since an array with too few rows
// would be filled up with null names.
const std::array<ToolEntry, kEntryCount> kToolEntries = {{
    Entry("Brasko1", C::Data, kBrasko, "ISO", {"v3.0", "Brasko", "Brasko"},
          {"v5.0", "Standard", "Create standard data CD, DVD or Blu-ray disc."}, 0),
    Entry("BootDisc1", C::Data, kBrasko, "BOOT", {"v3.0", "BootDisc2", "Boot Disc"},
          {"v4.0", "BootDisc", "Create bootable disc."}, 1),
    Entry("Tollinda1", C::Data, kTollinda, "", {"v8.0", "Tollinda", "Tollinda"},
          {"v8.0", "SpanHint", "Burn data across multiple discs."}, 2),
    Entry("Copy1", C::Data, kPellova, "", {"v3.0", "Pellova2", "Pellova"}, {"v3.0", "Pellova", "Copy disc to disc."},
          3),
    Entry("Tarnix1", C::Data, kTarnix, "", {"v19.0", "Tarnix", "Tarnix"},
          {"v19.0", "TarnixHint", "Create data disc using command line interface."}, 19),
    Entry("Selvaro1", C::Multimedia, kSelvaro, "", {"Captions", "Selvaro", "Selvaro"},
          {"v3.0", "Selvaro", "Create Audio CD that can be played on any CD player."}, 4),
    Entry("Mp3Disc1", C::Multimedia, kVelmora, "MP3", {"v3.0", "MP3Disc", "MP3 Disc"},
          {"v3.0", "MP3DiscHint", "Create MP3 disc that can be played on any MP3 player."}, 5),
    Entry("DVDVideo1", C::Multimedia, kVelmora, "DVD", {"v17.0", "VideoDVD", "DVD-Video"},
          {"v4.0", "DVDVideo", "Create DVD-Video that can be played on any DVD player."}, 6),
    Entry("BDMVAVCHD1", C::Multimedia, kVelmora, "AVCHD", {"", "", "BDMV/AVCHD"},
          {"v8.0", "BDMV", "Create DVD or Blu-ray Disc with BDMV or AVCHD format."}, 7),
    Entry("Ruskelt1", C::Multimedia, kRuskelt, "", {"v7.9", "Ruskelt", "Ruskelt"},
          {"v7.9", "GrabberHint", "Extract and save audio tracks from Audio CD."}, 8),
    Entry("BurnISO1", C::DiscImages, kDraviko, "", {"v4.0", "BurnISO", "Draviko"},
          {"v3.0", "Draviko", "Create disc from ISO image."}, 9),
    Entry("Quentil1", C::DiscImages, kQuentil, "ISO", {"v3.0", "Quentil2", "Quentil"},
          {"v3.0", "Quentil", "Make ISO image from local files."}, 10),
    Entry("BootISO1", C::DiscImages, kQuentil, "BOOT", {"v3.0", "MakeBootISO", "Boot ISO"},
          {"v3.0", "BootISO", "Make bootable ISO image from local files."}, 11),
    Entry("Orlinda1", C::DiscImages, kOrlinda, "", {"v11.0", "Orlinda", "Orlinda"},
          {"v11.0", "OrlindaHint", "Extract files from ISO image."}, 12),
    Entry("Zephrane1", C::DiscImages, kZephrane, "", {"Captions4", "Zephrane", "Zephrane"},
          {"v3.0", "Zephrane", "Burn ISO image to multiple recorders."}, 13),
    Entry("Erase1", C::DiscTools, kUstavel, "", {"v3.0", "Ustavel2", "Ustavel"},
          {"v3.0", "Ustavel", "Erase or format rewritable disc."}, 14),
    Entry("Lorvico1", C::DiscTools, kLorvico, "", {"v3.0", "Lorvico2", "Lorvico"},
          {"v3.0", "Lorvico", "View disc and drive information."}, 15),
    Entry("Nimbrel1", C::DiscTools, kNimbrel, "", {"v6.0", "Nimbrel", "Nimbrel"},
          {"v6.0", "VerifyHint", "Check disc for errors."}, 16),
    Entry("CopytoISO1", C::DiscTools, kFennicor, "", {"v17.5", "BackupDisc", "Fennicor"},
          {"v3.0", "CopyISO", "Copy disc to disc image."}, 18),
    Entry("Recovery1", C::DiscTools, kHalvetra, "", {"v3.0", "Halvetra2", "Halvetra"},
          {"v8.0", "Recovery", "Extract files from disc sessions or corrupted disc."}, 17),
}};

// Rows must follow the values of ToolCategory: DiscTools is 3 and so finds "sb_Utilities". The
// page name plus "Menu" names the File submenu that takes the category's entries. The position is
// also the category number kept in the settings, so a new order would change what a stored number
// selects.
const std::array<CategoryEntry, kCategoryCount> kCategories = {{
    {"btn_Cat1", "sb_Data", {"v3.0", "Data", "Data"}, "media-optical-data"},
    {"btn_Cat2", "sb_Multimedia", {"v3.0", "Multimedia", "Multimedia"}, "media-optical-audio"},
    {"btn_Cat3", "sb_DiscImages", {"Captions2", "DiscImage", "ISO Images"}, "media-optical"},
    {"btn_Cat4", "sb_Utilities", {"Welcome Labels", "Tools", "Disc Tools"}, "applications-utilities"},
}};

} // namespace Launcher
