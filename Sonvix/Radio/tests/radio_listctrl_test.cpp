// The station list control on a real window: URL order through the list's sort, the add-URL
// table, export into a list that keeps its favourites, deleting rows, search and search marks,
// the favourite filter. With SV_RADIO_HTTP (set by radio_form_server.sh) also imports from a
// loopback web server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PlsFile.h"
#include "RadioFormHost.h"
#include "RadioStation.h"
#include "StationListCtrl.h"
#include "radio_test_util.h"
#include "uidriver.h"

namespace {

radiotest::TestApp theApp("RadioListCtrlTest");

class TestHost : public IRadioFormHost {
public:
    int MessageBox(UINT stringId, UINT) override
    {
        m_nLastBoxId = int(stringId);
        ++m_nBoxes;
        return IDOK;
    }
    int m_nBoxes = 0;
};

class ListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetRadioFormHost(&m_host);
        m_dir = radiotest::FreshDir("radio_listctrl");
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, "Senderliste", WS_OVERLAPPEDWINDOW, 30, 30, 640, 400, nullptr,
                                     nullptr));
        ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS,
                                  CRect(5, 5, 620, 360), &m_frame, 1098));
        m_list.CreateColumnsAndLoad((m_dir + "\\Station.pls").c_str(), 0);
        m_frame.ShowWindow(SW_SHOWNORMAL);
        uid::Pump();
    }
    void TearDown() override
    {
        m_frame.DestroyWindow();
        uid::Pump();
        SetRadioFormHost(nullptr);
    }
    std::vector<std::string> Column(int column)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            texts.emplace_back(m_list.GetItemText(column, row));
        return texts;
    }
    int Selected() { return m_list.GetNextItem(-1, LVNI_SELECTED); }

    TestHost m_host;
    std::string m_dir;
    CWnd m_frame;
    CStationListCtrl m_list;
};

}  // namespace

TEST_F(ListTest, UrlAndBitrateOrder)
{
    for (const char* url : {"http://10.0.0.10:8000/x", "http://10.0.0.2:8000/x", "http://10.0.0.1:8000/x"})
        ASSERT_EQ(m_list.AddUrl(url), S_OK);
    m_list.Sort(2, TRUE);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"http://10.0.0.1:8000/x", "http://10.0.0.2:8000/x",
                                                   "http://10.0.0.10:8000/x"}));
    m_list.Sort(2, FALSE);
    EXPECT_EQ(Column(2)[0], "http://10.0.0.10:8000/x");
    // bitrates as numbers: 64 < 128 < 320
    const char* rates[] = {"128", "320", "64"};
    for (int i = 0; i < 3; ++i)
        m_list.GetEntry(i)->strBitrate = rates[i];
    m_list.Sort(4, TRUE);
    EXPECT_EQ(std::string(m_list.GetEntry(0)->strBitrate), "64");
    EXPECT_EQ(std::string(m_list.GetEntry(2)->strBitrate), "320");
}

TEST_F(ListTest, AddUrlTable)
{
    // not http/ftp: the message, nothing added
    EXPECT_EQ(m_list.AddUrl("abc"), 1);
    EXPECT_EQ(m_host.m_nLastBoxId, 2297);
    EXPECT_EQ(m_list.GetItemCount(), 0);
    // a new station: the data model's values, the shown favourite, selected
    m_list.SetFavoriteFilter(0);
    ASSERT_EQ(m_list.AddUrl("  http://h:8000/live/ "), S_OK);
    StationEntry* e = m_list.GetEntry(-1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->strUrl, "http://h:8000/live");
    EXPECT_EQ(e->strTitleFormat, "%1 - %2");
    EXPECT_EQ(e->nSplitMode, 3);
    EXPECT_EQ(e->nOverlap, 10);
    EXPECT_EQ(e->nSplitSize, 0);
    EXPECT_TRUE(m_list.GetStationList()->IsModified());
    ASSERT_EQ(m_list.AddUrl("http://other/"), S_OK);
    EXPECT_EQ(Selected(), 1);
    // the same URL again: the existing row selected, failure, no second row
    EXPECT_EQ(m_list.AddUrl("http://h:8000/live"), E_FAIL);
    EXPECT_EQ(m_list.GetItemCount(), 2);
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(m_list.SelectByUrl(""), 1);
    EXPECT_EQ(m_list.SelectByUrl("http://nowhere"), E_FAIL);
    EXPECT_EQ(m_list.SelectByUrl("http://other"), S_OK);
    EXPECT_EQ(Selected(), 1);
}

TEST_F(ListTest, ExportKeepsTargetFavoritesAndSkipsEmptyUrls)
{
    const std::string target = m_dir + "\\export.pls";
    ASSERT_TRUE(radiotest::WriteAll(target, "[favorites]\r\nnumberofentries=2\r\nFavorite1=Rock\r\nFavorite2=Jazz\r\n"
                                            "[playlist]\r\nnumberofentries=1\r\nFile1=http://old/\r\n"));
    for (const char* url : {"http://a/", "http://b/", "http://c/"})
        ASSERT_EQ(m_list.AddUrl(url), S_OK);
    m_list.GetEntry(1)->strUrl.Empty();  // a row without URL
    m_list.GetEntry(0)->dwFavorites = 3;
    for (int row = 0; row < 3; ++row)
        m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_EQ(m_list.Export(target.c_str(), true), S_OK);
    CPlsFile file(target.c_str());
    EXPECT_EQ(file.GetFavoriteCount(), 2);
    EXPECT_EQ(file.GetFavoriteName(2), "Jazz");
    ASSERT_EQ(file.GetRowCount(), 2);  // the row without URL is left out
    EXPECT_EQ(file.GetField(0, pls::FIELD_FILE), "http://a");
    EXPECT_EQ(file.GetField(0, pls::FIELD_FAVORITES), "0");
    EXPECT_EQ(file.GetField(1, pls::FIELD_FILE), "http://c");
}

TEST_F(ListTest, DeleteRowsKeepsPlayingAndSelectsNext)
{
    for (const char* url : {"http://a/", "http://b/", "http://c/"})
        ASSERT_EQ(m_list.AddUrl(url), S_OK);
    RadioStation* playing = m_list.GetStation(0, true);
    m_list.SetCurrentStation(playing);
    EXPECT_EQ(m_list.DeleteRow(0), 1);
    EXPECT_EQ(m_list.DeleteRow(7), 1);
    // deleting the selected last row selects the new last row
    m_list.SelectOnly(2);
    EXPECT_EQ(m_list.DeleteRow(2), 0);
    EXPECT_EQ(m_list.GetItemCount(), 2);
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(m_list.GetStationList()->GetCount(), 2);
    m_list.SetCurrentStation(nullptr);
}

TEST_F(ListTest, SearchWrapsAndMarksResults)
{
    const char* names[] = {"Rock Antenne", "Jazz Radio", "RockAntenne Classic", "Pop"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(m_list.AddUrl(("http://s" + std::to_string(i) + "/").c_str()), S_OK);
        m_list.GetEntry(i)->strTitle = names[i];
        m_list.SetItemText(1, i, names[i]);
    }
    // from the row after the selection, wrapping; spaces and case ignored
    m_list.SelectOnly(2);
    EXPECT_EQ(m_list.FindNext("rockantenne", true, false, false, false, true, true), 0);
    EXPECT_EQ(m_list.FindNext("rock antenne", true, false, false, false, true, true), 2);
    // exact spaces and case: only row 0 matches, found last when it is selected
    m_list.SelectOnly(0);
    EXPECT_EQ(m_list.FindNext("Rock Antenne", true, false, false, false, false, false), 0);
    EXPECT_EQ(m_list.FindNext("nichts", true, true, true, true, true, true), -1);
    EXPECT_EQ(Selected(), 0);

    // search marks: bit 31 for matches; all categories off clears every mark
    EXPECT_EQ(m_list.MarkResults("rock", true, false, false, false, true, true), 2);
    m_list.SetFavoriteFilter(0x80000000u);
    EXPECT_EQ(m_list.GetItemCount(), 2);
    EXPECT_EQ(m_list.MarkResults("rock", false, false, false, false, true, true), 0);
    m_list.SetFavoriteFilter(0x80000000u);
    EXPECT_EQ(m_list.GetItemCount(), 0);

    // favourites: joining, then filtering by the favourite's bit
    m_list.SetFavoriteFilter(0);
    m_list.SelectOnly(1);
    m_list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    m_list.JoinFavorite(2);
    m_list.SetFavoriteFilter(4);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Jazz Radio", "Pop"}));
}

TEST_F(ListTest, ImportFromServer)
{
    // radio_form_server.sh serves "list.pls" (two stations) at SV_RADIO_HTTP.
    const char* base = std::getenv("SV_RADIO_HTTP");
    ASSERT_NE(base, nullptr) << "run through radio_form_server.sh";
    ASSERT_EQ(m_list.AddUrl((std::string(base) + "/list.PLS/").c_str()), S_OK);
    EXPECT_EQ(m_list.GetItemCount(), 2);
    EXPECT_EQ(std::string(m_list.GetEntry(-1)->strUrl), "http://127.0.0.1:9/two");
    // importing it again adds nothing and selects the entry the import reported
    EXPECT_EQ(m_list.Import((std::string(base) + "/list.pls").c_str()), S_OK);
    EXPECT_EQ(m_list.GetItemCount(), 2);
}
