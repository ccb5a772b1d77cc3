#include "launcher/LauncherEntries.h"

namespace Launcher {

using C = ToolCategory;

// Program files carry the tools' names without an extension, as installed.
const std::array<ToolEntry, kEntryCount> kToolEntries = {{
    {"Brasko1", C::Data, "Brasko", "ISO", {"v3.0", "Brasko", "Brasko"},
     {"v5.0", "Standard", "Create standard data CD, DVD or Blu-ray disc."}, 0, "korvane-brasko"},
    {"BootDisc1", C::Data, "Brasko", "BOOT", {"v3.0", "BootDisc2", "Boot Disc"},
     {"v4.0", "BootDisc", "Create bootable disc."}, 1, "korvane-brasko"},
    {"Tollinda1", C::Data, "Tollinda", "", {"v8.0", "Tollinda", "Tollinda"},
     {"v8.0", "SpanHint", "Burn data across multiple discs."}, 2, "korvane-tollinda"},
    {"Copy1", C::Data, "Pellova", "", {"v3.0", "Pellova2", "Pellova"}, {"v3.0", "Pellova", "Copy disc to disc."}, 3,
     "korvane-pellova"},
    {"Tarnix1", C::Data, "Tarnix", "", {"v19.0", "Tarnix", "Tarnix"},
     {"v19.0", "TarnixHint", "Create data disc using command line interface."}, 19, "utilities-terminal"},
    {"Selvaro1", C::Multimedia, "Selvaro", "", {"Captions", "Selvaro", "Selvaro"},
     {"v3.0", "Selvaro", "Create Audio CD that can be played on any CD player."}, 4, "korvane-selvaro"},
    {"Mp3Disc1", C::Multimedia, "Velmora", "MP3", {"v3.0", "MP3Disc", "MP3 Disc"},
     {"v3.0", "MP3DiscHint", "Create MP3 disc that can be played on any MP3 player."}, 5, "korvane-velmora"},
    {"DVDVideo1", C::Multimedia, "Velmora", "DVD", {"v17.0", "VideoDVD", "DVD-Video"},
     {"v4.0", "DVDVideo", "Create DVD-Video that can be played on any DVD player."}, 6, "korvane-velmora"},
    {"BDMVAVCHD1", C::Multimedia, "Velmora", "AVCHD", {"", "", "BDMV/AVCHD"},
     {"v8.0", "BDMV", "Create DVD or Blu-ray Disc with BDMV or AVCHD format."}, 7, "korvane-velmora"},
    {"Ruskelt1", C::Multimedia, "Ruskelt", "", {"v7.9", "Ruskelt", "Ruskelt"},
     {"v7.9", "GrabberHint", "Extract and save audio tracks from Audio CD."}, 8, "korvane-ruskelt"},
    {"BurnISO1", C::DiscImages, "Draviko", "", {"v4.0", "BurnISO", "Draviko"},
     {"v3.0", "Draviko", "Create disc from ISO image."}, 9, "korvane-draviko"},
    {"Quentil1", C::DiscImages, "Quentil", "ISO", {"v3.0", "Quentil2", "Quentil"},
     {"v3.0", "Quentil", "Make ISO image from local files."}, 10, "korvane-quentil"},
    {"BootISO1", C::DiscImages, "Quentil", "BOOT", {"v3.0", "MakeBootISO", "Boot ISO"},
     {"v3.0", "BootISO", "Make bootable ISO image from local files."}, 11, "korvane-quentil"},
    {"Orlinda1", C::DiscImages, "Orlinda", "", {"v11.0", "Orlinda", "Orlinda"},
     {"v11.0", "OrlindaHint", "Extract files from ISO image."}, 12, "korvane-orlinda"},
    {"Zephrane1", C::DiscImages, "Zephrane", "", {"Captions4", "Zephrane", "Zephrane"},
     {"v3.0", "Zephrane", "Burn ISO image to multiple recorders."}, 13, "korvane-zephrane"},
    {"Erase1", C::DiscTools, "Ustavel", "", {"v3.0", "Ustavel2", "Ustavel"},
     {"v3.0", "Ustavel", "Erase or format rewritable disc."}, 14, "korvane-ustavel"},
    {"Lorvico1", C::DiscTools, "Lorvico", "", {"v3.0", "Lorvico2", "Lorvico"},
     {"v3.0", "Lorvico", "View disc and drive information."}, 15, "korvane-lorvico"},
    {"Nimbrel1", C::DiscTools, "Nimbrel", "", {"v6.0", "Nimbrel", "Nimbrel"},
     {"v6.0", "VerifyHint", "Check disc for errors."}, 16, "korvane-nimbrel"},
    {"CopytoISO1", C::DiscTools, "Fennicor", "", {"v17.5", "BackupDisc", "Fennicor"},
     {"v3.0", "CopyISO", "Copy disc to disc image."}, 18, "korvane-fennicor"},
    {"Recovery1", C::DiscTools, "Halvetra", "", {"v3.0", "Halvetra2", "Halvetra"},
     {"v8.0", "Recovery", "Extract files from disc sessions or corrupted disc."}, 17, "korvane-halvetra"},
}};

const std::array<CategoryEntry, kCategoryCount> kCategories = {{
    {"btn_Cat1", "sb_Data", {"v3.0", "Data", "Data"}, "media-optical-data"},
    {"btn_Cat2", "sb_Multimedia", {"v3.0", "Multimedia", "Multimedia"}, "media-optical-audio"},
    {"btn_Cat3", "sb_DiscImages", {"Captions2", "DiscImage", "ISO Images"}, "media-optical"},
    {"btn_Cat4", "sb_Utilities", {"Welcome Labels", "Tools", "Disc Tools"}, "applications-utilities"},
}};

} // namespace Launcher
