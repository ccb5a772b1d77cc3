#pragma once

#include <cstdint>
#include <map>
#include <string>

// One object of an `isoinfo -l` listing.
struct IsoinfoEntry {
    char kind = '-';  // '-', 'd' or 'l'
    std::string mode; // as listed, "dr-xr-xr-x"
    // A file's sections added up; 0 for a folder (isoinfo shows its extent).
    std::uint64_t size = 0;
    std::string day;    // "Mar 04 2021"
    std::string target; // a link's, as listed after " -> "
};

// The objects of `isoinfo -l` output by path ("/Folder/inner.bin"); version
// suffixes, "." and "..", and a link's target are left out of the path.
std::map<std::string, IsoinfoEntry> ParseIsoinfoListing(const std::string& output);
