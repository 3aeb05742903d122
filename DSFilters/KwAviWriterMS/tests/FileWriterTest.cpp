// The AVI file writer: volumes begin only at key frames past the limit; names, probes and
// the rules for modes and limits; what Open requires.
#include "AviTestUtil.h"
#include "FakeMediaSample.h"
#include "SimpleWriterHost.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One frame at 25 fps in units of 100 ns: 10,000,000 / 25.
constexpr LONGLONG D = 400000;

std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

struct Rig {
    SimpleWriterHost host;
    CKwAvi2VideoStream* video = nullptr;
    // Declared after host so that it is destroyed first, as it is built with the host's address.
    std::unique_ptr<CKWAvi2FileWriter> writer;
    LONGLONG frames = 0;

    Rig()
    {
        host.SetFrameRate(25.0);
        OwnedMediaType t = MakeVideoType(64, 64, 16, MAKEFOURCC('X', 'V', 'I', 'D'), D);
        HRESULT hr;
        video = host.AddVideo(t.mt, &hr);
        writer = std::make_unique<CKWAvi2FileWriter>(&host);
    }
    // Queues one frame and writes it; returns the write's result.
    HRESULT Frame(size_t size, bool key)
    {
        std::vector<BYTE> b(size, BYTE(frames));
        ++frames;
        // frames has already gone up, so the first frame is queued with 1 * D = 400000, not 0.
        EXPECT_EQ(S_OK, video->PushData(b.data(), DWORD(size), key ? kAvi2KeyFrame : 0, frames * D));
        video->Lock();
        HRESULT hr = writer->WriteVideo(video, 0);
        video->Unlock();
        return hr;
    }
};

TEST(KWAvi2FileWriter, VolumesBeginOnlyAtKeyFramesPastTheLimit)
{
    const std::string base = TestDir() + "vol.avi";
    Rig r;
    ASSERT_EQ(S_OK, r.writer->SetFileName(W(base).c_str()));
    // 0xFFFFF (1,048,575 bytes) is taken as a limit; one byte less is answered with S_FALSE.
    EXPECT_EQ(S_FALSE, r.writer->SetMaxVolumeSize(0xFFFFE));
    ASSERT_EQ(S_OK, r.writer->SetMaxVolumeSize(0xFFFFF));
    ASSERT_EQ(S_OK, r.writer->Open(FALSE));
    ASSERT_EQ(S_OK, r.writer->Reset());
    int volumes = 0;
    for (int i = 0; i < 40; ++i) {
        // Seven frames hold 1,050,000 bytes, just past the limit, so a key frame comes about when
        // a new volume is due. The count may change only at frames 0, 7, 14, 21, 28 and 35.
        const bool key = i % 7 == 0;
        ASSERT_EQ(S_OK, r.Frame(150000, key)) << i;
        if (r.writer->GetVolumeCount() != volumes) {
            EXPECT_TRUE(key) << "frame " << i << " began a volume";
            volumes = r.writer->GetVolumeCount();
        }
    }
    EXPECT_GE(volumes, 2);
    EXPECT_EQ(40, r.writer->GetFramesWritten());
    EXPECT_EQ(40 * D, r.writer->GetPosition());
    EXPECT_EQ(S_OK, r.writer->Close(FALSE));
    EXPECT_EQ(0, r.writer->GetFramesWritten());

    std::vector<std::string> names{base};
    // The volume count leaves out the base file: a count of 2 means vol.avi, vol_vol[0000].avi and
    // vol_vol[0001].avi.
    for (int v = 0; v < volumes; ++v) {
        char name[64];
        snprintf(name, sizeof name, "vol_vol[%04d].avi", v);
        names.push_back(TestDir() + name);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const auto b = ReadAll(names[i]);
        ASSERT_GT(b.size(), 12u);
        EXPECT_EQ(0, memcmp(b.data(), "RIFF", 4));
        // The last file may end short of the limit; each earlier one must have passed it, with
        // 10240 bytes on top.
        if (i + 1 < names.size()) {
            EXPECT_GE(b.size(), size_t(0xFFFFF + 10240));
        }
        // every volume names the handler in its video stream header
        auto strh = FindFourCC(b, "strh", 65536);
        ASSERT_FALSE(strh.empty());
        // The handler lies 12 bytes into strh: 8 for the chunk header and 4 for the stream type.
        // It is 'DIVX' although the Rig's media type says 'XVID'.
        EXPECT_EQ(0, memcmp(b.data() + strh[0] + 12, "DIVX", 4));
    }
    EXPECT_FALSE(FileExistsA(TestDir() + "vol_vol[" + std::to_string(volumes) + "].avi"));
}

TEST(KWAvi2FileWriter, VolumeNamesAndTheirProbes)
{
    struct Case {
        const char* name;
        std::string base;
        int overwrite;
        bool blockFirstVolume;
        // What the second key frame returns, the first one that needs a new volume.
        HRESULT split;
    } cases[] = {
        {"numbered name", TestDir() + "movie.avi", 1, false, S_OK},
        {"three characters cannot be split", "abc", 1, false, E_INVALIDARG},
        {"existing volume with overwrite mode 0", TestDir() + "keep.avi", 0, true, E_INVALIDARG},
        {"existing volume with overwrite mode 1", TestDir() + "over.avi", 1, true, S_OK},
        {"a volume name too long for the name buffer", TestDir() + std::string(250 - TestDir().size(), 'n') + ".avi",
         1, false, E_INVALIDARG},
    };
    SetCurrentDirectoryA(TestDir().c_str());   // for the relative name
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A volume name replaces the last four characters of the base with _vol[0000].avi. The
        // long base has 250 + 4 = 254 characters and still opens, but its volume name would have
        // 250 + 14 = 264, so the split is refused.
        const std::string stem = c.base.size() >= 4 ? c.base.substr(0, c.base.size() - 4) : c.base;
        const std::string vol0 = stem + "_vol[0000].avi";
        if (c.blockFirstVolume) {
            FILE* f = fopen(vol0.c_str(), "wb");
            ASSERT_TRUE(f);
            fputs("keep", f);
            fclose(f);
        }
        // Clears the base name, so that in overwrite mode 0 only the volume's name can collide.
        DeleteFileA(c.base.c_str());
        Rig r;
        ASSERT_EQ(S_OK, r.writer->SetMode(c.overwrite));
        ASSERT_EQ(S_OK, r.writer->SetFileName(W(c.base).c_str()));
        EXPECT_EQ(S_FALSE, r.writer->SetMode(1 - c.overwrite));   // fixed once a name is set
        int mode = -1;
        r.writer->GetMode(&mode);
        EXPECT_EQ(c.overwrite, mode);
        ASSERT_EQ(S_OK, r.writer->SetMaxVolumeSize(0xFFFFF));
        ASSERT_EQ(S_OK, r.writer->Open(FALSE));
        // 0x110000 is 1,114,112 bytes, past the limit in a single frame, so the next key frame
        // asks for a new volume.
        ASSERT_EQ(S_OK, r.Frame(0x110000, true));
        EXPECT_EQ(c.split, r.Frame(1000, true));
        if (c.split == S_OK) {
            EXPECT_EQ(W(vol0), r.writer->GetFileName());
            EXPECT_EQ(1, r.writer->GetVolumeCount());
        }
        if (c.blockFirstVolume && c.overwrite == 0) {
            EXPECT_EQ(4u, ReadAll(vol0).size()) << "the existing file stays as it was";
        }
        // Close must complete the first file even after a refused split.
        r.writer->Close(FALSE);
        EXPECT_EQ(0, memcmp(ReadAll(c.base).data(), "RIFF", 4)) << "the first volume is complete";
    }
}

// The file of a run is completed alike whether the next run's Open or Close completes it:
// with the default frame rate in use, the headers get that rate, and the handler is 'DIVX'.
TEST(KWAvi2FileWriter, OpenCompletesTheLastFileAsCloseDoes)
{
    const std::string first = TestDir() + "run1.avi", second = TestDir() + "run2.avi";
    Rig r;
    r.host.rate = Avi2FrameRateSettings{};   // the default rate (25 fps) is in use
    r.host.rate.frameRate = 12.5;            // ...as the headers of the finished file have it
    r.host.rate.frameDuration = 800000;
    ASSERT_EQ(S_OK, r.writer->SetFileName(W(first).c_str()));
    ASSERT_EQ(S_OK, r.writer->Open(FALSE));
    ASSERT_EQ(S_OK, r.Frame(1000, true));
    // The new name is taken while run1.avi is still waiting for its completion.
    ASSERT_EQ(S_OK, r.writer->SetFileName(W(second).c_str()));
    ASSERT_EQ(S_OK, r.writer->Open(FALSE));   // completes run1.avi
    ASSERT_EQ(S_OK, r.Frame(1000, true));
    ASSERT_EQ(S_OK, r.writer->Close(FALSE));
    for (const std::string& name : {first, second}) {
        SCOPED_TRACE(name);
        const auto b = ReadAll(name);
        auto avih = FindFourCC(b, "avih", 4096);
        auto strh = FindFourCC(b, "strh", 4096);
        ASSERT_FALSE(avih.empty());
        ASSERT_FALSE(strh.empty());
        DWORD usPerFrame, scale, rate;
        // Chunk data starts 8 bytes after the code. avih begins with the frame time, 1,000,000 /
        // 12.5 = 80000 microseconds; scale and rate at +20 and +24 of the strh data give 12500 /
        // 1000 = 12.5.
        memcpy(&usPerFrame, b.data() + avih[0] + 8, 4);
        memcpy(&scale, b.data() + strh[0] + 8 + 20, 4);
        memcpy(&rate, b.data() + strh[0] + 8 + 24, 4);
        EXPECT_EQ(0, memcmp(b.data() + strh[0] + 12, "DIVX", 4));
        EXPECT_EQ(80000u, usPerFrame);
        EXPECT_EQ(1000u, scale);
        EXPECT_EQ(12500u, rate);
    }
}

TEST(KWAvi2FileWriter, OpenNeedsANameAndVideoAsTheFirstStream)
{
    {
        SimpleWriterHost empty;
        CKWAvi2FileWriter w(&empty);
        ASSERT_EQ(S_OK, w.SetFileName(W(TestDir() + "e.avi").c_str()));
        // A host without any stream gives E_FAIL. No file was opened, so Close has nothing to
        // complete and answers S_FALSE.
        EXPECT_EQ(E_FAIL, w.Open(FALSE));
        EXPECT_EQ(S_FALSE, w.Close(FALSE));
    }
    {
        SimpleWriterHost audioOnly;
        OwnedMediaType t = MakePcmType(44100, 2, 16);
        HRESULT hr;
        audioOnly.AddAudio(t.mt, 0, &hr);
        CKWAvi2FileWriter w(&audioOnly);
        ASSERT_EQ(S_OK, w.SetFileName(W(TestDir() + "a.avi").c_str()));
        // A first stream that is audio gives E_INVALIDARG, unlike the empty host.
        EXPECT_EQ(E_INVALIDARG, w.Open(FALSE));
    }
    {
        Rig r;
        // The Rig has its video stream, so the missing name alone is the reason here.
        EXPECT_EQ(E_INVALIDARG, r.writer->Open(FALSE));   // no name
        EXPECT_EQ(E_POINTER, r.writer->SetFileName(nullptr));
    }
}

} // namespace
