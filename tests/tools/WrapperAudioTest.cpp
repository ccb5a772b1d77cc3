// Audio properties, previews, ripping with the title lookup's handle, and
// the raw track list, as the engine receives them.
#include "tests/tools/FakeEngineKit.h"

using namespace Quorvex;

namespace {

using Strings = std::vector<std::string>;

TEST_F(FakeEngineTest, AudioPropertiesPassTheirIndexesAndCount)
{
    Activate();
    // The count is taken from the list: two indexes are logged as 2 and then 150:300, and the
    // empty list below as 0 and an empty field. The four empty texts do not appear in the log
    // entry.
    EXPECT_TRUE(m_sdk->SetAudioFileProperty(u"/music/a.flac", u"Title", u"Band", u"", u"", u"", u"", u"USABC1234567", 2,
                                            {150, 300}));
    EXPECT_TRUE(m_sdk->SetAudioFileProperty(u"\\", u"Album", u"Band", u"", u"", u"", u"", u"", 0, {}));
    EXPECT_EQ(Calls(), (Strings{"SetAudioFileProperty(/music/a.flac,Title,Band,USABC1234567,2,2,150:300,0)",
                                "SetAudioFileProperty(\\,Album,Band,,0,0,,0)"}));
    // An error code from the engine must come back as false and stay readable in LastError.
    SetResult("SetAudioFileProperty", 170);
    EXPECT_FALSE(m_sdk->SetAudioFileProperty(u"/music/a.flac", u"", u"", u"", u"", u"", u"", u"bad", 0, {}));
    EXPECT_EQ(m_sdk->LastError(), 170);
}

TEST_F(FakeEngineTest, PreviewsStopBeforeTheNextAndOnlyWhenPlaying)
{
    Activate();
    // Stopping with nothing playing succeeds without reaching the engine.
    EXPECT_TRUE(m_sdk->AudioFileStop());
    EXPECT_EQ(Calls(), Strings{}) << "nothing playing: no engine call";
    EXPECT_TRUE(m_sdk->PlayAudioFile(u"one.mp3"));
    // Starting a second preview stops the first by itself, which explains the AudioFileStop
    // between the two plays in the log.
    EXPECT_TRUE(m_sdk->PlayAudioFile(u"two.mp3"));
    EXPECT_TRUE(m_sdk->AudioPlaying());
    EXPECT_TRUE(m_sdk->AudioFileStop());
    EXPECT_FALSE(m_sdk->AudioPlaying());
    EXPECT_EQ(Calls(),
              (Strings{"PlayAudioFile(one.mp3)", "AudioFileStop()", "PlayAudioFile(two.mp3)", "AudioFileStop()"}));

    EXPECT_EQ(m_sdk->GetPlayTime(u"one.mp3"), 215);
    // On an error the play time is 0 instead of the fake's 215, and the code is kept.
    SetResult("GetPlayTime", 15);
    EXPECT_EQ(m_sdk->GetPlayTime(u"gone.mp3"), 0);
    EXPECT_EQ(m_sdk->LastError(), 15);
    SetResult("PlayAudioFile", 164);
    // A preview that failed to start must not count as playing, or a later stop would reach the
    // engine for nothing.
    EXPECT_FALSE(m_sdk->PlayAudioFile(u"three.mp3"));
    EXPECT_FALSE(m_sdk->AudioPlaying());
}

TEST_F(FakeEngineTest, RippingKeepsTheTitlesUntilTheJobEnds)
{
    Activate();
    // The lookup runs first and its handle, 9 here, goes into the job as the last number but one.
    // The track number 3 moves from the front of this call to the place just before the path.
    ASSERT_TRUE(m_sdk->GrabAudioTrack(3, 192, 128, 320, 5, u"/out/03.mp3", btVariable, etMP3, teNetwork));
    EXPECT_EQ(Calls(), (Strings{"TagsFromNetworkDialog(-2)", "GrabAudioTrack(192,128,320,5,0,0,2,9,3,/out/03.mp3)"}))
        << "the handle stays open while the job runs";
    ClearLog();
    // The end of the job is the signal to close the handle. The second JobDone finds nothing left
    // to close.
    Fire("JobDone");
    EXPECT_EQ(Calls(), Strings{"CloseNetworkTagsHandle(9)"});
    ClearLog();
    Fire("JobDone");
    EXPECT_EQ(Calls(), Strings{}) << "closed once";

    // No JobDone follows a job that failed to start, so the handle has to be closed within the
    // call itself.
    SetResult("GrabAudioTrack", 27);
    EXPECT_FALSE(m_sdk->GrabAudioTrack(3, 192, 128, 320, 5, u"/out/03.mp3", btConstant, etOGG, teCDTextNetwork));
    EXPECT_EQ(Calls().back(), "CloseNetworkTagsHandle(9)") << "a job that never started frees it at once";

    ClearLog();
    // Set back to 0 so that the next job starts. Without a lookup the handle field is -1.
    SetResult("GrabAudioTrack", 0);
    EXPECT_TRUE(m_sdk->GrabAudioTrack(1, 128, 0, 0, 0, u"/out/01.mp3", btConstant, etAAC, teCDText));
    EXPECT_EQ(Calls(), Strings{"GrabAudioTrack(128,0,0,0,1,1,1,-1,1,/out/01.mp3)"}) << "no lookup for CD-Text";

    ClearLog();
    // A lookup that returns 1 does not stop the rip: the job starts with handle -1 and the title
    // source still reads 4.
    SetResult("TagsFromNetworkDialog", 1);
    EXPECT_TRUE(m_sdk->GrabAudioTrack(1, 128, 0, 0, 0, u"/out/01.mp3", btConstant, etAAC, teNetworkCDText));
    EXPECT_EQ(Calls().back(), "GrabAudioTrack(128,0,0,0,1,1,4,-1,1,/out/01.mp3)") << "a cancelled lookup";
}

TEST_F(FakeEngineTest, EncoderAndBitRateTypesReachTheEngineInItsNumbers)
{
    Activate();
    // The engine's numbers: MP3 0, AAC 1, Ogg Vorbis 2, Opus 3, FLAC 4;
    // variable 0, constant 1, average 2.
    const struct {
        // The wrapper's types and the engine's numbers are not one to one: etMP4 shares number 1
        // with etAAC, so etMP4 with a variable rate must arrive as "0,1".
        TEncoderType encoder;
        TBitrateType bitrate;
        const char* engine; // "bit-rate type,encoder"
    } cases[] = {
        {etMP3, btAverage, "2,0"},  {etAAC, btConstant, "1,1"},  {etMP4, btVariable, "0,1"},
        {etOGG, btVariable, "0,2"}, {etOPUS, btConstant, "1,3"}, {etFLAC, btVariable, "0,4"},
    };
    for (const auto& c : cases) {
        ClearLog();
        EXPECT_TRUE(m_sdk->GrabAudioTrack(2, 160, 0, 0, 5, u"/out/02", c.bitrate, c.encoder, teNone));
        EXPECT_EQ(Calls(), Strings{"GrabAudioTrack(160,0,0,5," + std::string(c.engine) + ",0,-1,2,/out/02)"});
    }

    // No engine encoder makes WMA: refused before anything is asked.
    ClearLog();
    // Network titles are asked for on purpose: the empty log shows that the format is checked
    // before the lookup is opened.
    EXPECT_FALSE(m_sdk->GrabAudioTrack(2, 160, 0, 0, 5, u"/out/02.wma", btConstant, etWMA, teNetwork));
    EXPECT_EQ(Calls(), Strings{});
    EXPECT_EQ(m_sdk->LastError(), kErrSdkEncoderNotSupported);
    EXPECT_EQ(m_sdk->LastErrorText(), u"The SDK DLL has no encoder for this format");
}

TEST_F(FakeEngineTest, SavedTracksAndRawTrackLists)
{
    Activate();
    EXPECT_TRUE(m_sdk->SaveTrackToFile(-2, 4, u"/out/track04.wav", ffWave));
    // Every added track sends the whole list again, so three calls give lists of one, two and
    // three tracks, each led by its count.
    EXPECT_TRUE(m_sdk->AddRawTrack(1, 0, rtfMode1, rdtData, 0, 0, 150, 0));
    // The two flags are combined as bits: rdtData alone is logged as 4 and rdtEDCECC as 8, so
    // together they give 12.
    EXPECT_TRUE(m_sdk->AddRawTrack(1, 1, rtfMode1, rdtData | rdtEDCECC, rdtEDCECC, 150, 1000, 352800));
    // The numbers continue one another: 150 + 1000 = 1150, and 352800 / 150 and 2704800 / 1150 are
    // both 2352.
    EXPECT_TRUE(m_sdk->AddRawTrack(170, 1, rtfAudio, rdtData, 0, 1150, 6750, 2704800));
    // Clearing touches only the wrapper's own list: the log goes straight from the third structure
    // to AddFile.
    EXPECT_TRUE(m_sdk->ClearRawTracks());
    EXPECT_EQ(m_sdk->RawTrackCount(), 0);
    // The image reaches the engine as an ordinary AddFile with both optional names null.
    EXPECT_TRUE(m_sdk->SetRawDataFile(u"/images/disc.bin"));
    const std::string third = "SetRAWStructure(3;1:0:1:4:0:0:150:0;1:1:1:12:8:150:1000:352800;"
                              "170:1:0:4:0:1150:6750:2704800)";
    EXPECT_EQ(Calls(), (Strings{"SaveTrackToFile(-2,4,/out/track04.wav,0)", "SetRAWStructure(1;1:0:1:4:0:0:150:0)",
                                "SetRAWStructure(2;1:0:1:4:0:0:150:0;1:1:1:12:8:150:1000:352800)", third,
                                "AddFile(/images/disc.bin,null,null,0)"}));
}

} // namespace
