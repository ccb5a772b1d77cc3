// Raw disc-at-once sectors (2352 bytes of main channel built from the
// host's data, 96 bytes of P-W with the Q channel) built per second on one
// core, 26 to a write as the raw writer sends them. A 52x CD needs about
// 3,900 a second.
#include "engine/drive/disc/CueSheet.h"
#include "engine/projects/dao/LeadInTOCBuilder.h"
#include "engine/projects/dao/RawSectorStream.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr std::uint32_t kTrackFrames = 330000; // about 73 minutes
constexpr std::uint32_t kSlots = 26;

DrvLib::CueSheetEntry Position(std::uint8_t ctl, std::uint8_t track, std::uint8_t index, std::uint8_t form,
                               std::uint32_t frames)
{
    DrvLib::CueSheetEntry e(ctl, track, index, form, 0);
    e.SetMSF(MSF::FromFrames(frames, 0));
    return e;
}

// One track of the given form and sector size from 00:02:00 on, with an
// MCN and an ISRC so the Q channel takes every path.
Projects::RawSectorStream MakeStream(std::uint8_t ctl, std::uint8_t form)
{
    DrvLib::CueSheet sheet;
    sheet.SetCatalog(KString("0123456789012"));
    sheet.AddEntry(Position(ctl, 0, 0, 0x01, 0));
    sheet.AddISRC(ctl, 1, KString("USKV01234567"));
    sheet.AddEntry(Position(ctl, 1, 0, form, 0));
    sheet.AddEntry(Position(ctl, 1, 1, form, 150));
    sheet.AddEntry(Position(ctl, 0xAA, 1, 0x01, 150 + kTrackFrames));
    Projects::CueSession session;
    for (int i = 0; i < sheet.GetEntryCount(); ++i)
        session.push_back(Projects::ItemFromCueEntry(sheet.Entry(i)));
    std::vector<Projects::CueSession> sessions{session};
    Projects::RawSectorStream stream(std::move(sessions));
    stream.PrepareSessions();
    const MSF leadIn(97, 26, 66);
    stream.SetLeadInStart(leadIn);
    Projects::LeadInTOCBuilder toc;
    toc.BuildWith(leadIn, MSF(79, 59, 74), stream.Session(0), stream.Codes(0), false);
    stream.SetLeadIn(0, toc.TakeLeadInQ(), toc.GetMCNFrame());
    return stream;
}

void RunProgramArea(benchmark::State& state, std::uint8_t ctl, std::uint8_t form, std::uint32_t sourceSize)
{
    std::vector<std::uint8_t> source(std::size_t(kSlots) * sourceSize);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 31);
    std::vector<std::uint8_t> out(std::size_t(kSlots) * Projects::RawSectorStream::kSectorBytes);
    Projects::RawSectorStream stream = MakeStream(ctl, form);
    stream.Rewind();
    std::uint32_t consumed = 0;
    // Past the lead-in, which takes no host data.
    while (stream.Absolute().minute != 0)
        stream.Fill(nullptr, sourceSize, 0, kSlots, out.data(), consumed);
    std::int64_t sectors = 0;
    for (auto _ : state) {
        std::uint32_t n = stream.Fill(source.data(), sourceSize, kSlots, kSlots, out.data(), consumed);
        if (n == 0) { // end of the track: start over
            state.PauseTiming();
            stream.Rewind();
            while (stream.Absolute().minute != 0)
                stream.Fill(nullptr, sourceSize, 0, kSlots, out.data(), consumed);
            state.ResumeTiming();
        }
        sectors += n;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(sectors);
}

void BM_RawMode1Sectors(benchmark::State& state)
{
    RunProgramArea(state, 4, 0x10, 2048);
}
BENCHMARK(BM_RawMode1Sectors);

void BM_RawAudioSectors(benchmark::State& state)
{
    RunProgramArea(state, 0, 0x00, 2352);
}
BENCHMARK(BM_RawAudioSectors);

} // namespace
