// The "Audio auslesen" page with an audio CD: a disc burned from three tones with the disc
// library, put into a CD-ROM drive letter, picked in the source chooser and converted to WAV at
// CD quality by real clicks and keys. Each file must hold its track's PCM exactly.
// The program's application object runs for this suite alone (started and ended here).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CdDisc.h"
#include "ConvertDvdForm2.h"
#include "ConvertDvdResource.h"
#include "dvdform_test_util.h"
#include "sonvix_harness.h"

namespace {

CConvertDvdForm2* g_page = nullptr;
const int kDvdTask = 12;

void Settle(DWORD ms = 200) { uid::PumpFor(ms); }

// The folder this suite's run writes to (below the build tree).
std::string CdRunFolder() { return dvdtest::WinPath(dvdtest::Env("SV_BINARY_DIR") + "/dvdform_cd_out"); }

// The WAV files of a folder (no subfolders: the run writes none for a disc without texts).
std::vector<std::string> WavFiles(const std::string& folder)
{
    std::vector<std::string> files;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*.wav").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return files;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.push_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    std::sort(files.begin(), files.end());
    return files;
}

// The samples of a WAV file (its "data" chunk; empty when it has none).
std::vector<BYTE> WavData(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t pos = 12; pos + 8 <= file.size();) {
        uint32_t size = 0;
        std::memcpy(&size, &file[pos + 4], 4);
        if (std::memcmp(&file[pos], "data", 4) == 0)
            return std::vector<BYTE>(file.begin() + static_cast<ptrdiff_t>(pos + 8),
                                     file.begin() + static_cast<ptrdiff_t>(std::min<size_t>(file.size(), pos + 8 + size)));
        pos += 8 + size + (size & 1);
    }
    return {};
}

// Picks the drive in the source chooser (browse button, arrow keys in its tree, OK).
bool PickDrive(char drive)
{
    HWND button = dvdtest::BrowseButtonOf(::GetDlgItem(g_page->m_hWnd, IDC_DVD_SOURCE));
    if (button == nullptr)
        return false;
    // The chooser runs modal on this thread, inside the wait below, until the user's part (on
    // a thread of its own) closes it. So that wait ends without the chooser only when the
    // click never opened it: then the user's part stops looking for it.
    std::atomic<bool> picked{false}, done{false}, givenUp{false};
    std::thread user([&] {
        HWND box = nullptr;
        while (box == nullptr && !givenUp)
            box = dvdtest::WaitChooser(GetCurrentProcessId(), 500);
        if (box != nullptr) {
            picked = dvdtest::SelectDriveInChooser(box, drive);
            if (HWND press = dvdtest::DialogButton(box, picked ? "OK" : "Abbrechen"))
                uid::Click(press, dvdtest::Centre(press));
            uid::WaitUntil([&] { return !IsWindow(box); }, uid::kHangGuardMs);
        }
        done = true;
    });
    uid::Click(button, dvdtest::Centre(button));
    const bool ended = uid::WaitUntil([&] { return done.load(); }, uid::kHangGuardMs);
    givenUp = true;
    user.join();
    if (!ended)
        dvdtest::Unblock(g_page, "dvdform_cd_chooser_hang.png");
    Settle();
    return ended && picked;
}

class DvdPageCd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(sonvixtest::StartApp([](const std::string& key) {
            const std::string settings = key + "\\Settings", destination = CdRunFolder();
            RegSetKeyValueA(HKEY_CURRENT_USER, settings.c_str(), "Dvd2DstPath", REG_SZ, destination.c_str(),
                            DWORD(destination.size() + 1));
        }));
        g_page = dynamic_cast<CConvertDvdForm2*>(sonvixtest::ShowPage(kDvdTask));
        ASSERT_NE(g_page, nullptr);
        uid::Activate(sonvixtest::Frame()->m_hWnd);
        Settle(500);
    }
    static void TearDownTestSuite()
    {
        g_page = nullptr;
        sonvixtest::EndApp();
    }
    void SetUp() override
    {
        ASSERT_NE(g_page, nullptr);
        uid::Activate(sonvixtest::Frame()->m_hWnd);
    }
};

}  // namespace

// An audio CD in a CD-ROM drive (three 16 s tones, a pregap before the second track), its
// tracks to WAV at CD quality: three files, each holding its track's PCM exactly.
TEST_F(DvdPageCd, AnAudioCdsTracksBecomeWavFilesOfTheirExactPcm)
{
    const std::string tones = dvdtest::FixtureDir() + "\\cd\\tone";
    const std::string wavs[3] = {tones + "440.wav", tones + "660.wav", tones + "880.wav"};
    const int pregaps[3] = {0, 150, 0};
    cdtest::Disc disc;
    std::string error = cdtest::BurnDisc(wavs, pregaps, &disc);
    ASSERT_TRUE(error.empty()) << error;
    const wchar_t letter = cdtest::MapCdDrive(disc.folder, &error);
    ASSERT_NE(letter, 0) << error;
    struct Unmap {
        wchar_t letter;
        ~Unmap() { cdtest::UnmapDrive(letter); }
    } unmap{letter};
    const char drive = static_cast<char>(letter);

    const std::string destination = CdRunFolder();
    for (const std::string& f : WavFiles(destination))
        ASSERT_TRUE(DeleteFileA((destination + "\\" + f).c_str())) << f;
    ASSERT_TRUE(CreateDirectoryA(destination.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_EQ(uid::WindowText(::GetDlgItem(g_page->m_hWnd, IDC_DVD_DEST)), destination);

    ASSERT_TRUE(PickDrive(drive)) << "drive " << drive;
    const std::string source = uid::WindowText(::GetDlgItem(g_page->m_hWnd, IDC_DVD_SOURCE));
    ASSERT_EQ(source.substr(0, 2), std::string(1, drive) + ":") << source;
    ASSERT_EQ(g_page->GetTitleList().GetPropertyCount(), 1);
    ASSERT_EQ(g_page->GetTitleList().GetProperty(0)->GetSubItem(4)->GetSubItemsCount(), 3) << "three tracks";
    uid::CaptureWindow(g_page->m_hWnd).SavePng(uid::ArtifactPath("dvdform_cd.png"));

    ASSERT_TRUE(dvdtest::ChooseFormat(::GetDlgItem(g_page->m_hWnd, IDC_DVD_FORMAT), "WAV"));
    HWND slider = ::GetDlgItem(g_page->m_hWnd, IDC_DVD_QUALITY);
    ASSERT_TRUE(uid::Click(slider, dvdtest::Centre(slider)));
    uid::Key(VK_HOME);
    ASSERT_TRUE(uid::WaitUntil([] { return g_page->GetOutputFormat().sampleRate == 44100; }, uid::kHangGuardMs));

    const std::string caption = AfxGetAppName();
    std::vector<std::string> boxes;
    ASSERT_TRUE(dvdtest::ConvertToTheEnd(g_page, {uid::Answer{caption, "OK"}}, &boxes, "dvdform_cd_run_hang.png"))
        << "the run's end; busy " << g_page->IsBusy() << ", boxes " << (boxes.empty() ? "none" : boxes.back());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], caption + ": Konvertierung abgeschlossen");

    const std::vector<std::string> tracks = WavFiles(destination);
    ASSERT_EQ(tracks.size(), 3u);
    for (size_t t = 0; t < 3; ++t) {
        SCOPED_TRACE(tracks[t]);
        const std::vector<BYTE> pcm = WavData(destination + "\\" + tracks[t]);
        EXPECT_EQ(pcm.size(), disc.track[t].size());
        EXPECT_TRUE(pcm == disc.track[t]) << "not the track's PCM";
    }
}
