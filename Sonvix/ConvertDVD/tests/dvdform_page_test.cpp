// The "Audio auslesen" page inside the program's application object (the harness), driven by
// real clicks and keys: the source picked in the folder chooser, the title list checked
// against lsdvd, the split switch, select and deselect all from the title's menu, the preview
// selection and its stream ids, the format and quality controls, the refusals (a DVD-VR
// disc, a destination on a CD-ROM drive), runs of a DVD's chapters to WAV, Ogg and MP3 files
// with typed tags, a failed file logged and asked, a cut title's reason in words, a second
// press that stops a run, and the preview: what it lets be heard (the page's sound device
// writes to a file) against ffmpeg's decode of the chosen stream, across a stream switch and
// the sound and muted buttons.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "CdDisc.h"
#include "ConvertDvdForm2.h"
#include "ConvertDvdResource.h"
#include "KWFAppUtil.h"
#include "dvdform_test_util.h"
#include "sonvix_harness.h"

using dvdtest::FixtureDir;

namespace {

CConvertDvdForm2* g_form = nullptr;
const int kDvdTask = 12;

// What lsdvd says of a fixture (lsdvd_expect.py): per title its length, chapter lengths and
// stream ids.
struct LsdvdTitle {
    long long ms = 0;
    std::vector<long long> chapters;
    std::vector<int> ids;
};

std::vector<LsdvdTitle> ReadLsdvd(const std::string& file)
{
    std::vector<LsdvdTitle> titles;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "title") {
            LsdvdTitle t;
            int index = 0, chapters = 0, id = 0;
            words >> index >> t.ms >> chapters;
            while (words >> id)
                t.ids.push_back(id);
            titles.push_back(t);
        } else if (kind == "chapter" && !titles.empty()) {
            int t = 0, c = 0;
            long long ms = 0;
            words >> t >> c >> ms;
            titles[static_cast<size_t>(t)].chapters.push_back(ms);
        }
    }
    return titles;
}

std::string Text(const CString& s) { return std::string(static_cast<LPCSTR>(s)); }

// As the page shows it: hours, minutes, seconds and tenths (rounded).
CString Duration(LONGLONG span)
{
    CString text;
    FormatTimeSpan(text, (span + 500000) / 1000000 * 1000000, 19, LOCALE_USER_DEFAULT);
    return text.Left(text.GetLength() - 2);
}

CCheckBoxGroupCustom* Title(int t)
{
    return dynamic_cast<CCheckBoxGroupCustom*>(g_form->GetTitleList().GetProperty(t));
}

CCheckBoxPropCustom* ChapterItem(int t, int c)
{
    return dynamic_cast<CCheckBoxPropCustom*>(Title(t)->GetSubItem(4)->GetSubItem(c));
}

HWND List() { return g_form->GetTitleList().GetSafeHwnd(); }

// Points of an item's row in the list: the name cell's text, its check box, the value cell.
POINT NamePoint(CBCGProp* p) { return {p->GetRect().left + 160, p->GetRect().CenterPoint().y}; }
POINT ValuePoint(CBCGProp* p) { return {p->GetRect().left + 260, p->GetRect().CenterPoint().y}; }
POINT BoxPoint(CDvdCheckBoxPart* p)
{
    const CRect& r = p->GetCheckRect();
    return {r.CenterPoint().x, r.CenterPoint().y};
}

void Settle(DWORD ms = 200) { uid::PumpFor(ms); }

// The bound of every wait for the page, the player or a run to show or do something: only a
// hang reaches it (on a machine loaded several times over input, painting and the graphs take
// many seconds).
constexpr DWORD kGuardMs = uid::kHangGuardMs;

// The texts of the boxes the answerer saw with that caption (the chooser is left out).
std::vector<std::string> BoxTexts(const uid::DialogAnswerer& answers, const std::string& caption)
{
    std::vector<std::string> texts;
    for (const uid::DialogEvent& e : answers.Events())
        if (e.caption == caption)
            texts.push_back(e.text);
    return texts;
}

// Long enough after a click that the next one on the same spot is no double click.
void ApartFromLastClick() { uid::PumpFor(GetDoubleClickTime() + 150); }

// Runs the user's part on a thread of its own while this thread serves a modal loop (a menu
// or the folder chooser) that the click started; waits for both to end.
void WhileModal(const std::function<void()>& start, const std::function<void()>& user)
{
    std::atomic<bool> done{false};
    std::thread t([&] {
        user();
        done = true;
    });
    start();
    uid::WaitUntil([&] { return done.load(); }, kGuardMs);
    t.join();
}

// Opens the source chooser by a click on its browse button and picks the fixture folder.
bool PickSource(const std::string& start, const std::string& name)
{
    HWND edit = ::GetDlgItem(g_form->m_hWnd, IDC_DVD_SOURCE);
    HWND button = dvdtest::BrowseButtonOf(edit);
    if (button == nullptr)
        return false;
    // The click is sent from a thread of its own: the chooser runs modal on this one.
    std::atomic<bool> picked{false}, done{false};
    std::thread chooser([&] {
        picked = dvdtest::PickInChooser(
            GetCurrentProcessId(), [&] { uid::Click(button, dvdtest::Centre(button)); }, start, name);
        done = true;
    });
    uid::WaitUntil([&] { return done.load(); }, kGuardMs);
    chooser.join();
    Settle();
    return picked.load();
}

// Chooses an entry of the page's format list by real input (see dvdtest::ChooseFormat).
bool ChooseFormat(const char* entry)
{
    return dvdtest::ChooseFormat(::GetDlgItem(g_form->m_hWnd, IDC_DVD_FORMAT), entry);
}

// The folder the runs write to (below the build tree, where the checks after the tests look).
std::string RunFolder()
{
    char dir[MAX_PATH] = "";
    GetEnvironmentVariableA("SV_BINARY_DIR", dir, sizeof dir);
    std::string base = dir;
    if (!base.empty() && base[0] == '/')
        base = "Z:" + base;
    std::replace(base.begin(), base.end(), '/', '\\');
    return base + "\\dvdform_out";
}

std::string SourceText()
{
    return uid::WindowText(::GetDlgItem(g_form->m_hWnd, IDC_DVD_SOURCE));
}

// Hands the first title to the player by clicks, as a user does, and waits for the caption to
// name it. The page hands a clicked item to the player a moment after the click: the title's
// chapter goes first, so that the title's caption shows that moment even when it was shown
// before.
testing::AssertionResult HandTitleToPlayer(CDSGMediaPlayer& player)
{
    const struct {
        CBCGProp* item;
        const char* caption;
    } steps[] = {{ChapterItem(0, 0), "Titel: 1 Kapitel: 1"}, {Title(0), "Titel: 1"}};
    for (const auto& step : steps) {
        ApartFromLastClick();
        if (!uid::Click(List(), NamePoint(step.item)))
            return testing::AssertionFailure() << "no click on the list";
        if (!uid::WaitUntil([&] { return Text(player.GetCaption()) == step.caption; }, kGuardMs))
            return testing::AssertionFailure() << "the caption reads \"" << Text(player.GetCaption())
                                               << "\", not \"" << step.caption << "\"";
    }
    return testing::AssertionSuccess();
}

class DvdPage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The fixtures get a drive of their own: the folder chooser then walks from
        // "Arbeitsplatz" through one drive to its start, not through every folder above the
        // build tree (on a loaded machine that took Wine's chooser minutes and lost its way).
        std::string error;
        s_drive = cdtest::MapDiskDrive(cdtest::Wide(FixtureDir()), &error);
        ASSERT_NE(s_drive, 0) << error;
        dvdtest::FixtureDrive() = std::string(1, static_cast<char>(s_drive)) + ":";
        const DWORD disc = GetFileAttributesA((FixtureDir() + "\\alpha\\VIDEO_TS").c_str());
        ASSERT_TRUE(disc != INVALID_FILE_ATTRIBUTES && (disc & FILE_ATTRIBUTE_DIRECTORY)) << FixtureDir();
        ASSERT_TRUE(sonvixtest::StartApp([](const std::string& key) {
            const std::string settings = key + "\\Settings";
            const std::string source = FixtureDir() + "\\alpha";
            RegSetKeyValueA(HKEY_CURRENT_USER, settings.c_str(), "Dvd2SrcPath", REG_SZ, source.c_str(),
                            DWORD(source.size() + 1));
            const std::string destination = RunFolder() + "\\run";
            RegSetKeyValueA(HKEY_CURRENT_USER, settings.c_str(), "Dvd2DstPath", REG_SZ, destination.c_str(),
                            DWORD(destination.size() + 1));
            const DWORD step = 0;
            RegSetKeyValueA(HKEY_CURRENT_USER, settings.c_str(), "DvdConvComboFormatIndex", REG_DWORD, &step, sizeof step);
        }));
        g_form = dynamic_cast<CConvertDvdForm2*>(sonvixtest::ShowPage(kDvdTask));
        ASSERT_NE(g_form, nullptr);
        uid::Activate(sonvixtest::Frame()->m_hWnd);
        Settle(500);
    }
    static void TearDownTestSuite()
    {
        g_form = nullptr;
        sonvixtest::EndApp();
        dvdtest::FixtureDrive().clear();
        cdtest::UnmapDrive(s_drive);
        s_drive = 0;
    }
    static inline wchar_t s_drive = 0;
    void SetUp() override
    {
        ASSERT_NE(g_form, nullptr);
        uid::Activate(sonvixtest::Frame()->m_hWnd);
    }
    // The fixture in the source edit (from the chooser's start or by typing its name).
    static void Analyse(const std::string& name)
    {
        if (SourceText() == FixtureDir() + "\\" + name)
            return;
        const std::string current = SourceText();
        const std::string start = current.empty() ? "alpha" : current.substr(current.find_last_of('\\') + 1);
        ASSERT_TRUE(PickSource(start, start == name ? "" : name)) << name;
        ASSERT_EQ(SourceText(), FixtureDir() + "\\" + name);
    }
};

}  // namespace

TEST_F(DvdPage, TitlesChaptersAndStreamsAsLsdvdSaysAndTheFirstLongestTitleIsOpen)
{
    Analyse("alpha");
    const std::vector<LsdvdTitle> lsdvd = ReadLsdvd(dvdtest::Env("SV_BINARY_DIR") + "/dvdform_fx/alpha.lsdvd");
    const CConvertInfo* info = g_form->GetConvertList().GetHead();
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->m_titles.size(), lsdvd.size());
    ASSERT_EQ(g_form->GetTitleList().GetPropertyCount(), static_cast<int>(lsdvd.size()));
    EXPECT_EQ(Text(g_form->GetDiscName()), "alpha");
    const char* streams[] = {"German (mpeg1 2) (0xc0)", "English (ac3 6) (0x80)", "French (pcm 2) (0xa0)",
                             "German (dts 6) (0x88)", "--- (0x0)"};
    for (size_t t = 0; t < lsdvd.size(); ++t) {
        SCOPED_TRACE("title " + std::to_string(t + 1));
        const DvdTitleEntry& title = info->m_titles[t];
        EXPECT_NEAR(title.stop / 10000, lsdvd[t].ms, 40);
        ASSERT_EQ(title.chapters.size(), lsdvd[t].chapters.size());
        CCheckBoxGroupCustom* group = Title(static_cast<int>(t));
        CString name;
        name.Format("Titel %d (%s)", static_cast<int>(t) + 1, (LPCSTR)Duration(lsdvd[t].ms * 10000));
        EXPECT_EQ(Text(group->GetName()), Text(name));
        for (size_t c = 0; c < title.chapters.size(); ++c) {
            EXPECT_NEAR(title.chapters[c].stop / 10000, lsdvd[t].chapters[c], 40) << "chapter " << c + 1;
            CString chapterName;
            chapterName.Format(" %02d.  (%s)", static_cast<int>(c) + 1,
                               (LPCSTR)Duration(lsdvd[t].chapters[c] * 10000));
            EXPECT_EQ(Text(ChapterItem(static_cast<int>(t), static_cast<int>(c))->GetName()), Text(chapterName));
            EXPECT_EQ(Text(ChapterItem(static_cast<int>(t), static_cast<int>(c))->FormatProperty()), "alpha");
        }
        // Every stream lsdvd lists but one at 0x89 to 0x8F.
        std::vector<int> listed;
        for (int id : lsdvd[t].ids)
            if (id < 0x89 || id > 0x8F)
                listed.push_back(id);
        EXPECT_EQ(title.streamIds, listed);
        CBCGProp* stream = group->GetSubItem(2);
        EXPECT_EQ(Text(stream->FormatProperty()), streams[t]);
        EXPECT_EQ(stream->GetOptionCount(), listed.empty() ? 1 : static_cast<int>(listed.size()));
        // Titles 1 and 2 are equally long: the first is open and checked, with its chapters.
        EXPECT_EQ(!!group->IsExpanded(), t == 0);
        EXPECT_EQ(group->IsChecked(), t == 0);
        for (size_t c = 0; c < title.chapters.size(); ++c)
            EXPECT_EQ(ChapterItem(static_cast<int>(t), static_cast<int>(c))->IsChecked(), t == 0);
    }
    EXPECT_EQ(lsdvd[0].ms, lsdvd[1].ms) << "the fixture's first two titles are equally long";
    uid::CaptureWindow(g_form->m_hWnd).SavePng(uid::ArtifactPath("dvdform_alpha.png"));
}

TEST_F(DvdPage, ChapterNamesComeFromTextDataInOneLanguageOnly)
{
    Analyse("bravo");
    EXPECT_EQ(Text(ChapterItem(0, 0)->FormatProperty()), "Erstes Kapitel");
    EXPECT_EQ(Text(ChapterItem(0, 1)->FormatProperty()), "Zweites Kapitel");
    EXPECT_EQ(Text(ChapterItem(0, 2)->FormatProperty()), "..\\..\\x:y");
    EXPECT_EQ(Text(ChapterItem(1, 0)->FormatProperty()), "Zweiter Titel") << "the title's text when the chapter has none";
    Analyse("charlie");
    EXPECT_EQ(Text(g_form->GetDiscName()), "charlie");
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Text(ChapterItem(0, c)->FormatProperty()), "charlie") << "two languages: no names";
}

TEST_F(DvdPage, TheSplitSwitchEnablesTheTitleTagOrTheChapters)
{
    Analyse("alpha");
    CCheckBoxGroupCustom* title = Title(0);
    CBCGProp* split = title->GetSubItem(1);
    CBCGProp* titleTag = title->GetSubItem(3)->GetSubItem(0);
    CBCGProp* chapters = title->GetSubItem(4);
    ASSERT_FALSE(titleTag->IsEnabled());
    ASSERT_TRUE(chapters->IsEnabled());

    struct Step {
        const char* value;
        bool perChapter;
    } steps[] = {{"Nach Programm", false}, {"Nach Kapitel", true}};
    for (const Step& s : steps) {
        ASSERT_TRUE(uid::Click(List(), ValuePoint(split)));
        ASSERT_TRUE(uid::WaitUntil([&] { return split->m_pWndCombo != nullptr; }, kGuardMs));
        uid::Key(s.perChapter ? VK_DOWN : VK_UP);
        uid::Key(VK_RETURN);
        ASSERT_TRUE(uid::WaitUntil([&] { return Text(split->FormatProperty()) == s.value; }, kGuardMs)) << s.value;
        Settle();
        EXPECT_EQ(!!titleTag->IsEnabled(), !s.perChapter) << s.value;
        EXPECT_EQ(!!titleTag->IsAllowEdit(), !s.perChapter) << s.value;
        EXPECT_EQ(!!chapters->IsEnabled(), s.perChapter) << s.value;
        for (int c = 0; c < chapters->GetSubItemsCount(); ++c) {
            EXPECT_EQ(!!chapters->GetSubItem(c)->IsEnabled(), s.perChapter) << s.value;
            EXPECT_TRUE(ChapterItem(0, c)->IsChecked()) << "the boxes keep their states";
        }
        if (!s.perChapter) {
            uid::CaptureWindow(List()).SavePng(uid::ArtifactPath("dvdform_by_program.png"));
            // A click on the title's box while split by programme leaves the chapters.
            ASSERT_TRUE(uid::Click(List(), BoxPoint(title)));
            uid::WaitUntil([&] { return !title->IsChecked(); }, kGuardMs);
            EXPECT_FALSE(title->IsChecked());
            EXPECT_TRUE(ChapterItem(0, 0)->IsChecked());
            ApartFromLastClick();
            ASSERT_TRUE(uid::Click(List(), BoxPoint(title)));
            ApartFromLastClick();
            // A disabled chapter's box does not change, but its click still selects it.
            ASSERT_TRUE(uid::Click(List(), BoxPoint(ChapterItem(0, 1))));
            ASSERT_TRUE(uid::WaitUntil([] { return g_form->GetSelectedChapter() == 1; }, kGuardMs));
            EXPECT_TRUE(ChapterItem(0, 1)->IsChecked());
        }
    }
}

TEST_F(DvdPage, SelectAndDeselectAllFromTheTitleMenu)
{
    Analyse("alpha");
    struct Step {
        WORD key;   // the menu entry's mnemonic
        bool checked;
    } steps[] = {{'A', true}, {'L', false}};
    for (const Step& s : steps) {
        bool menuSeen = false;
        WhileModal([&] { uid::Click(List(), NamePoint(Title(2)), uid::Button::Right); },
                   [&] {
                       HWND menu = uid::WaitForWindow({.className = "#32768"}, kGuardMs);
                       menuSeen = menu != nullptr;
                       uid::PumpFor(300);
                       uid::CaptureScreen().SavePng(
                           uid::ArtifactPath(s.checked ? "dvdform_menu.png" : "dvdform_menu2.png"));
                       uid::Key(menuSeen ? s.key : VK_ESCAPE);
                   });
        ASSERT_TRUE(menuSeen) << "the title's menu";
        ASSERT_TRUE(uid::WaitUntil([&] { return Title(4)->IsChecked() == s.checked; }, kGuardMs));
        for (int t = 0; t < 5; ++t) {
            EXPECT_EQ(Title(t)->IsChecked(), s.checked) << t;
            for (int c = 0; c < Title(t)->GetSubItem(4)->GetSubItemsCount(); ++c)
                EXPECT_EQ(ChapterItem(t, c)->IsChecked(), s.checked) << t << " " << c;
        }
    }
}

TEST_F(DvdPage, ClicksSelectForThePreviewWithTheStreamIdOfTheValue)
{
    Analyse("alpha");
    struct Case {
        int title;
        int streamId;
    } cases[] = {{1, 0x80}, {4, 0}, {3, 0x88}, {0, 0xC0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(uid::Click(List(), NamePoint(Title(c.title))));
        ASSERT_TRUE(uid::WaitUntil([&] { return g_form->GetSelectedTitle() == c.title; }, kGuardMs)) << c.title;
        EXPECT_EQ(g_form->GetSelectedChapter(), -1);
        EXPECT_EQ(g_form->GetSelectedStreamId(), c.streamId) << c.title;
    }
    // A chapter: its title, its number; a double click on its name toggles nothing.
    CCheckBoxPropCustom* chapter = ChapterItem(0, 2);
    const bool before = chapter->IsChecked();
    ApartFromLastClick();
    ASSERT_TRUE(uid::DoubleClick(List(), NamePoint(chapter)));
    ASSERT_TRUE(uid::WaitUntil([] { return g_form->GetSelectedChapter() == 2; }, kGuardMs));
    Settle();
    EXPECT_EQ(chapter->IsChecked(), before);
    EXPECT_FALSE(chapter->IsInPlaceEditing());
    EXPECT_EQ(g_form->GetSelectedTitle(), 0);
    // A box click: the chapter flips, the title's box follows whether any chapter is checked.
    ASSERT_TRUE(uid::Click(List(), BoxPoint(chapter)));
    uid::WaitUntil([&] { return chapter->IsChecked() != before; }, kGuardMs);
    EXPECT_NE(chapter->IsChecked(), before);
    EXPECT_TRUE(Title(0)->IsChecked());
    ApartFromLastClick();
    ASSERT_TRUE(uid::Click(List(), BoxPoint(chapter)));
    Settle();
}

TEST_F(DvdPage, FormatAndQualityChoices)
{
    HWND combo = ::GetDlgItem(g_form->m_hWnd, IDC_DVD_FORMAT);
    HWND slider = ::GetDlgItem(g_form->m_hWnd, IDC_DVD_QUALITY);
    HWND text = ::GetDlgItem(g_form->m_hWnd, IDC_DVD_QUALITY_TEXT);
    // The entry is reached with the keys in the open list, from its first entry.
    auto choose = [&](const char* entry) { ASSERT_TRUE(ChooseFormat(entry)) << entry; };
    // A stored step of 0: the variable WMA begins at 1; WAV takes at most 1.
    choose("WMA (variabel)");
    EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), 1);
    EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), 1);
    EXPECT_EQ(uid::WindowText(text), "Radioqualität: Durchschn. 32 kBit; 44 kHz; Stereo");
    choose("OGG");
    ASSERT_TRUE(uid::Click(slider, dvdtest::Centre(slider)));
    uid::Key(VK_END);
    uid::WaitUntil([&] { return SendMessageA(slider, TBM_GETPOS, 0, 0) == 4; }, kGuardMs);
    EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), 4);
    EXPECT_EQ(uid::WindowText(text), "Archivierungsqualität: 224 kBit; 48 kHz; Stereo");
    choose("WAV");
    EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), 1);
    EXPECT_EQ(uid::WindowText(text), "Archiv Qualität: 48 kHz; Stereo");
    EXPECT_EQ(g_form->GetOutputFormat().sampleRate, 48000);
    const UINT wav = sonvixtest::App().GetProfileInt("Settings", "DvdComboSel", -1);
    EXPECT_EQ(uid::WindowText(combo), "WAV");
    EXPECT_EQ(static_cast<int>(wav), static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0)));
    EXPECT_EQ(sonvixtest::App().GetProfileInt("Settings", "DvdConvComboFormatIndex", -1), 1u);
    // From WAV's two steps to MP3's five: the step stays 1, and the thumb is drawn there (a
    // quarter along the channel), where the description and the files have it.
    choose("MP3");
    Settle();
    EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), 1);
    EXPECT_EQ(g_form->GetOutputFormat().bitrate, 96);
    RECT thumb = {}, channel = {};
    SendMessageA(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    SendMessageA(slider, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    const int width = channel.right - channel.left;
    EXPECT_NEAR((thumb.left + thumb.right) / 2, channel.left + width / 4, width / 8);
    uid::CaptureWindow(g_form->m_hWnd).SavePng(uid::ArtifactPath("dvdform_mp3_step1.png"));
}

TEST_F(DvdPage, ADvdVrRecordingIsRefusedAndTheListEmptied)
{
    Analyse("alpha");
    // The page's boxes have the program's name as caption (the chooser has another).
    const std::string caption = AfxGetAppName();
    uid::DialogAnswerer answers({uid::Answer{caption, "OK"}, uid::Answer{caption, "OK"}});
    HWND edit = ::GetDlgItem(g_form->m_hWnd, IDC_DVD_SOURCE);
    HWND button = dvdtest::BrowseButtonOf(edit);
    std::atomic<bool> picked{false}, done{false};
    std::thread chooser([&] {
        picked = dvdtest::PickInChooser(
            GetCurrentProcessId(), [&] { uid::Click(button, dvdtest::Centre(button)); }, "alpha", "vr");
        done = true;
    });
    uid::WaitUntil([&] { return done && BoxTexts(answers, caption).size() >= 2; }, kGuardMs);
    chooser.join();
    ASSERT_TRUE(picked);
    const std::vector<std::string> seen = BoxTexts(answers, caption);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "Nicht unterstütztes Datenformat.");
    EXPECT_EQ(seen[1], "DVD kann nicht geladen werden! Bitte ein gültiges Laufwerk oder Verzeichnis wählen.");
    EXPECT_EQ(g_form->GetConvertList().GetCount(), 0);
    EXPECT_EQ(g_form->GetTitleList().GetPropertyCount(), 0);
}

TEST_F(DvdPage, ADestinationOnACdRomDriveIsRefused)
{
    std::string error;
    const wchar_t letter = cdtest::MapCdDrive(cdtest::Wide(FixtureDir() + "\\alpha"), &error);
    ASSERT_NE(letter, 0) << error;
    HWND edit = ::GetDlgItem(g_form->m_hWnd, IDC_DVD_DEST);
    const std::string before = uid::WindowText(edit);
    HWND button = dvdtest::BrowseButtonOf(edit);
    ASSERT_NE(button, nullptr);
    const std::string caption = AfxGetAppName();
    uid::DialogAnswerer answers({uid::Answer{caption, "OK"}});
    std::string drive = "X:\\";
    drive[0] = static_cast<char>(letter);
    int choosers = 0;
    std::thread user([&] {
        uid::Click(button, dvdtest::Centre(button));
        for (; choosers < 2; ++choosers) {
            HWND box = dvdtest::WaitChooser(GetCurrentProcessId(), kGuardMs);
            if (!box)
                return;
            if (choosers == 0) {
                dvdtest::SelectDriveInChooser(box, drive[0]);
                uid::CaptureScreen().SavePng(uid::ArtifactPath("dvdform_dest_chooser.png"));
            }
            HWND press = dvdtest::DialogButton(box, choosers == 0 ? "OK" : "Abbrechen");
            if (press)
                uid::Click(press, dvdtest::Centre(press));
            uid::WaitUntil([&] { return !IsWindow(box); }, kGuardMs);
        }
    });
    uid::WaitUntil([&] { return choosers >= 2; }, kGuardMs);
    user.join();
    EXPECT_EQ(choosers, 2) << "the chooser opens again after the message";
    ASSERT_EQ(BoxTexts(answers, caption).size(), 1u);
    EXPECT_EQ(BoxTexts(answers, caption)[0],
              "Der gewählte Pfad kann nicht beschrieben werden. Bitte ein anderes Verzeichnis wählen.");
    EXPECT_EQ(uid::WindowText(edit), before);
    cdtest::UnmapDrive(letter);
}

// A run of the checked chapters of a disc with chapter names, one of them "..\\..\\x:y": the
// files are written below the destination only; the short chapter gives no file, which the
// log says and the run's end offers to show. What the files hold is checked after the tests
// (run_probe.py).
TEST_F(DvdPage, ARunWritesTheCheckedChaptersBelowTheDestination)
{
    const std::string out = RunFolder(), destination = out + "\\run";
    dvdtest::RemoveTree(out);
    ASSERT_TRUE(CreateDirectoryA(out.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryA(destination.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    Analyse("bravo");
    ASSERT_EQ(uid::WindowText(::GetDlgItem(g_form->m_hWnd, IDC_DVD_DEST)), destination);
    ASSERT_TRUE(ChooseFormat("WAV"));
    // CD quality: the disc's 48 kHz sound is converted on the way.
    HWND slider = ::GetDlgItem(g_form->m_hWnd, IDC_DVD_QUALITY);
    ASSERT_TRUE(uid::Click(slider, dvdtest::Centre(slider)));
    uid::Key(VK_HOME);
    HWND quality = ::GetDlgItem(g_form->m_hWnd, IDC_DVD_QUALITY_TEXT);
    uid::WaitUntil([&] { return uid::WindowText(quality) == "CD Qualität: 44 kHz; Stereo"; }, kGuardMs);
    ASSERT_EQ(uid::WindowText(quality), "CD Qualität: 44 kHz; Stereo");
    const std::string caption = AfxGetAppName();
    uid::DialogAnswerer answers({uid::Answer{caption, "Nein"}});
    HWND convert = ::GetDlgItem(g_form->m_hWnd, IDC_DVD_CONVERT);
    ASSERT_TRUE(uid::Click(convert, dvdtest::Centre(convert)));
    const bool ended = uid::WaitUntil([&] { return !BoxTexts(answers, caption).empty(); }, kGuardMs);
    if (!ended)
        uid::CaptureScreen().SavePng(uid::ArtifactPath("dvdform_run_hang.png"));
    ASSERT_TRUE(ended) << "the run's end";
    EXPECT_EQ(BoxTexts(answers, caption)[0], "1 Fehler aufgetreten. Logdatei anzeigen?");
    std::ifstream logFile(destination + "\\log.txt");
    std::string logLine;
    std::getline(logFile, logLine);
    EXPECT_EQ(logLine.rfind("Keine Datei erstellt f", 0), 0u) << logLine;
    EXPECT_NE(logLine.find("02-Zweites Kapitel (14.4 s): k"), std::string::npos) << logLine;
    uid::WaitUntil([&] { return uid::WindowText(convert) == "&Konvertieren"; }, kGuardMs);
    uid::CaptureScreen().SavePng(uid::ArtifactPath("dvdform_run_done.png"));

    std::vector<std::string> everything, written;
    dvdtest::ListFiles(out, "", &everything);
    dvdtest::ListFiles(destination, "", &written);
    EXPECT_EQ(everything.size(), written.size()) << "nothing beside the destination";
    std::vector<std::string> audio;
    for (const std::string& f : written) {
        SCOPED_TRACE(f);
        EXPECT_EQ(f.find(':'), std::string::npos);
        if (f.size() > 4 && f.substr(f.size() - 4) == ".wav")
            audio.push_back(f);
    }
    ASSERT_EQ(audio.size(), 2u) << "the 14.5 s chapter is skipped";
    // The run's list for the checks after the tests.
    std::ofstream list(out + "\\files.txt");
    for (const std::string& f : audio)
        list << f << "\n";
}

// A disc whose titles and chapters are all shorter than the 15 s a file needs: the press says
// so, naming them, and writes nothing.
TEST_F(DvdPage, ADiscOfShortChaptersSaysWhyNoFileIsMade)
{
    const std::string destination = RunFolder() + "\\run";
    Analyse("short");
    std::vector<std::string> before, after;
    dvdtest::ListFiles(destination, "", &before);
    ASSERT_EQ(uid::WindowText(::GetDlgItem(g_form->m_hWnd, IDC_DVD_DEST)), destination);
    const std::string caption = AfxGetAppName();
    uid::DialogAnswerer answers({uid::Answer{caption, "OK"}});
    HWND convert = ::GetDlgItem(g_form->m_hWnd, IDC_DVD_CONVERT);
    ASSERT_TRUE(uid::Click(convert, dvdtest::Centre(convert)));
    ASSERT_TRUE(uid::WaitUntil([&] { return !BoxTexts(answers, caption).empty(); }, kGuardMs)) << "a message";
    const std::string box = BoxTexts(answers, caption)[0];
    EXPECT_EQ(box.rfind("Es wurde keine Datei erstellt.", 0), 0u) << box;
    EXPECT_NE(box.find("Keine Datei erstellt f"), std::string::npos) << box;
    EXPECT_NE(box.find("kürzer als 15 Sekunden"), std::string::npos) << box;
    EXPECT_FALSE(g_form->IsBusy());
    EXPECT_EQ(uid::WindowText(convert), "&Konvertieren");
    dvdtest::ListFiles(destination, "", &after);
    EXPECT_EQ(after, before) << "no file is written";
}

// A disc whose second title set cannot be read: its title keeps its number, is shown as
// unreadable and cannot be chosen; the third title keeps its number too.
TEST_F(DvdPage, ADamagedTitleKeepsItsNumberAndCannotBeChosen)
{
    Analyse("damaged");
    ASSERT_EQ(g_form->GetTitleList().GetPropertyCount(), 3);
    EXPECT_EQ(std::string(Title(1)->GetName()), "Titel 2 (nicht lesbar)");
    EXPECT_FALSE(Title(1)->IsEnabled());
    EXPECT_EQ(std::string(Title(2)->GetName()).rfind("Titel 3 (00:00:07", 0), 0u) << Title(2)->GetName();
    EXPECT_TRUE(Title(2)->IsEnabled());
    uid::CaptureWindow(g_form->m_hWnd).SavePng(uid::ArtifactPath("dvdform_damaged_title.png"));
}

namespace {

std::vector<std::string> FileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Presses the page's convert button and waits until the run is over (the page idle again).
bool RunToItsEnd(const std::function<bool()>& ended = [] { return true; })
{
    HWND convert = ::GetDlgItem(g_form->m_hWnd, IDC_DVD_CONVERT);
    if (!uid::Click(convert, dvdtest::Centre(convert)))
        return false;
    const bool over = uid::WaitUntil(
        [&] { return ended() && !g_form->IsBusy() && uid::WindowText(convert) == "&Konvertieren"; }, kGuardMs);
    if (!over)
        uid::CaptureScreen().SavePng(uid::ArtifactPath("dvdform_run_hang.png"));
    return over;
}

} // namespace

// The same chapters to Ogg Vorbis and to MP3 at CD quality, with artist, album and comment
// typed into the title's tags: the files go to "<artist>\<album>" and carry the tags, and a
// file the user already has there keeps its content while the run's file takes "(1)". What
// the files hold is checked after the tests (run_probe.py).
TEST_F(DvdPage, OggAndMp3FilesCarryTheTypedTags)
{
    Analyse("bravo");
    CBCGProp* tags = Title(0)->GetSubItem(3);
    ApartFromLastClick();
    ASSERT_TRUE(uid::Click(List(), NamePoint(tags)));
    uid::Key(VK_RIGHT);
    ASSERT_TRUE(uid::WaitUntil([&] { return tags->IsExpanded() != FALSE; }, kGuardMs));
    const struct {
        int item;
        const char *key, *text;
    } typed[] = {{1, "artist", "Künstler"}, {2, "album", "Das Album"}, {4, "comment", "Ein Kommentar"}};
    for (const auto& t : typed) {
        CBCGProp* tag = tags->GetSubItem(t.item);
        ApartFromLastClick();
        ASSERT_TRUE(uid::Click(List(), ValuePoint(tag))) << t.key;
        ASSERT_TRUE(uid::WaitUntil([&] { return tag->IsInPlaceEditing() != FALSE; }, kGuardMs)) << t.key;
        uid::Type(t.text);
        uid::Key(VK_RETURN);
        ASSERT_TRUE(uid::WaitUntil([&] { return Text(tag->FormatProperty()) == t.text; }, kGuardMs))
            << t.key << ": " << Text(tag->FormatProperty());
    }
    uid::CaptureWindow(g_form->m_hWnd).SavePng(uid::ArtifactPath("dvdform_tags.png"));
    const std::string destination = RunFolder() + "\\run", album = destination + "\\Künstler\\Das Album";
    // The tags the files must carry, for the checks after the tests.
    {
        std::ofstream list(RunFolder() + "\\tags.txt");
        for (const auto& t : typed)
            list << t.key << "=" << t.text << "\n";
        list << "date=" << Text(tags->GetSubItem(3)->FormatProperty()) << "\n";
    }
    for (const std::string& folder : {destination + "\\Künstler", album})
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << folder;
    const std::string users = album + "\\01-Erstes Kapitel.ogg";
    std::ofstream(users, std::ios::binary) << "the user's own file";

    const std::string caption = AfxGetAppName();
    HWND slider = ::GetDlgItem(g_form->m_hWnd, IDC_DVD_QUALITY);
    const struct {
        const char* entry;
        int bitrate;
    } runs[] = {{"OGG", 96}, {"MP3", 128}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.entry);
        ASSERT_TRUE(ChooseFormat(run.entry));
        // CD quality: the third step.
        ASSERT_TRUE(uid::Click(slider, dvdtest::Centre(slider)));
        uid::Key(VK_HOME);
        uid::Key(VK_RIGHT);
        uid::Key(VK_RIGHT);
        ASSERT_TRUE(uid::WaitUntil([&] { return g_form->GetOutputFormat().bitrate == run.bitrate; }, kGuardMs));
        ASSERT_EQ(g_form->GetOutputFormat().sampleRate, 44100);
        std::vector<std::string> boxes;
        // The checked 14.4 s chapter gives no file: the end offers the log instead.
        ASSERT_TRUE(dvdtest::ConvertToTheEnd(g_form, {uid::Answer{caption, "Nein"}}, &boxes, "dvdform_tags_hang.png"))
            << (boxes.empty() ? "no box" : boxes.back());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], caption + ": 1 Fehler aufgetreten. Logdatei anzeigen?");
    }
    std::ifstream kept(users, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()),
              "the user's own file");
    std::vector<std::string> written, encoded;
    dvdtest::ListFiles(album, "Künstler\\Das Album\\", &written);
    for (const std::string& f : written)
        if (f != "Künstler\\Das Album\\01-Erstes Kapitel.ogg")
            encoded.push_back(f);
    std::sort(encoded.begin(), encoded.end());
    const std::vector<std::string> expected = {
        "Künstler\\Das Album\\01-Erstes Kapitel(1).ogg", "Künstler\\Das Album\\01-Erstes Kapitel.mp3",
        "Künstler\\Das Album\\03-.._.._x_y.mp3", "Künstler\\Das Album\\03-.._.._x_y.ogg"};
    EXPECT_EQ(encoded, expected);
    std::ofstream list(RunFolder() + "\\encoded.txt");
    for (const std::string& f : encoded)
        list << f << "\n";
}

// A file that cannot be made (WMA has no encoder here): its line in log.txt and the question
// whether to go on; "Nein" ends the run before the next file and the log is offered. With
// "SkipErrorMessages" set nothing is asked and every failed file is logged.
TEST_F(DvdPage, AFailedFileIsLoggedAndAskedAndNoEndsTheRun)
{
    Analyse("bravo");
    ASSERT_TRUE(ChooseFormat("WMA"));
    const std::string caption = AfxGetAppName(), log = RunFolder() + "\\run\\log.txt";
    {
        uid::DialogAnswerer answers({uid::Answer{caption, "Nein"}, uid::Answer{caption, "Nein"}});
        ASSERT_TRUE(RunToItsEnd([&] { return BoxTexts(answers, caption).size() >= 2; }));
        const std::vector<std::string> seen = BoxTexts(answers, caption);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].rfind("Fehler aufgetreten beim verarbeiten der Datei ", 0), 0u) << seen[0];
        EXPECT_NE(seen[0].find("Möchten Sie fortsetzen?"), std::string::npos) << seen[0];
        // The short chapter that gives no file counts as well.
        EXPECT_EQ(seen[1], "2 Fehler aufgetreten. Logdatei anzeigen?");
        const std::vector<std::string> lines = FileLines(log);
        ASSERT_EQ(lines.size(), 2u) << "the run ended at the first failure";
        EXPECT_EQ(lines[0].rfind("Keine Datei erstellt f", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("Fehler beim erstellen der Datei ", 0), 0u) << lines[1];
        EXPECT_NE(lines[1].find("01-"), std::string::npos) << lines[1];
        EXPECT_EQ(lines[1].find("Error: 0x"), std::string::npos) << "the reason in words: " << lines[1];
    }
    sonvixtest::App().WriteProfileInt("Settings", "SkipErrorMessages", 1);
    g_form->OnActivateView(TRUE, g_form, g_form);   // the page reads the general settings when it shows
    {
        uid::DialogAnswerer answers({uid::Answer{caption, "OK"}});
        ASSERT_TRUE(RunToItsEnd());
        Settle(500);
        EXPECT_TRUE(BoxTexts(answers, caption).empty()) << "nothing is asked";
        EXPECT_EQ(FileLines(log).size(), 3u) << "the short chapter and both files are logged";
    }
    sonvixtest::App().WriteProfileInt("Settings", "SkipErrorMessages", 0);
    g_form->OnActivateView(TRUE, g_form, g_form);
}

// A title whose VOB was cut off (the navigation files still tell the whole title): its file
// fails, and the question and the log give the reason in words, not only the code.
TEST_F(DvdPage, ACutTitleFailsWithItsReasonInWords)
{
    Analyse("cut");
    ASSERT_TRUE(ChooseFormat("WAV"));
    const std::string caption = AfxGetAppName(), log = RunFolder() + "\\run\\log.txt";
    uid::DialogAnswerer answers({uid::Answer{caption, "Ja"}, uid::Answer{caption, "Nein"}});
    ASSERT_TRUE(RunToItsEnd([&] { return BoxTexts(answers, caption).size() >= 2; }));
    const std::vector<std::string> seen = BoxTexts(answers, caption);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], "1 Fehler aufgetreten. Logdatei anzeigen?");
    const std::vector<std::string> lines = FileLines(log);
    ASSERT_EQ(lines.size(), 1u);
    const std::string damaged = "Die Daten der DVD sind beschädigt oder unvollständig";
    for (const std::string& said : {seen[0], lines[0]}) {
        SCOPED_TRACE(said);
        const size_t cause = said.find("Ursache: 0x");
        ASSERT_NE(cause, std::string::npos);
        const size_t open = said.find(" (", cause), close = said.rfind(')');
        ASSERT_TRUE(open != std::string::npos && close != std::string::npos && close > open);
        const std::string reason = said.substr(open + 2, close - open - 2);
        EXPECT_EQ(reason, damaged);
        EXPECT_EQ(said.find("Error: 0x"), std::string::npos);
    }
}

// Pressed twice quickly, the button stops the run: the page is idle and shows no completion
// message.
TEST_F(DvdPage, ASecondPressStopsTheRunWithoutItsMessage)
{
    Analyse("long");
    ASSERT_TRUE(ChooseFormat("OGG"));
    const std::string caption = AfxGetAppName();
    // Two answers: a run that ended before the second press (whose press then started another
    // run) shows its message twice; answered, the check below says so instead of a hang.
    uid::DialogAnswerer answers({uid::Answer{caption, "OK"}, uid::Answer{caption, "OK"}});
    HWND convert = ::GetDlgItem(g_form->m_hWnd, IDC_DVD_CONVERT);
    POINT at = dvdtest::Centre(convert);
    ASSERT_TRUE(uid::Click(convert, at));
    ASSERT_TRUE(uid::WaitUntil([] { return g_form->IsBusy(); }, kGuardMs));
    // At once, a little aside so that the two presses are no double click: the minute of sound
    // is still being converted, however fast the machine.
    at.x += 2 * ::GetSystemMetrics(SM_CXDOUBLECLK) + 2;
    ASSERT_TRUE(uid::Click(convert, at));
    ASSERT_TRUE(uid::WaitUntil(
        [&] { return !g_form->IsBusy() && uid::WindowText(convert) == "&Konvertieren"; }, kGuardMs));
    Settle(1000);
    EXPECT_TRUE(BoxTexts(answers, caption).empty()) << "no completion message";
}

// A click on one of the preview player's buttons.
static bool ClickPlayer(CDSGMediaPlayer& player, int kind)
{
    const CRect r = player.GetButtonRect(kind);
    return !r.IsRectEmpty() && uid::Click(player.m_hWnd, r.CenterPoint());
}

// The preview: a title's click captions it at once and opens nothing; the player's play
// button opens and plays it, its stop button stops it; a chapter's click captions title and
// chapter.
TEST_F(DvdPage, ThePreviewPlaysTheClickedTitle)
{
    Analyse("alpha");
    CDSGMediaPlayer& player = g_form->GetPlayer();
    ASSERT_NE(player.m_hWnd, nullptr);
    auto clickPlayer = [&](int kind) { return ClickPlayer(player, kind); };
    ApartFromLastClick();
    ASSERT_TRUE(uid::Click(List(), NamePoint(Title(1))));
    ASSERT_TRUE(uid::WaitUntil([&] { return Text(player.GetCaption()) == "Titel: 2"; }, kGuardMs))
        << Text(player.GetCaption());
    EXPECT_EQ(player.GetPlayState(), CDSGMediaPlayer::STATE_STOPPED);
    EXPECT_EQ(player.GetDuration(), 0);   // nothing opened yet
    ASSERT_TRUE(clickPlayer(MediaPlayerSettings::KIND_PLAY));
    ASSERT_TRUE(uid::WaitUntil([&] { return player.GetPlayState() == CDSGMediaPlayer::STATE_PLAYING; }, kGuardMs));
    EXPECT_EQ(Text(player.GetCaption()), "Titel: 2");
    EXPECT_NEAR(player.GetDuration() / 1e7, 47.0, 1.0);
    uid::CaptureWindow(g_form->m_hWnd).SavePng(uid::ArtifactPath("dvdform_preview_playing.png"));
    ASSERT_TRUE(clickPlayer(MediaPlayerSettings::KIND_STOP));
    ASSERT_TRUE(uid::WaitUntil([&] { return player.GetPlayState() == CDSGMediaPlayer::STATE_STOPPED; }, kGuardMs));

    ApartFromLastClick();
    ASSERT_TRUE(uid::Click(List(), NamePoint(ChapterItem(0, 2))));
    ASSERT_TRUE(uid::WaitUntil([&] { return Text(player.GetCaption()) == "Titel: 1 Kapitel: 3"; }, kGuardMs))
        << Text(player.GetCaption());
}

namespace {

// What the page's sound device wrote (16-bit stereo at 48 kHz, see alsa_heard.conf.in).
std::string HeardFile()
{
    return "Z:" + dvdtest::Env("SV_BINARY_DIR") + "/dvdform_heard.raw";
}

size_t HeardSize()
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    return GetFileAttributesExA(HeardFile().c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
}

const int kRate = 48000;

// The left channel of what the device wrote between two byte offsets.
std::vector<short> HeardLeft(size_t from, size_t to)
{
    std::vector<short> left;
    std::ifstream in(HeardFile(), std::ios::binary);
    if (to <= from || !in.seekg(static_cast<std::streamoff>(from & ~size_t(3))))
        return left;
    std::vector<short> frames((to - from) / 2);
    in.read(reinterpret_cast<char*>(frames.data()), static_cast<std::streamsize>(frames.size() * 2));
    frames.resize(static_cast<size_t>(in.gcount()) / 2);
    for (size_t i = 0; i + 1 < frames.size(); i += 2)
        left.push_back(frames[i]);
    return left;
}

// ffmpeg's decode of one of the "duo" title's streams from the disc (mono, 48 kHz).
const std::vector<short>& Decode(int id)
{
    static std::map<int, std::vector<short>> decodes;
    std::vector<short>& samples = decodes[id];
    if (samples.empty()) {
        std::ifstream in(FixtureDir() + (id == 0xc0 ? "\\duo_c0.s16" : "\\duo_c1.s16"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        samples.resize(bytes.size() / 2);
        std::copy_n(bytes.data(), samples.size() * 2, reinterpret_cast<char*>(samples.data()));
    }
    return samples;
}

// Where a short block of what was heard (7.5 ms from sample `start`) lies in a decode, looked
// for from source time `from` to `to` (seconds): the best normalised correlation of the
// samples, the source time it is found at, and the heard level against the source's there.
struct Match {
    double correlation = 0, at = -1, gain = 0;
};

const size_t kBlock = kRate * 3 / 400;

Match Locate(const std::vector<short>& heard, size_t start, const std::vector<short>& source, double from, double to)
{
    Match best;
    if (start + kBlock > heard.size() || source.size() < kBlock)
        return best;
    double hh = 0;
    for (size_t i = 0; i < kBlock; ++i)
        hh += double(heard[start + i]) * heard[start + i];
    const size_t first = static_cast<size_t>(std::max(0.0, from) * kRate);
    const size_t last = std::min(source.size() - kBlock, static_cast<size_t>(std::max(0.0, to) * kRate));
    for (size_t lag = first; lag <= last; ++lag) {
        double hs = 0, ss = 0;
        for (size_t i = 0; i < kBlock; ++i) {
            const double v = source[lag + i];
            hs += heard[start + i] * v;
            ss += v * v;
        }
        if (ss <= 0 || hh <= 0)
            continue;
        const double c = hs / std::sqrt(hh * ss);
        if (c > best.correlation) {
            best.correlation = c;
            best.at = double(lag) / kRate;
            best.gain = hs / ss;
        }
    }
    return best;
}

// What a second of play let be heard, block by block against both streams' decodes from
// `back` seconds before the position the play started from to 2 s after it. The test device takes what the sound system hands it
// without a clock of its own, so the output comes in pieces of 10 to 30 ms, silence between
// them, some out of order or twice: each short block of it is looked for on its own.
struct Heard {
    int loud = 0;   // blocks louder than the silence the device is fed while nothing plays
    std::vector<Match> chosen, other;   // of up to 16 of them, spread over the output
};

Heard Hear(size_t from, size_t to, REFERENCE_TIME start, int chosen, int other, double back = 0.3)
{
    Heard heard;
    const std::vector<short> left = HeardLeft(from, to);
    std::vector<size_t> loud;
    for (size_t at = 0; at + kBlock <= left.size(); at += kBlock) {
        double energy = 0;
        for (size_t i = 0; i < kBlock; ++i)
            energy += double(left[at + i]) * left[at + i];
        if (energy / kBlock >= 100.0 * 100.0)
            loud.push_back(at);
    }
    heard.loud = static_cast<int>(loud.size());
    const double t = start / 1e7;
    const size_t picks = std::min<size_t>(16, loud.size());
    for (size_t k = 0; k < picks; ++k) {
        const size_t at = loud[k * loud.size() / picks];
        heard.chosen.push_back(Locate(left, at, Decode(chosen), t - back, t + 2.0));
        heard.other.push_back(Locate(left, at, Decode(other), t - back, t + 2.0));
    }
    return heard;
}

// Plays the preview until its position has moved on by a second, then pauses it; answers the
// bytes the sound device wrote meanwhile and the position the play started from.
void PlayASecond(CDSGMediaPlayer& player, size_t* from, size_t* to, REFERENCE_TIME* started = nullptr)
{
    *from = HeardSize();
    const REFERENCE_TIME start = player.GetPosition();
    if (started != nullptr)
        *started = start;
    ASSERT_TRUE(ClickPlayer(player, MediaPlayerSettings::KIND_PLAY));
    ASSERT_TRUE(uid::WaitUntil([&] { return player.GetPlayState() == CDSGMediaPlayer::STATE_PLAYING; }, kGuardMs));
    ASSERT_TRUE(uid::WaitUntil([&] { return player.GetPosition() >= start + 10000000; }, kGuardMs));
    ASSERT_TRUE(ClickPlayer(player, MediaPlayerSettings::KIND_PAUSE));
    ASSERT_TRUE(uid::WaitUntil([&] { return player.GetPlayState() == CDSGMediaPlayer::STATE_PAUSED; }, kGuardMs));
    *to = HeardSize();
    if (*to < *from)   // the device was opened again (the file starts anew)
        *from = 0;
}

// What one second of play let be heard must be the chosen stream's samples, from where the
// play started: at least a quarter of the blocks looked at are found in that stream's decode
// (correlation at least 0.9; the rest fall on the seams between the pieces, which come more
// often on a loaded machine: 7 of 16 were found beside a CPU load), each between the
// start position and where the play paused, and none in the other stream's (a block of
// the other stream would be found there at 0.9 or more; the onsets of the two decodes look
// alike for a block's length, up to about 0.6). After a seek (an open, a stream switch) the
// sound starts at the position; a play that resumes a plain pause first plays what the sound
// renderer still held queued, up to `queued` seconds before it (on a loaded machine the
// sound fell a second behind the clock). Answers the heard level against the source's (the
// median of the found blocks).
double ExpectHeard(const Heard& heard, REFERENCE_TIME start, REFERENCE_TIME paused, size_t from, size_t to,
                   double queued = 0.1)
{
    EXPECT_GT(heard.loud, 0) << "nothing heard, bytes " << from << "-" << to;
    std::vector<double> gains;
    for (size_t i = 0; i < heard.chosen.size(); ++i) {
        const Match& m = heard.chosen[i];
        EXPECT_LT(heard.other[i].correlation, 0.9) << "the other stream heard at " << heard.other[i].at << " s";
        if (m.correlation < 0.9)
            continue;
        gains.push_back(m.gain);
        EXPECT_GE(m.at, start / 1e7 - queued) << "heard from before the start position " << start / 1e7;
        EXPECT_LE(m.at, paused / 1e7 + 0.1) << "heard from after the paused position " << paused / 1e7;
    }
    EXPECT_GE(4 * gains.size(), heard.chosen.size())
        << gains.size() << " of " << heard.chosen.size() << " blocks found, bytes " << from << "-" << to;
    if (gains.empty())
        return 0;
    std::nth_element(gains.begin(), gains.begin() + gains.size() / 2, gains.end());
    return gains[gains.size() / 2];
}

}  // namespace

// Switching the audio stream while paused keeps the position and stays paused, and from then
// on the chosen stream is the one heard: the fixture's title has two streams of noise, each
// of its own (de, id 0xc0, and en, id 0xc1).
TEST_F(DvdPage, SwitchingTheStreamWhilePausedKeepsThePositionAndTheChosenStreamIsHeard)
{
    Analyse("duo");
    CDSGMediaPlayer& player = g_form->GetPlayer();
    ASSERT_NE(player.m_hWnd, nullptr);
    ApartFromLastClick();
    ASSERT_TRUE(uid::Click(List(), NamePoint(Title(0))));
    ASSERT_TRUE(uid::WaitUntil([&] { return Text(player.GetCaption()) == "Titel: 1"; }, kGuardMs));
    size_t from = 0, to = 0;
    REFERENCE_TIME start = 0;
    PlayASecond(player, &from, &to, &start);
    const REFERENCE_TIME paused = player.GetPosition();
    ExpectHeard(Hear(from, to, start, 0xc0, 0xc1), start, paused, from, to);

    CBCGProp* stream = Title(0)->GetSubItem(2);
    struct Step {
        UINT key;
        int id, other;
    } steps[] = {{VK_DOWN, 0xc1, 0xc0}, {VK_UP, 0xc0, 0xc1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "stream " << std::hex << step.id);
        const REFERENCE_TIME before = player.GetPosition();
        ASSERT_TRUE(uid::Click(List(), ValuePoint(stream)));
        ASSERT_TRUE(uid::WaitUntil([&] { return stream->m_pWndCombo != nullptr; }, kGuardMs));
        uid::Key(step.key);
        uid::Key(VK_RETURN);
        ASSERT_TRUE(uid::WaitUntil([&] { return g_form->GetSelectedStreamId() == step.id; }, kGuardMs));
        Settle(500);
        EXPECT_EQ(player.GetPlayState(), CDSGMediaPlayer::STATE_PAUSED);
        EXPECT_EQ(player.GetPosition(), before);
        PlayASecond(player, &from, &to, &start);
        ExpectHeard(Hear(from, to, start, step.id, step.other), start, player.GetPosition(), from, to);
    }
    ASSERT_TRUE(ClickPlayer(player, MediaPlayerSettings::KIND_STOP));
}

// The first play of a title is heard too: the title's audio begins a little before its
// video, and that first packet must not leave the sound stamped out of reach.
TEST_F(DvdPage, TheFirstPlayOfATitleIsHeard)
{
    Analyse("duo");
    CDSGMediaPlayer& player = g_form->GetPlayer();
    ASSERT_TRUE(ClickPlayer(player, MediaPlayerSettings::KIND_STOP));
    ASSERT_TRUE(uid::WaitUntil([&] { return player.GetPlayState() == CDSGMediaPlayer::STATE_STOPPED; }, kGuardMs));
    ASSERT_TRUE(HandTitleToPlayer(player));
    size_t from = 0, to = 0;
    REFERENCE_TIME start = 0;
    PlayASecond(player, &from, &to, &start);
    ExpectHeard(Hear(from, to, start, 0xc0, 0xc1), start, player.GetPosition(), from, to);
    ASSERT_TRUE(ClickPlayer(player, MediaPlayerSettings::KIND_STOP));
}

// The sound button mutes what is heard; the muted button in its place brings the sound back
// at the volume read when it was muted (the renderer's own, as first read: full).
TEST_F(DvdPage, MuteSilencesThePreviewAndUnmuteBringsBackTheVolumeReadAtTheMute)
{
    Analyse("duo");
    CDSGMediaPlayer& player = g_form->GetPlayer();
    ASSERT_TRUE(HandTitleToPlayer(player));
    size_t from = 0, to = 0;
    REFERENCE_TIME start = 0;
    PlayASecond(player, &from, &to, &start);
    const double before = ExpectHeard(Hear(from, to, start, 0xc0, 0xc1), start, player.GetPosition(), from, to);
    const long read = player.GetStoredVolume();
    EXPECT_EQ(read, 0);   // the renderer starts at full volume

    ApartFromLastClick();
    ASSERT_TRUE(ClickPlayer(player, MediaPlayerSettings::KIND_SOUND));
    ASSERT_TRUE(uid::WaitUntil([&] { return player.IsMuted(); }, kGuardMs));
    EXPECT_EQ(player.GetStoredVolume(), read);
    PlayASecond(player, &from, &to, &start);
    EXPECT_EQ(Hear(from, to, start, 0xc0, 0xc1).loud, 0) << "heard while muted, bytes " << from << "-" << to;

    ApartFromLastClick();
    ASSERT_TRUE(ClickPlayer(player, MediaPlayerSettings::KIND_MUTED));
    ASSERT_TRUE(uid::WaitUntil([&] { return !player.IsMuted(); }, kGuardMs));
    PlayASecond(player, &from, &to, &start);
    // The play resumes the pause after the muted play: anything queued since the title's
    // start may come first.
    const double queued = start / 1e7 + 0.1;
    const double after =
        ExpectHeard(Hear(from, to, start, 0xc0, 0xc1, queued), start, player.GetPosition(), from, to, queued);
    EXPECT_GT(before, 0.1);
    EXPECT_NEAR(after, before, 0.1 * before) << "heard at another level";
    ASSERT_TRUE(ClickPlayer(player, MediaPlayerSettings::KIND_STOP));
}

// Every chapter of a disc with AC-3, LPCM and MP2 titles of 50, 40 and 20 s, to WAV at the
// disc's 48 kHz: run_probe.py joins each title's chapter files and compares them with
// ffmpeg's decoding of the title, sample by sample.
TEST_F(DvdPage, EveryChapterOfEveryTitleToWav)
{
    const std::string destination = RunFolder() + "\\run";
    Analyse("acceptance");
    ASSERT_EQ(uid::WindowText(::GetDlgItem(g_form->m_hWnd, IDC_DVD_DEST)), destination);
    bool menuSeen = false;
    WhileModal([&] { uid::Click(List(), NamePoint(Title(2)), uid::Button::Right); },
               [&] {
                   HWND menu = uid::WaitForWindow({.className = "#32768"}, kGuardMs);
                   menuSeen = menu != nullptr;
                   uid::PumpFor(300);
                   uid::Key(menuSeen ? 'A' : VK_ESCAPE);
               });
    ASSERT_TRUE(menuSeen) << "the title's menu";
    ASSERT_TRUE(uid::WaitUntil([&] { return Title(2)->IsChecked() && Title(0)->IsChecked(); }, kGuardMs));
    ASSERT_TRUE(ChooseFormat("WAV"));
    HWND slider = ::GetDlgItem(g_form->m_hWnd, IDC_DVD_QUALITY);
    ASSERT_TRUE(uid::Click(slider, dvdtest::Centre(slider)));
    uid::Key(VK_END);
    ASSERT_TRUE(uid::WaitUntil([] { return g_form->GetOutputFormat().sampleRate == 48000; }, kGuardMs));
    std::vector<std::string> before, after;
    dvdtest::ListFiles(destination, "", &before);
    const std::string caption = AfxGetAppName();
    std::vector<std::string> boxes;
    ASSERT_TRUE(dvdtest::ConvertToTheEnd(g_form, {uid::Answer{caption, "OK"}}, &boxes, "dvdform_all_hang.png"))
        << (boxes.empty() ? "no box" : boxes.back());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], caption + ": Konvertierung abgeschlossen");
    dvdtest::ListFiles(destination, "", &after);
    std::ofstream list(RunFolder() + "\\acceptance.txt");
    int made = 0;
    for (const std::string& f : after)
        if (std::find(before.begin(), before.end(), f) == before.end() && f.size() > 4 &&
            f.substr(f.size() - 4) == ".wav") {
            list << f << "\n";
            ++made;
        }
    EXPECT_EQ(made, 6) << "three, two and one chapters";
}
