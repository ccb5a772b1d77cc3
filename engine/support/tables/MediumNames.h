#pragma once

// Display names of the engine's medium codes (the value of a MediumType is
// the index). There is no entry beyond the last code.
inline constexpr int kMediumNameCount = 28;

inline constexpr const char16_t* kMediumNames[kMediumNameCount] = {
    u"UNKNOWN",     u"CD-ROM",
    u"CD-R",        u"CD-RW",
    u"DVD-ROM",     u"DVD-R",
    u"DVD-RAM",     u"DVD-RW Restricted Overwrite",
    u"DVD-RW",      u"DVD-RW Sequential Recording",
    u"DVD+RW",      u"DVD+R",
    u"DDCD-ROM",    u"DDCD-R",
    u"DDCD-RW",     u"DVD+R DL",
    u"DVD+RW DL",   u"DVD-R DL",
    u"BD-R",        u"BD-RE",
    u"BD-ROM",      u"BD-R RRM",
    u"HD DVD-R",    u"HD DVD-RW",
    u"HD DVD-ROM",  u"HD DVD-RAM",
    u"HD DVD-R DL", u"HD DVD-RW DL",
};
