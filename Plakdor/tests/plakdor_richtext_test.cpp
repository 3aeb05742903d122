// Rich text objects in Wine's rich edit: stored RTF, damaged pieces, drawing on the screen
// and printer paths, copies, format commands and the font dialog.
#include <gtest/gtest.h>

#include "RichTextObject.h"
#include "RtfPieces.h"
#include "plakdor_test_util.h"
#include "resource.h"

#include <atomic>
#include <cstring>
#include <thread>

using namespace plakdor_test;

namespace {

// The bound of the waits for a dialog to come up: only a hang reaches it (a dialog can take
// many seconds to show on a machine loaded several times over).
constexpr DWORD kHangGuardMs = 180000;

std::vector<std::string> g_messages;
void Collect(const char* text) { g_messages.push_back(text); }

class RichText : public testing::Test {
protected:
    void SetUp() override
    {
        g_messages.clear();
        SetLabelMessageSink(Collect);
        ASSERT_NE(part.view.m_hWnd, nullptr);
    }
    void TearDown() override { SetLabelMessageSink(nullptr); }

    CRichTextObject* Make(const char* text, const CRect& r = CRect(0, 0, 20, 20))
    {
        CRichTextObject* o = CRichTextObject::CreateIn(&part, r);
        EXPECT_NE(o, nullptr);
        if (o && text) {
            o->GetRichEditCtrl().SetSel(0, -1);
            o->GetRichEditCtrl().ReplaceSel(text);
        }
        if (o)
            o->Part().SetRect(r);
        return o;
    }
    // Sends a command to the object's window as the format bar does.
    static void Command(CRichTextObject* o, UINT id) { o->SendMessage(WM_COMMAND, id, 0); }

    TestPart part;
};

// The formatted sample: bold, colour, centred, bullets, umlauts; padded with plain text so
// that the streamed RTF has the given length before its last brace.
CRichTextObject* MakeSample(RichText* t, CRichTextObject* o, size_t rtfLength)
{
    (void)t;
    CRichEditCtrl& c = o->GetRichEditCtrl();
    c.SetSel(0, -1);
    c.ReplaceSel("Kopf \xE4\xF6\xFC {x}\r\nZweite Zeile\r\n");
    c.SetSel(0, 4);
    CHARFORMAT2A cf = {};
    cf.dwMask = CFM_BOLD | CFM_COLOR;
    cf.dwEffects = CFE_BOLD;
    cf.crTextColor = RGB(200, 0, 40);
    c.SetSelectionCharFormat(cf);
    c.SetSel(0, 0);
    o->OnParaCenter();
    // Bullets without an indent: Wine's writer and reader disagree on the indent of bulleted
    // paragraphs (\li out, \fi in), so indented bullets drift on every round trip.
    c.SetSel(15, 20);
    PARAFORMAT2 pf = {};
    pf.dwMask = PFM_NUMBERING;
    pf.wNumbering = PFN_BULLET;
    c.SetParaFormat(pf);
    // pad up to the wanted length (plain letters add one byte each)
    for (int round = 0; round < 8 && rtfLength; ++round) {
        const std::string rtf = o->GetRtf();
        const size_t end = rtf.find_last_of('}');
        if (end + 1 == rtfLength)
            break;
        if (end + 1 > rtfLength)
            return nullptr;
        c.SetSel(-1, -1);
        c.ReplaceSel(std::string(rtfLength - end - 1, 'p').c_str());
    }
    return o;
}

} // namespace

// The stored RTF reads back to the same bytes, with the closing brace on either side of the
// control's 4096-byte pieces; the codec check reads the files written here.
TEST_F(RichText, StoredRtfIsByteStable)
{
    const std::string dir = FixtureDir();
    for (size_t length : {size_t(0), size_t(4096), size_t(4097), size_t(9000)}) {
        SCOPED_TRACE(length);
        CRichTextObject* o = MakeSample(this, Make(nullptr, CRect(100, 100, 900, 500)), length);
        ASSERT_NE(o, nullptr);
        o->Part().props.lineColour = RGB(1, 2, 3);
        const auto bytes = StoreBytes([&](CArchive& ar) { o->Part().Serialize(ar); });
        CRichTextObject* back = Make(nullptr);
        LONGLONG left = -1;
        ASSERT_TRUE(LoadBytes(bytes, [&](CArchive& ar) { back->Part().Serialize(ar); }, &left));
        EXPECT_EQ(left, 0);
        EXPECT_EQ(back->Part().rect, CRect(100, 100, 900, 500));
        EXPECT_TRUE(StoreBytes([&](CArchive& ar) { back->Part().Serialize(ar); }) == bytes);
        EXPECT_TRUE(back->GetRtf() == o->GetRtf());
        if (!dir.empty())
            WriteFileBytes(dir + "\\type5_" + std::to_string(length) + ".obj", bytes);
    }
}

// Damaged pieces end in an archive error.
TEST_F(RichText, DamagedPiecesFail)
{
    CRichTextObject* o = Make("abc");
    const auto body = StoreBytes([&](CArchive& ar) { o->Part().CLabelObject::Serialize(ar); });
    auto withPieces = [&](const std::string& tail) {
        std::vector<BYTE> b = body;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    auto piece = [](int32_t n, const std::string& data) {
        return std::string(reinterpret_cast<const char*>(&n), 4) + data;
    };
    auto whole = [&](const std::string& data) { return piece(int32_t(data.size()), data); };
    const std::string cases[] = {
        piece(-5, ""),                                 // negative count
        piece(100, "{\\rtf1 abc}"),                    // count past the data
        piece(6, "{\\rtf1") + piece(3, " ab"),          // group never closed, data ends
        piece(0, ""),                                  // empty piece
        whole("{\\rtf1 \\}"),                         // an escaped brace does not close
        "",                                            // no piece at all
    };
    for (const std::string& tail : cases) {
        SCOPED_TRACE(testing::PrintToString(tail));
        CRichTextObject* back = Make(nullptr);
        EXPECT_FALSE(LoadBytes(withPieces(tail), [&](CArchive& ar) { back->Part().Serialize(ar); }));
    }
    // a \bin run may hold braces
    CRichTextObject* bin = Make(nullptr);
    EXPECT_TRUE(LoadBytes(withPieces(whole("{\\rtf1 \\bin2 }}x}")),
                          [&](CArchive& ar) { bin->Part().Serialize(ar); }));
}

// Screen and printer paths: ink only inside the rect less 3, nothing at widths up to 4,
// nothing past the 1000th character.
TEST_F(RichText, DrawsInsideTheRect)
{
    for (int printing = 0; printing < 2; ++printing) {
        SCOPED_TRACE(printing ? "printer" : "screen");
        CRichTextObject* o = Make(nullptr, CRect(20, 20, 300, 200));
        CRichEditCtrl& c = o->GetRichEditCtrl();
        std::string text;
        for (int i = 0; i < 1000; ++i)
            text += i % 50 == 49 ? ' ' : 'e';
        c.SetSel(0, -1);
        c.ReplaceSel(text.c_str());
        CHARFORMAT2A cf = {};
        cf.dwMask = CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_BOLD;
        cf.yHeight = 100;
        cf.crTextColor = RGB(0, 0, 0);
        std::strcpy(cf.szFaceName, "Tahoma");
        c.SetSel(0, -1);
        c.SetSelectionCharFormat(cf);
        c.SetSel(-1, -1);
        c.ReplaceSel("WWWW");
        c.SetSel(1000, -1);
        cf.dwMask = CFM_COLOR | CFM_SIZE;
        cf.crTextColor = RGB(255, 0, 0);
        cf.yHeight = 400;
        c.SetSelectionCharFormat(cf);
        o->Part().SetPrinting(printing);

        Canvas canvas(320, 240);
        CDC dc;
        dc.Attach(canvas.dc);
        o->Part().Draw(&dc);
        dc.Detach();
        int inside = 0, outside = 0, red = 0;
        for (int y = 0; y < canvas.h; ++y)
            for (int x = 0; x < canvas.w; ++x) {
                const COLORREF v = canvas.At(x, y);
                if (v == RGB(255, 255, 255))
                    continue;
                const bool in = x >= 23 && x < 297 && y >= 23 && y < 197;
                (in ? inside : outside)++;
                red += GetRValue(v) > 150 && GetGValue(v) < 100 && GetBValue(v) < 100;
            }
        EXPECT_GT(inside, 200) << "the text is drawn";
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(red, 0) << "characters past the 1000th are not drawn";

        // Where only a corner of the object shows (only that part's image is made), the
        // same pixels as drawn whole.
        Canvas corner(320, 240);
        dc.Attach(corner.dc);
        dc.IntersectClipRect(150, 100, 320, 240);
        o->Part().Draw(&dc);
        dc.Detach();
        int same = 0, differ = 0;
        for (int y = 100; y < canvas.h; ++y)
            for (int x = 150; x < canvas.w; ++x)
                (corner.At(x, y) == canvas.At(x, y) ? same : differ)++;
        EXPECT_EQ(differ, 0) << same << " the same";
        EXPECT_GT(canvas.CountNot(RGB(255, 255, 255)) - corner.CountNot(RGB(255, 255, 255)), 100) << "only the corner drawn";

        o->Part().SetRect(CRect(20, 20, 24, 200));
        Canvas narrow(320, 240);
        dc.Attach(narrow.dc);
        o->Part().Draw(&dc);
        dc.Detach();
        EXPECT_EQ(narrow.CountNot(RGB(255, 255, 255)), 0) << "4 units wide: nothing";
    }
    EXPECT_TRUE(g_messages.empty());
}

// A copy holds the same RTF, and the user's clipboard keeps its text.
TEST_F(RichText, CopyKeepsClipboard)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 16);
    std::strcpy(static_cast<char*>(GlobalLock(g)), "mine");
    GlobalUnlock(g);
    SetClipboardData(CF_TEXT, g);
    CloseClipboard();

    CRichTextObject* o = MakeSample(this, Make(nullptr, CRect(10, 10, 400, 300)), 0);
    o->Part().zIndex = 4;
    CLabelObject* copy = o->Part().Copy();
    ASSERT_NE(copy, nullptr);
    CRichTextObject* co = CRichTextObject::FromObject(copy);
    ASSERT_NE(co, nullptr);
    EXPECT_TRUE(co->GetRtf() == o->GetRtf());
    EXPECT_EQ(copy->rect, CRect(10, 10, 400, 300));
    EXPECT_EQ(copy->zIndex, 4);
    EXPECT_EQ(co->GetParent(), &part.view);

    CRichTextObject* other = Make("alt");
    o->Part().CopyInto(&other->Part());
    EXPECT_TRUE(other->GetRtf() == o->GetRtf());

    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE h = GetClipboardData(CF_TEXT);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), "mine");
    GlobalUnlock(h);
    CloseClipboard();
}

// Format commands on the selection: toggles (wholly set -> cleared, mixed -> set),
// alignment and bullets read back from the control.
TEST_F(RichText, FormatCommands)
{
    CRichTextObject* o = Make("abc def\r\nzwei");
    CRichEditCtrl& c = o->GetRichEditCtrl();
    auto effects = [&](DWORD mask, DWORD effect) {
        CHARFORMAT2A cf = {};
        c.GetSelectionCharFormat(cf);
        if (!(cf.dwMask & mask))
            return std::string("mixed");
        return std::string(cf.dwEffects & effect ? "set" : "clear");
    };
    struct Toggle {
        UINT id;
        DWORD mask, effect;
    } toggles[] = {{ID_CHAR_BOLD, CFM_BOLD, CFE_BOLD}, {ID_CHAR_ITALIC, CFM_ITALIC, CFE_ITALIC},
                   {ID_CHAR_UNDERLINE, CFM_UNDERLINE, CFE_UNDERLINE}};
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.id);
        c.SetSel(0, -1);
        Command(o, t.id);  // whatever it was, now it is wholly set or cleared
        Command(o, t.id);
        const std::string first = effects(t.mask, t.effect);
        ASSERT_NE(first, "mixed");
        if (first == "clear")
            Command(o, t.id);
        EXPECT_EQ(effects(t.mask, t.effect), "set");
        Command(o, t.id);  // wholly set -> cleared
        EXPECT_EQ(effects(t.mask, t.effect), "clear");
        c.SetSel(0, 3);
        Command(o, t.id);
        c.SetSel(0, -1);
        EXPECT_EQ(effects(t.mask, t.effect), "mixed");
        Command(o, t.id);  // mixed -> set
        EXPECT_EQ(effects(t.mask, t.effect), "set");
    }
    struct Align {
        UINT id;
        WORD align;
    } aligns[] = {{ID_PARA_CENTER, PFA_CENTER}, {ID_PARA_RIGHT, PFA_RIGHT}, {ID_PARA_LEFT, PFA_LEFT}};
    for (const Align& a : aligns) {
        c.SetSel(0, 2);
        Command(o, a.id);
        PARAFORMAT2 pf = {};
        c.GetParaFormat(pf);
        EXPECT_EQ(pf.wAlignment, a.align);
    }
    c.SetSel(0, -1);
    Command(o, ID_INSERT_BULLET);
    PARAFORMAT2 pf = {};
    c.GetParaFormat(pf);
    EXPECT_EQ(pf.wNumbering, PFN_BULLET);
    Command(o, ID_INSERT_BULLET);
    c.GetParaFormat(pf);
    EXPECT_EQ(pf.wNumbering, 0);
    // part switches and Redo are taken and do nothing while the text has the focus
    EXPECT_TRUE(o->OnCmdMsg(ID_PART_BACK, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(o->OnCmdMsg(57644, CN_COMMAND, nullptr, nullptr));
}

// The font dialog, answered by choosing another face, sets that face on the selection.
TEST_F(RichText, FontDialogSetsFace)
{
    CRichTextObject* o = Make("Schrift");
    o->GetRichEditCtrl().SetSel(0, -1);
    std::atomic<bool> done{false};
    char chosen[LF_FACESIZE] = {};
    std::thread answer([&] {
        // Wait for the font dialog of this process, pick a face, press OK.
        HWND dlg = nullptr;
        for (DWORD i = 0; i < kHangGuardMs / 50 && !dlg; ++i) {
            Sleep(50);
            dlg = FindWindowA("#32770", nullptr);
            if (dlg && !GetDlgItem(dlg, 0x470))
                dlg = nullptr;
        }
        if (!dlg) {
            done = true;
            return;
        }
        HWND face = GetDlgItem(dlg, 0x470);
        const int n = int(SendMessageA(face, CB_GETCOUNT, 0, 0));
        char cur[LF_FACESIZE] = {};
        GetWindowTextA(face, cur, sizeof cur);
        for (int i = 0; i < n; ++i) {
            char name[LF_FACESIZE] = {};
            SendMessageA(face, CB_GETLBTEXT, i, (LPARAM)name);
            if (name[0] != '@' && lstrcmpiA(name, cur) && lstrcmpiA(name, "Arial")) {
                SendMessageA(face, CB_SETCURSEL, i, 0);
                SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(0x470, CBN_SELCHANGE), (LPARAM)face);
                std::strcpy(chosen, name);
                break;
            }
        }
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
        done = true;
    });
    o->OnFormatFont();
    answer.join();
    ASSERT_TRUE(done);
    ASSERT_NE(chosen[0], '\0') << "the dialog offered another face";
    CHARFORMAT2A cf = {};
    o->GetRichEditCtrl().SetSel(0, -1);
    o->GetRichEditCtrl().GetSelectionCharFormat(cf);
    EXPECT_TRUE(cf.dwMask & CFM_FACE);
    EXPECT_STREQ(cf.szFaceName, chosen);
}

// The colour command opens the kit's colour dialog at the selection's colour; the colour typed
// there and confirmed becomes the selection's colour, a cancelled dialog changes nothing.
TEST_F(RichText, ColourCommandUsesTheColourDialog)
{
    CRichTextObject* o = Make("Farbe");
    CRichEditCtrl& c = o->GetRichEditCtrl();
    struct Case {
        const char* name;
        int button;
        COLORREF expected;
    } cases[] = {{"OK", IDOK, RGB(10, 200, 30)}, {"cancelled", IDCANCEL, RGB(100, 100, 100)}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.SetSel(0, -1);
        CHARFORMAT2A start = {};
        start.cbSize = sizeof start;
        start.dwMask = CFM_COLOR;
        start.crTextColor = RGB(100, 100, 100);
        c.SetSelectionCharFormat(start);
        std::string seen;
        std::thread answer([&] {
            // Wait for the colour dialog (red/green/blue fields 706-708), read its fields, type
            // 10/200/30 and press the button.
            HWND dlg = nullptr;
            for (DWORD i = 0; i < kHangGuardMs / 50 && !dlg; ++i) {
                Sleep(50);
                dlg = FindWindowA("#32770", nullptr);
                if (dlg && !GetDlgItem(dlg, 706))
                    dlg = nullptr;
            }
            if (!dlg)
                return;
            const char* typed[3] = {"10", "200", "30"};
            for (int i = 0; i < 3; ++i) {
                char text[16] = {};
                GetWindowTextA(GetDlgItem(dlg, 706 + i), text, sizeof text);
                seen += (i ? "," : "") + std::string(text);
                SendMessageA(GetDlgItem(dlg, 706 + i), WM_SETTEXT, 0, (LPARAM)typed[i]);
            }
            PostMessageA(dlg, WM_COMMAND, k.button, (LPARAM)GetDlgItem(dlg, k.button));
        });
        Command(o, ID_CHAR_COLOR);
        answer.join();
        EXPECT_EQ(seen, "100,100,100") << "the dialog opened at the selection's colour";
        CHARFORMAT2A cf = {};
        c.SetSel(0, -1);
        c.GetSelectionCharFormat(cf);
        EXPECT_EQ(cf.crTextColor, k.expected);
        EXPECT_FALSE(cf.dwEffects & CFE_AUTOCOLOR);
    }
}
