/*
 * Moves project settings between the engine and the controls of the burn dialog's pages. Each
 * page's Init stores the view and fills the controls, so it must run before the page's other
 * methods. The medium, general and burning pages write into an options record supplied by the
 * caller. Compression hands its own record to the engine, while burn speed and UDF changes reach
 * the engine as soon as the user makes them.
 */
#include "engine/api/dialogs/SettingsPages.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "engine/api/records/ProjectOptionsRecord.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/text/KString.h"

namespace RavIZA::Dialogs {

namespace {

constexpr int kMaxSpeedText = 710;

// The result of GetOptions is not checked: fields it leaves untouched keep their value from
// NotSetOptionsRecord, which the pages then show as disabled controls.
ProjectOptions ReadOptions(IDialogEngine& engine)
{
    ProjectOptions options = NotSetOptionsRecord();
    engine.GetOptions(options);
    return options;
}

// A check box for a flag byte: disabled when the project lacks the field.
void ShowFlag(IDialogView& view, int id, std::uint8_t flag)
{
    view.SetEnabled(id, IsFlagSet(flag));
    view.SetChecked(id, IsFlagOn(flag));
}

// A disabled control leaves the byte as the caller passed it, so a field the project lacks is not
// turned into a plain "off".
void TakeFlag(IDialogView& view, int id, std::uint8_t& flag)
{
    if (view.Enabled(id))
        flag = view.Checked(id) ? 1 : 0;
}

// Widens byte by byte, which is right only for ASCII text such as the formatted speeds.
std::u16string Ascii(const char* text)
{
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Pairs an engine code with its list text. A choice's position in its array is also its row in the
// list, so the order of the arrays links IndexOf, Names and SelectionChanged.
struct UdfChoice {
    int32_t code;
    const char16_t* name;
};
// The codes carry the revision's digits in hexadecimal, so they grow with the revision and can be
// compared by size, as Refresh does.
constexpr std::array<UdfChoice, 6> kRevisions = {
    {{0x102, u"1.02"}, {0x150, u"1.50"}, {0x200, u"2.00"}, {0x201, u"2.01"}, {0x250, u"2.50"}, {0x260, u"2.60"}}};
constexpr std::array<UdfChoice, 3> kPartitions = {
    {{0, u"Physical partition"}, {1, u"Virtual partition"}, {2, u"Sparable partition"}}};
constexpr int32_t kBluRayProject = 8;

// Gives the row for a code, for example 3 for 0x201 among the revisions. An unknown code gives -1,
// which is passed on to Select as the row.
template <std::size_t N>
int IndexOf(const std::array<UdfChoice, N>& choices, int32_t code)
{
    for (std::size_t i = 0; i < N; ++i)
        if (choices[i].code == code)
            return static_cast<int>(i);
    return -1;
}

template <std::size_t N>
std::vector<std::u16string> Names(const std::array<UdfChoice, N>& choices)
{
    std::vector<std::u16string> names;
    for (const UdfChoice& choice : choices)
        names.emplace_back(choice.name);
    return names;
}

} // namespace

// ---- Medium ----

void MediumSettings::Init(IDialogView& view)
{
    m_view = &view;
    const ProjectOptions options = ReadOptions(m_engine);
    const std::u16string label = options.VolumeLabel;
    const bool labelSet = label != KESTROM_NOT_SET_TEXT;
    view.SetEnabled(kLabel, labelSet);
    view.SetEnabled(kLabelCaption, labelSet);
    view.SetText(kLabel, labelSet ? label : std::u16string());
    ShowFlag(view, kBootable, options.Bootable);
    // The number of copies is the dialog's own: it starts at one.
    view.SetRange(kCopies, 1, 99);
    view.SetValue(kCopies, 1);
}

void MediumSettings::ApplyToOptions(ProjectOptions& options)
{
    IDialogView& view = *m_view;
    if (view.Enabled(kLabel)) {
        // The label is cut to one less than the array size, which leaves room for the terminator.
        // Clearing the whole array first supplies that terminator and removes the rest of a longer
        // old label.
        const std::u16string label = view.Text(kLabel).substr(0, std::size(options.VolumeLabel) - 1);
        std::fill(std::begin(options.VolumeLabel), std::end(options.VolumeLabel), u'\0');
        std::copy(label.begin(), label.end(), options.VolumeLabel);
    }
    TakeFlag(view, kBootable, options.Bootable);
    // The clamp repeats the range given to the control in Init, so the record gets 1 to 99
    // whatever value the view returns.
    if (view.Enabled(kCopies))
        options.NCopies = std::clamp(view.Value(kCopies), 1, 99);
}

// ---- General ----

void GeneralSettings::Init(IDialogView& view)
{
    m_view = &view;
    const ProjectOptions options = ReadOptions(m_engine);
    ShowFlag(view, kEject, options.EjectAfterBurn);
    ShowFlag(view, kJoliet, options.JolietFileSystem);
    ShowFlag(view, kRockRidge, options.RockRidgeFileSystem);
    ShowFlag(view, kVerify, options.VerifyAfterBurn);
    ShowFlag(view, kAutoErase, options.AutoErase);
    ShowFlag(view, kPadDataTracks, options.PadDataTracks);
    view.SetRange(kCacheSize, 1, 128);
    view.SetEnabled(kCacheSize, options.CacheSize != -1);
    // Bytes become slider steps by integer division: 8388608 / 524288 = 16. A size below one step
    // shows as 1, and one above 128 steps as 128.
    view.SetValue(kCacheSize, options.CacheSize != -1 ? std::clamp(options.CacheSize / kCacheStep, 1, 128) : 1);
}

void GeneralSettings::ApplyToOptions(ProjectOptions& options)
{
    IDialogView& view = *m_view;
    TakeFlag(view, kEject, options.EjectAfterBurn);
    TakeFlag(view, kJoliet, options.JolietFileSystem);
    TakeFlag(view, kRockRidge, options.RockRidgeFileSystem);
    TakeFlag(view, kVerify, options.VerifyAfterBurn);
    TakeFlag(view, kAutoErase, options.AutoErase);
    TakeFlag(view, kPadDataTracks, options.PadDataTracks);
    // Sizes come back as whole steps, so a size between two steps is rounded down even if the
    // slider was not moved: 800000 shows as 1 and is written as 524288.
    if (view.Enabled(kCacheSize))
        options.CacheSize = view.Value(kCacheSize) * kCacheStep;
}

// ---- Burning ----

void BurningSettings::Init(IDialogView& view)
{
    m_view = &view;
    const ProjectOptions options = ReadOptions(m_engine);
    ResetSpeedList();
    // The row number is used directly as the WriteMethod value, here and in ApplyToOptions, so the
    // items must stay in the order of those values.
    view.SetItems(kWriteMethod, {u"Track at Once", u"Disk at Once", u"Disk at Once 96"});
    const bool methodSet = options.WriteMethod >= KESTROM_WRITE_TAO && options.WriteMethod <= KESTROM_WRITE_DAO96;
    view.SetEnabled(kWriteMethod, methodSet);
    view.Select(kWriteMethod, methodSet ? options.WriteMethod : -1);
    ShowFlag(view, kTestBurn, options.TestBurn);
    ShowFlag(view, kFinalize, options.Finalize);
    ShowFlag(view, kUnderrunProtection, options.UnderrunProtection);
}

void BurningSettings::ApplyToOptions(ProjectOptions& options)
{
    IDialogView& view = *m_view;
    // With nothing selected the row is negative, and the record keeps its old method.
    if (view.Enabled(kWriteMethod) && view.Selected(kWriteMethod) >= 0)
        options.WriteMethod = view.Selected(kWriteMethod);
    TakeFlag(view, kTestBurn, options.TestBurn);
    TakeFlag(view, kFinalize, options.Finalize);
    TakeFlag(view, kUnderrunProtection, options.UnderrunProtection);
}

void BurningSettings::ResetSpeedList()
{
    // m_speedValues holds the KB/s value for each row of the list. Both must be replaced together,
    // or SpeedChosen would send the speed of another row.
    m_speedValues = {0};
    m_view->SetItems(kSpeed, {m_engine.Text(kMaxSpeedText)});
    m_view->Select(kSpeed, 0);
}

void BurningSettings::SpeedsDroppingDown()
{
    IDialogView& view = *m_view;
    view.SetBusyCursor(true);
    std::vector<SpeedEntry> speeds;
    m_engine.PossibleBurnSpeeds(speeds);
    if (speeds.size() > kMostSpeeds)
        speeds.resize(kMostSpeeds);
    // Each entry goes on top, so the list shows them in the other order.
    std::vector<std::u16string> items;
    m_speedValues.clear();
    // Walks the speeds backwards, so engine entries A, B appear as B, A. Text and value are pushed
    // in the same pass to keep the rows aligned.
    for (auto speed = speeds.rbegin(); speed != speeds.rend(); ++speed) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1fx (%i KB/s)", static_cast<double>(speed->Factor), speed->KBPerSec);
        items.push_back(Ascii(text));
        m_speedValues.push_back(speed->KBPerSec);
    }
    // The entry for the greatest speed goes last with the value 0; the selection code below relies
    // on that position.
    items.push_back(m_engine.Text(kMaxSpeedText));
    m_speedValues.push_back(0);
    view.SetItems(kSpeed, items);

    int32_t current = 0;
    m_engine.GetBurnSpeed(current);
    // The search leaves out the last row, so reaching end() - 1 means not found. With values {300,
    // 200, 100, 0}, a current speed of 200 selects row 1. A speed of 250 is not listed, so row 3
    // is selected and the engine is set to 0, which keeps it in step with the list.
    const auto found = std::find(m_speedValues.begin(), m_speedValues.end() - 1, current);
    if (current < 1 || found == m_speedValues.end() - 1) {
        view.Select(kSpeed, static_cast<int>(m_speedValues.size()) - 1);
        m_engine.SetBurnSpeed(0);
    } else {
        view.Select(kSpeed, static_cast<int>(found - m_speedValues.begin()));
    }
    view.SetBusyCursor(false);
}

void BurningSettings::SpeedChosen()
{
    const int index = m_view->Selected(kSpeed);
    // The check covers both no selection (a negative row) and a row beyond the stored values.
    if (index >= 0 && static_cast<std::size_t>(index) < m_speedValues.size())
        m_engine.SetBurnSpeed(m_speedValues[static_cast<std::size_t>(index)]);
}

// ---- Compression and encryption ----

void CompressionSettings::Init(IDialogView& view)
{
    m_view = &view;
    view.SetText(kCompression, m_engine.Text(765));
    view.SetText(kEncryption, m_engine.Text(766));
    view.SetText(kPasswordCaption, m_engine.Text(767));
    view.SetText(kConfirmationCaption, m_engine.Text(775));
    view.SetRange(kLevel, 0, 9);
    CompressEncryptInfo info{};
    // When the engine cannot give the settings, both options show as off and their fields are
    // disabled.
    const bool read = m_engine.GetCompressEncrypt(info) == ErrNone;
    const bool compress = read && IsFlagOn(info.Compression);
    const bool encrypt = read && IsFlagOn(info.Encryption);
    view.SetChecked(kCompression, compress);
    view.SetEnabled(kLevel, compress);
    view.SetValue(kLevel, compress ? std::clamp(int32_t{info.CompressionLevel}, int32_t{0}, int32_t{9}) : 0);
    view.SetChecked(kEncryption, encrypt);
    view.SetEnabled(kPassword, encrypt);
    view.SetEnabled(kConfirmation, encrypt);
}

// Only the enabled state changes here; the level and password texts stay, so switching an option
// off and on again loses no input.
void CompressionSettings::Clicked(int id)
{
    if (id == kCompression) {
        m_view->SetEnabled(kLevel, m_view->Checked(kCompression));
    } else if (id == kEncryption) {
        const bool on = m_view->Checked(kEncryption);
        m_view->SetEnabled(kPassword, on);
        m_view->SetEnabled(kConfirmation, on);
    }
}

int CompressionSettings::ApplyToOptions()
{
    IDialogView& view = *m_view;
    CompressEncryptInfo info{};
    info.Compression = view.Checked(kCompression) ? 1 : 0;
    info.CompressionLevel = view.Value(kLevel);
    info.Encryption = view.Checked(kEncryption) ? 1 : 0;
    // Declared outside the branch because info.Password points into its buffer, which must live
    // until SetCompressEncrypt returns.
    std::string password;
    if (info.Encryption) {
        const std::u16string typed = view.Text(kPassword);
        // Nothing reaches the engine when a check fails. The comparison comes first, so two empty
        // fields are reported as an empty password, while one empty field is reported as a
        // mismatch.
        if (typed != view.Text(kConfirmation))
            return MsgPasswordAndConfirmationDoNotMatch;
        if (typed.empty())
            return MsgPasswordIsEmpty;
        password = KString(typed.c_str()).Utf8Str();
    }
    info.Password = info.Encryption ? password.c_str() : nullptr;
    return m_engine.SetCompressEncrypt(info);
}

// ---- UDF ----

void UdfSettings::Init(IDialogView& view)
{
    m_view = &view;
    view.SetText(kRevisionCaption, m_engine.Text(769));
    view.SetText(kPartitionCaption, m_engine.Text(770));
    view.SetText(kFileStreams, m_engine.Text(778));
    view.SetText(kAvchd, m_engine.Text(784));
    UDFOptionsEx options{};
    options.Size = sizeof(UDFOptionsEx);
    options.Mask = KESTROM_UDF_VERSION | KESTROM_UDF_PARTITION_TYPE | KESTROM_UDF_FILE_STREAMS | KESTROM_UDF_AVCHD |
                   KESTROM_UDF_IMPLEMENTATION_ID;
    // m_read guards the event handlers: if the project has no readable UDF options, the lists stay
    // unfilled and later clicks and selections send nothing.
    m_read = m_engine.GetUDFOptions(options) == ErrNone;
    if (!m_read)
        return;
    view.SetItems(kRevision, Names(kRevisions));
    view.SetItems(kPartition, Names(kPartitions));
    // The type starts at -1, so if ProjectType does not set it the AVCHD box stays disabled.
    int32_t type = -1;
    m_engine.ProjectType(type);
    view.SetEnabled(kAvchd, type == kBluRayProject);
    Refresh();
}

// Shows what the project holds now, not what the user last clicked, so a change the engine did not
// take over is undone on screen. If reading fails, the controls stay as they are.
void UdfSettings::Refresh()
{
    UDFOptionsEx options{};
    options.Size = sizeof(UDFOptionsEx);
    options.Mask = KESTROM_UDF_VERSION | KESTROM_UDF_PARTITION_TYPE | KESTROM_UDF_FILE_STREAMS | KESTROM_UDF_AVCHD;
    if (m_engine.GetUDFOptions(options) != ErrNone)
        return;
    IDialogView& view = *m_view;
    view.Select(kRevision, IndexOf(kRevisions, options.Version));
    view.Select(kPartition, IndexOf(kPartitions, options.PartitionType));
    view.SetChecked(kFileStreams, options.WriteFileStreams != 0);
    view.SetChecked(kAvchd, options.IsAvchdDisc != 0);
    // The partition list is closed for 1.02 alone, and file streams open from 2.00: at 0x150 the
    // partition can be chosen but streams cannot.
    view.SetEnabled(kPartition, options.Version != 0x102);
    view.SetEnabled(kFileStreams, options.Version >= 0x200);
}

// The mask names the fields that count; callers pass 0 or false for the others. The engine's
// answer is not checked here, and a following Refresh shows the outcome.
void UdfSettings::Send(uint32_t mask, int32_t revision, int32_t partition, bool streams, bool avchd)
{
    UDFOptionsEx options{};
    options.Size = sizeof(UDFOptionsEx);
    options.Mask = mask;
    options.Version = revision;
    options.PartitionType = partition;
    options.WriteFileStreams = streams ? 1 : 0;
    options.IsAvchdDisc = avchd ? 1 : 0;
    m_engine.SetUDFOptions(options);
}

void UdfSettings::SelectionChanged(int id)
{
    if (!m_read)
        return;
    IDialogView& view = *m_view;
    if (id == kRevision) {
        const int index = view.Selected(kRevision);
        if (index < 0 || static_cast<std::size_t>(index) >= kRevisions.size())
            return;
        // Fields the new revision cannot have are reset in the same call as the revision itself.
        // Going from 2.01 to 1.50 clears file streams and leaves the partition type out of the
        // mask, while going to 2.50 sends the version alone.
        const int32_t revision = kRevisions[static_cast<std::size_t>(index)].code;
        // 1.02 knows neither partition kinds nor streams, 1.50 no streams.
        if (revision == 0x102)
            Send(KESTROM_UDF_VERSION | KESTROM_UDF_PARTITION_TYPE | KESTROM_UDF_FILE_STREAMS, revision, 0, false,
                 false);
        else if (revision == 0x150)
            Send(KESTROM_UDF_VERSION | KESTROM_UDF_FILE_STREAMS, revision, 0, false, false);
        else
            Send(KESTROM_UDF_VERSION, revision, 0, false, false);
        Refresh();
    } else if (id == kPartition) {
        const int index = view.Selected(kPartition);
        if (index < 0 || static_cast<std::size_t>(index) >= kPartitions.size())
            return;
        Send(KESTROM_UDF_PARTITION_TYPE, 0, kPartitions[static_cast<std::size_t>(index)].code, false, false);
        Refresh();
    }
}

void UdfSettings::Clicked(int id)
{
    if (!m_read)
        return;
    if (id == kFileStreams) {
        Send(KESTROM_UDF_FILE_STREAMS, 0, 0, m_view->Checked(kFileStreams), false);
    } else if (id == kAvchd) {
        // The AVCHD change is followed by a full reread, so that the revision, partition and
        // streams controls match the project afterwards.
        Send(KESTROM_UDF_AVCHD, 0, 0, false, m_view->Checked(kAvchd));
        Refresh();
    }
}

} // namespace RavIZA::Dialogs
