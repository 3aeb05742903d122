// The media library as the program's radio, conversion and DVD forms use it: one unit that
// calls each service they call, in the way they call it. The radio calls are compiled only
// (their own tests run them against stations); the rest also run.
#include "dslib_media_test.h"

#include "DSLibAudioEncoder.h"
#include "DSLibAudioFileSource.h"
#include "DSLibAvEncConfig.h"
#include "DSLibEncoderRecords.h"
#include "DSLibBaseControls.h"
#include "DSLibHttpRadio2.h"
#include "DSLibMediaDetector.h"
#include "DSLibRenderers.h"
#include "DSLibWaveFormatTagTable.h"

using namespace dslibtest;

namespace {

// The radio form's road (never called here).
[[maybe_unused]] void RadioFormUses()
{
    // Starting from E_FAIL means a constructor that never writes hr counts as a failure. The
    // object exists even when hr reports failure, so the early return still has to delete it.
    HRESULT hr = E_FAIL;
    CDSLibHttpRadio2* radio = new CDSLibHttpRadio2(&hr);
    if (FAILED(hr)) {
        delete radio;
        return;
    }
    radio->SetCallback(nullptr, nullptr, nullptr, nullptr);
    radio->SetAllowedFormats(3);
    radio->SetUrl("http://127.0.0.1/");
    radio->SetPreceedingSucceedingTime(0, 0);
    radio->SetPathForSaving("C:\\", "%s");
    radio->SetStreamTitlePattern("%a - %t");
    radio->SetDefFileName("radio");
    radio->SetSaveTempCopies(FALSE);
    radio->SetTrackSplitting(0, 0);
    radio->AddIgnoreListEntry("x", 0);
    radio->AddFilterListEntry('t', "x", 0);
    HttpRadioState state;
    radio->GetState(&state);
    radio->StartPlayback();
    radio->StartRecording(true);
    radio->StopRecording();
    radio->SetMute(true);
    WAVEFORMATEX wfx;
    short samples[64];
    int count = 0;
    // The 64 is the capacity in samples, matching the array's element count and not its 128 bytes.
    // The number delivered comes back separately in count.
    radio->GetLevelSamples(&wfx, samples, 64, &count);
    radio->StopPlayback();
    radio->Stop();
    delete radio;
}

// The player window's use of the controls and renderers it is handed.
[[maybe_unused]] void PlayerWindowUses(IDSLibBaseControls* controls, IDSLibBaseAudioRenderer* audio,
                                       IDSLibBaseVideoRenderer* video, ISourceStreamSelector* selector, HWND window)
{
    // The interfaces are called without a null check and none is released here, so the caller must
    // pass live pointers and keeps its own references.
    controls->Run();
    controls->Pause();
    controls->Stop();
    REFERENCE_TIME position = 0, duration = 0;
    controls->GetCurrentPosition(&position);
    // This seeks to the position just read. Because position starts at 0, a read that wrote
    // nothing would turn this into a seek to the beginning.
    controls->SetCurrentPosition(position);
    controls->GetDuration(&duration);
    long volume = 0;
    audio->GetVolume(&volume);
    // On DirectShow's volume scale, counted in hundredths of a decibel from -10000 up to 0, this
    // value is silence.
    audio->SetVolume(-10000);
    video->SetVideoWindow(window, 0, 0, 0, 320, 240);
    video->SetFullScreen(TRUE, window);
    BOOL full = FALSE;
    video->IsFullScreen(&full);
    int streams = 0;
    selector->GetAudioStreamCount(&streams);
    BYTE selected = 0;
    DvdAudioStreamInfo stream = {};
    selector->GetAudioStreamInfo(0, &selected, &stream);
    selector->SelectAudioStream(0, 1);
}

TEST(Consumer, ConversionFormDescribesAFile)
{
    // The inner block that follows makes the objects and interface pointers go away before
    // CoUninitialize. Without it they would be destroyed at the end of the function, after COM had
    // been shut down for the thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        // The source is given the graph's address, so the graph is declared first. Locals are
        // destroyed in reverse order, which ends the source while its graph still exists.
        CDSLibGraph graph;
        CDSLibAudioFileSource source(&graph);
        source.Open(Media("tone.mp3").c_str());
        Ptr<IDSLibSourceMediaInfo> info;
        ASSERT_EQ(S_OK, source.QueryInterface(IID_IDSLibSourceMediaInfo, info.ppv()));
        MediaAudioStreamInfo audio = {};
        ASSERT_EQ(S_OK, info->GetAudioStreamInfo(0, &audio));
        // Channel count and sample rate are compared exactly. The byte rate and the duration have
        // only a lower bound, so the test does not depend on the file's precise length or bit
        // rate.
        EXPECT_EQ(2, audio.channels);
        EXPECT_EQ(44100u, audio.samplesPerSec);
        EXPECT_GT(audio.avgBytesPerSec, 0u);
        EXPECT_GT(audio.durationSeconds, 1.0);
        // UNKNOWN is the table's answer for a tag it does not hold, as the 0x1234 check below
        // shows. This line therefore proves that the tag reported by the source has an entry.
        EXPECT_STRNE("UNKNOWN", WaveFormatTagTable::GetName(audio.formatTag));
        Ptr<IAMMediaContent> content;
        ASSERT_EQ(S_OK, source.QueryInterface(IID_IAMMediaContent, content.ppv()));
        // The strings returned by these getters belong to the caller. Starting both at null keeps
        // the frees below valid even if a getter fails, because SysFreeString accepts null. Only
        // the return codes are checked, not the text.
        BSTR author = nullptr, title = nullptr;
        EXPECT_EQ(S_OK, content->get_AuthorName(&author));
        EXPECT_EQ(S_OK, content->get_Title(&title));
        SysFreeString(author);
        SysFreeString(title);
        MediaVideoStreamInfo video = {};
        // The index is the lowest possible, yet the audio source rejects it: asking for a picture
        // stream gives an error and not a success with an empty record.
        EXPECT_EQ(E_INVALIDARG, info->GetVideoStreamInfo(0, &video));
    }
    // The lookup is static and takes only the tag, so it needs none of the objects just destroyed.
    // One tag without an entry and one with an entry cover both outcomes.
    EXPECT_STREQ("UNKNOWN", WaveFormatTagTable::GetName(0x1234));
    EXPECT_STREQ("PCM", WaveFormatTagTable::GetName(WAVE_FORMAT_PCM));
    CoUninitialize();
}

TEST(Consumer, ConversionFormDescribesAFileThroughTheEncoder)
{
    // The form's own records, the encoder made, the file opened, described and let go.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        // The encoder receives the addresses of these two stack records and does not own them.
        // They are declared first and must stay alive until the encoder is deleted at the end of
        // the block.
        EncoderStatistics statistics;
        EncoderResult result;
        HRESULT hr = E_FAIL;
        CDSLibAudioEncoder* encoder = new CDSLibAudioEncoder(&hr, &statistics, &result);
        ASSERT_EQ(S_OK, hr);
        EXPECT_EQ(S_OK, encoder->SetSourceFile(Media("tone.mp2").c_str()));
        Ptr<IDSLibSourceMediaInfo> info;
        // No outer object was passed to the constructor, so the encoder is asked directly through
        // its non-delegating query.
        ASSERT_EQ(S_OK, encoder->NonDelegatingQueryInterface(IID_IDSLibSourceMediaInfo, info.ppv()));
        MediaAudioStreamInfo audio = {};
        ASSERT_EQ(S_OK, info->GetAudioStreamInfo(0, &audio));
        EXPECT_EQ(2, audio.channels);
        EXPECT_EQ(44100u, audio.samplesPerSec);
        EXPECT_GT(audio.avgBytesPerSec, 0u);
        EXPECT_GT(audio.durationSeconds, 1.0);
        Ptr<IAMMediaContent> content;
        ASSERT_EQ(S_OK, encoder->NonDelegatingQueryInterface(IID_IAMMediaContent, content.ppv()));
        BSTR author = nullptr, title = nullptr;
        EXPECT_EQ(S_OK, content->get_AuthorName(&author));
        EXPECT_EQ(S_OK, content->get_Title(&title));
        SysFreeString(author);
        SysFreeString(title);
        // Both interfaces were obtained from the encoder, so they are let go before it is deleted.
        // Left to their destructors, they would be released at the end of the block, calling into
        // an object that no longer exists.
        info.Reset();
        content.Reset();
        delete encoder;
    }
    CoUninitialize();
}

TEST(Consumer, DvdFormAsksTheDetector)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        HRESULT hr = E_FAIL;
        CDSLibPlayerMediaDetector detector(nullptr, &hr);
        ASSERT_EQ(S_OK, hr);
        Ptr<IPlayerMediaAnalyzer> analyzer;
        Ptr<IPlayerDVDInfo> dvd;
        // Both interfaces come from one detector on the stack. Their pointers are declared after
        // it and so are released before it is destroyed.
        ASSERT_EQ(S_OK, detector.QueryInterface(IID_IPlayerMediaAnalyzer, analyzer.ppv()));
        ASSERT_EQ(S_OK, detector.QueryInterface(IID_IPlayerDVDInfo, dvd.ppv()));
        // Before an analysis every disc question fails.
        BOOL open = TRUE;
        int count = 0, playback = 0, rate = 0;
        LONGLONG length = 0;
        REFERENCE_TIME chapter = 0;
        DvdAudioStreamInfo audio = {};
        char text[64], sub[64];
        int textLength = 0, subLength = 0;
        DWORD language = 0;
        // Only the return codes are checked from here on. The values left in the output variables
        // after a failure are not part of what this test fixes.
        EXPECT_EQ(E_FAIL, dvd->IsDvdOpen(&open));
        EXPECT_EQ(E_FAIL, dvd->GetTitleCount(&count));
        EXPECT_EQ(E_FAIL, dvd->GetTitleInfo(0, &playback, &length, &rate));
        EXPECT_EQ(E_FAIL, dvd->GetChapterCount(0, &count));
        EXPECT_EQ(E_FAIL, dvd->GetChapterDuration(0, 0, 0, &chapter));
        EXPECT_EQ(E_FAIL, dvd->GetTextItem(0, 0, &language, text, 64, &textLength, sub, 64, &subLength));
        EXPECT_EQ(E_FAIL, dvd->GetAudioStreamCount(0, &count));
        EXPECT_EQ(E_FAIL, dvd->GetAudioStreamInfo(0, 0, &audio));
        // The same detector then accepts a plain WAV file, so the failed disc questions have not
        // left it unusable.
        EXPECT_EQ(S_OK, analyzer->AnalyzeW(Media("pcm.wav").c_str(), 0));
        GUID kind = GUID_NULL;
        // Starting from GUID_NULL means that a call which returned S_OK without writing the kind
        // would still fail the comparison.
        EXPECT_EQ(S_OK, analyzer->GetSourceKind(&kind));
        EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_WAVE, kind));
    }
    CoUninitialize();
}

TEST(Consumer, ConversionListKeepsEncoderRecords)
{
    // The form owns the encoder's records; the list keeps configurations as raw bytes.
    EncoderStatistics statistics;
    EncoderResult result;
    // A fresh result holds -1 for both code and elapsed time, so it cannot be mistaken for a code
    // or time of 0. The statistics, in contrast, start their elapsed time at 0.
    EXPECT_EQ(-1, result.GetCode());
    EXPECT_EQ(-1, result.GetElapsed());
    EXPECT_EQ(0, statistics.GetElapsed());
    AvEncConfig stored;
    // A single marker byte inside the contents shows whether the copy carries the payload across
    // and not just the leading fields.
    stored.contents[10] = 42;
    AvEncConfig loaded;
    // The order is source bytes, destination record, then size in bytes. The whole record is
    // passed, so the marker 42 at index 10 has to arrive in loaded.
    EXPECT_EQ(S_OK, AvEncConfig::FromBytes(&stored, &loaded, sizeof stored));
    EXPECT_EQ(42, loaded.contents[10]);
    // The test never assigns a version, so the 1 comes from AvEncConfig itself.
    EXPECT_EQ(1, loaded.version);
}

} // namespace
