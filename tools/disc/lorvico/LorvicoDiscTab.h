// Lorvico's Disc tab: what is gathered of the disc while the reading form
// shows (on its worker), and the tree, rows, wheel and summary lines built
// from it on the GUI thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/framework/QuorvexDevices.h"
#include "tools/framework/forms/DiscInfoForms.h"

namespace Quorvex {

struct FormServices;
class TQuorvexSDK;

struct GatheredTrack {
    TTrackInfo info;
    // The CD-Text of an audio track; empty when the disc has none.
    std::string performer, title;
};

struct GatheredSession {
    std::int32_t number = 0;
    TSessionInfo info;
    std::vector<GatheredTrack> tracks;
};

struct DiscFacts {
    bool noDisc = true;
    TMediumInfo medium;
    std::string discType;
    // The file systems of track 1, asked of overwritable media only.
    TFileSystemTypes firstTrackSystems;
    std::vector<GatheredSession> sessions;
};

// The medium's name; Blu-ray media of two or three layers' size carry
// " DL" and " XL".
std::string LayeredDiscType(std::string name, TMediumTypeCode code, double mediumSize);

// The engine queries of the Disc tab, for the medium just read.
DiscFacts GatherDiscFacts(TQuorvexSDK& sdk, bool noDisc, const std::string& discType);

struct DiscTab {
    bool hasTree = false;
    DiscTreeNode root;
    std::vector<std::pair<std::string, std::string>> rows;
    int percent = 0;
    std::string hint; // "<percent>%"
    std::vector<std::string> summary;
};

DiscTab BuildDiscTab(const DiscFacts& facts, const FormServices& services);

// "<MB> MB (<bytes> bytes)", both with thousands separators.
std::string SpaceText(double bytes, const FormServices& services);

} // namespace Quorvex
