// The settings pages of the burn dialog. Each reads the current project's
// options when it opens, shows only what the project type supports (a
// field the project does not have comes back not set and its control is
// disabled), and writes back only the fields of enabled controls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/api/dialogs/DialogEngine.h"
#include "engine/api/dialogs/DialogView.h"

namespace RavIZA::Dialogs {

// Template numbers of the pages in the burn dialog's sheet.
enum SettingsPage : int { kMediumPage = 1, kGeneralPage = 2, kBurningPage = 3, kCompressionPage = 4, kUdfPage = 5 };

class MediumSettings {
public:
    static constexpr int kLabel = 1009;
    static constexpr int kLabelCaption = 1010;
    static constexpr int kBootable = 1011;
    static constexpr int kCopies = 1012;

    explicit MediumSettings(IDialogEngine& engine) : m_engine(engine) {}
    void Init(IDialogView& view);
    void ApplyToOptions(ProjectOptions& options);

private:
    IDialogEngine& m_engine;
    IDialogView* m_view = nullptr;
};

class GeneralSettings {
public:
    static constexpr int kEject = 1014;
    static constexpr int kJoliet = 1015;
    static constexpr int kCacheSize = 1016;
    static constexpr int kVerify = 1029;
    static constexpr int kAutoErase = 1048;
    static constexpr int kRockRidge = 1049;
    static constexpr int kPadDataTracks = 1050;
    // One slider position is half a megabyte.
    static constexpr int32_t kCacheStep = 524288;

    explicit GeneralSettings(IDialogEngine& engine) : m_engine(engine) {}
    void Init(IDialogView& view);
    void ApplyToOptions(ProjectOptions& options);

private:
    IDialogEngine& m_engine;
    IDialogView* m_view = nullptr;
};

class BurningSettings {
public:
    static constexpr int kTestBurn = 1017;
    static constexpr int kFinalize = 1018;
    static constexpr int kUnderrunProtection = 1019;
    static constexpr int kSpeed = 1020;
    static constexpr int kWriteMethod = 1021;
    static constexpr int kMostSpeeds = 20;

    explicit BurningSettings(IDialogEngine& engine) : m_engine(engine) {}
    void Init(IDialogView& view);
    void ApplyToOptions(ProjectOptions& options);
    // Only "max." (speed 0) in the list, chosen.
    void ResetSpeedList();
    // The list drops down: the drive's speeds, fastest first, then "max.".
    void SpeedsDroppingDown();
    void SpeedChosen();

private:
    IDialogEngine& m_engine;
    IDialogView* m_view = nullptr;
    std::vector<int32_t> m_speedValues;
};

class CompressionSettings {
public:
    static constexpr int kEncryption = 1032;
    static constexpr int kCompression = 1033;
    static constexpr int kLevel = 1034;
    static constexpr int kPassword = 1035;
    static constexpr int kConfirmation = 1036;
    static constexpr int kPasswordCaption = 1037;
    static constexpr int kConfirmationCaption = 1038;

    explicit CompressionSettings(IDialogEngine& engine) : m_engine(engine) {}
    void Init(IDialogView& view);
    void Clicked(int id);
    // 776 when password and confirmation differ, 777 for an empty
    // password, else the engine's answer.
    int ApplyToOptions();

private:
    IDialogEngine& m_engine;
    IDialogView* m_view = nullptr;
};

class UdfSettings {
public:
    static constexpr int kPartition = 1022;
    static constexpr int kRevisionCaption = 1039;
    static constexpr int kPartitionCaption = 1040;
    static constexpr int kRevision = 1041;
    static constexpr int kFileStreams = 1042;
    static constexpr int kAvchd = 1051;

    explicit UdfSettings(IDialogEngine& engine) : m_engine(engine) {}
    void Init(IDialogView& view);
    // Each change goes to the project at once.
    void Clicked(int id);
    void SelectionChanged(int id);

private:
    void Refresh();
    void Send(uint32_t mask, int32_t revision, int32_t partition, bool streams, bool avchd);

    IDialogEngine& m_engine;
    IDialogView* m_view = nullptr;
    bool m_read = false;
};

} // namespace RavIZA::Dialogs
