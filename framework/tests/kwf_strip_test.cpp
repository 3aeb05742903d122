// The windowless button strip: its mouse state machine as one table of press, move and
// release sequences, and the pixels it draws for each state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KWFButtonCollection.h"
#include "res/KWFResource.h"
#include "uidriver.h"

using namespace Gdiplus;

namespace {

const UINT kStrip = IDP_KWF_PUSHBUTTON;  // 63 x 21: normal, hot, pressed on magenta

struct Recorder {
    std::vector<std::pair<int, int>> events;  // event, index
    // The strip calls a plain function, so the recorder travels as the context value and is cast
    // back here.
    static HRESULT CALLBACK Callback(DWORD_PTR context, const ButtonCollectionEvent& ev)
    {
        auto* self = reinterpret_cast<Recorder*>(context);
        self->events.emplace_back(ev.event, ev.index);
        // A click answers differently from the other events, so a test can see that the callback's
        // result comes back through OnLButtonUp.
        return ev.event == ButtonCollectionEvent::CLICKED ? S_FALSE : S_OK;
    }
};

// Four buttons: A at x 0, B (primary) and its alternate B' at x 30, C at x 60.
struct Strip {
    CKWFButtonCollection strip;
    Recorder rec;
    Strip()
    {
        // The strip keeps the address of this object's `rec`, so a Strip must stay where it was
        // constructed and not be copied.
        strip.SetCallback(&Recorder::Callback, reinterpret_cast<DWORD_PTR>(&rec));
        // The order fixes the indexes that the tests use: 0 is A, 1 is B, 2 is B' and 3 is C.
        EXPECT_EQ(strip.AddButton(kStrip, FALSE), S_OK);
        EXPECT_EQ(strip.AddButton(kStrip, FALSE), S_OK);
        EXPECT_EQ(strip.AddButton(kStrip, TRUE), S_OK);
        EXPECT_EQ(strip.AddButton(kStrip, FALSE), S_OK);
        // Index 2 is B'. The table test checks at its end that B at index 1 lies at x 30 as well.
        strip.SetButtonRect(2, Rect(30, 0, 21, 21));
        strip.SetButtonRect(3, Rect(60, 0, 21, 21));
        strip.SyncAlternateRects();
    }
    // "1002": the buttons' states; visible ones in upper case letters of the names.
    std::string States() const
    {
        // One digit for each button in index order: 0 normal, 1 hot, 2 pressed, 3 disabled. "0003"
        // is a strip with C disabled.
        std::string s;
        for (int i = 0; i < strip.GetCount(); i++)
            s += char('0' + strip.GetItem(i)->state);
        return s;
    }
    std::string Visible() const
    {
        // A new strip gives "1101", since B' starts hidden; after a click on B it is "1011".
        std::string s;
        for (int i = 0; i < strip.GetCount(); i++)
            s += strip.GetItem(i)->visible ? '1' : '0';
        return s;
    }
};

// The buttons are 21 wide and start at 0, 30 and 60, so each point lies 10 pixels inside its
// button, while 150 is to the right of C, which ends at 81.
Point At(char where)
{
    switch (where) {
    case 'A': return Point(10, 10);
    case 'B': return Point(40, 10);
    case 'C': return Point(70, 10);
    default: return Point(150, 10);  // nowhere
    }
}

}  // namespace

TEST(ButtonStrip, AddingAlternatesAndBadIndexes)
{
    CKWFButtonCollection strip;
    // An alternate belongs to the button added before it, so it needs a predecessor that is not an
    // alternate itself.
    EXPECT_EQ(strip.AddButton(kStrip, TRUE), E_UNEXPECTED) << "an alternate cannot come first";
    EXPECT_EQ(strip.AddButton(4711, FALSE), E_UNEXPECTED) << "no such picture";
    // The two refused calls must not leave half a button behind.
    EXPECT_EQ(strip.GetCount(), 0);
    ASSERT_EQ(strip.AddButton(kStrip, FALSE), S_OK);
    ASSERT_EQ(strip.AddButton(kStrip, TRUE), S_OK);
    EXPECT_EQ(strip.AddButton(kStrip, TRUE), E_UNEXPECTED) << "two alternates in a row";
    EXPECT_EQ(strip.GetItem(0)->link, 0);
    EXPECT_EQ(strip.GetItem(1)->link, 1);
    EXPECT_FALSE(strip.GetItem(1)->visible);
    EXPECT_TRUE(strip.GetButtonRect(0).Equals(Rect(0, 0, 21, 21)));
    // Two buttons exist, so the valid indexes are 0 and 1. A bad one gives an empty rectangle
    // here, E_INVALIDARG from the calls that change a button, and no effect in SetButtonRect.
    EXPECT_TRUE(strip.GetButtonRect(5).IsEmptyArea());
    EXPECT_EQ(strip.EnableButton(FALSE, 5), E_INVALIDARG);
    EXPECT_EQ(strip.HideButton(-1, TRUE), E_INVALIDARG);
    strip.SetButtonRect(7, Rect(1, 1, 1, 1));  // ignored
    EXPECT_EQ(strip.Notify(3, -1, 1), E_UNEXPECTED) << "no callback";
    // The link works both ways, from the button to its alternate and back.
    EXPECT_EQ(strip.GetLinkedButton(strip.GetItem(0)), strip.GetItem(1));
    EXPECT_EQ(strip.GetLinkedButton(strip.GetItem(1)), strip.GetItem(0));
}

TEST(ButtonStrip, MouseSequencesTable)
{
    struct Case {
        const char* name;
        const char* prepare;  // "dC": disable C, "hA": hide A
        const char* steps;    // d/m/u + where (A, B, C, x = nowhere), e.g. "dA uA"
        // Pairs of event and index as Recorder stores them. Event 2 appears in the click cases
        // with the index of the clicked button; event 3 marks a redraw, so hovering A twice gives
        // one. Two clicks on B report 1 and then 2, because the second one hits B' in the same
        // place.
        std::vector<std::pair<int, int>> events;
        // The states after the last step. A button stays hot after a click on it, but a swapped
        // pair ends with "0000", since the one that appears starts out normal even under the
        // mouse.
        const char* states;
        const char* visible;
    } cases[] = {
        {"click A", "", "dA uA", {{0, -1}, {3, -1}, {1, -1}, {2, 0}}, "1000", "1101"},
        {"hover A then C", "", "mA mC", {{3, -1}, {3, -1}}, "0001", "1101"},
        {"hover A twice redraws once", "", "mA mA", {{3, -1}}, "1000", "1101"},
        {"press A, leave, come back", "", "dA mx mA", {{0, -1}, {3, -1}, {3, -1}, {3, -1}}, "2000", "1101"},
        {"press A, release on C: no click", "", "dA mC uC", {{0, -1}, {3, -1}, {3, -1}}, "0001", "1101"},
        {"press A, release nowhere: no click", "", "dA mx ux", {{0, -1}, {3, -1}, {3, -1}}, "0000", "1101"},
        {"press A, release on C at once", "", "dA uC", {{0, -1}, {3, -1}, {1, -1}, {3, -1}}, "0001", "1101"},
        {"click B swaps to its alternate", "", "dB uB", {{0, -1}, {3, -1}, {1, -1}, {2, 1}}, "0000", "1011"},
        {"click B twice swaps back", "", "dB uB dB uB",
         {{0, -1}, {3, -1}, {1, -1}, {2, 1}, {0, -1}, {3, -1}, {1, -1}, {2, 2}}, "0000", "1101"},
        {"disabled C never turns hot or pressed", "dC", "mC dC uC", {}, "0003", "1101"},
        {"hidden A is not hit", "hA", "mA dA uA", {}, "0000", "0101"},
        {"release after hover on a normal button", "", "uA", {{3, -1}}, "1000", "1101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new strip for each case, so that no hot, pressed or swapped button is carried over.
        Strip s;
        if (std::string(c.prepare) == "dC")
            s.strip.EnableButton(FALSE, 3);
        if (std::string(c.prepare) == "hA")
            s.strip.HideButton(0, TRUE);
        // Reads steps of two characters. In "dA uA" the d is taken as the action, the pointer
        // moves on to A for the place, and the blank is skipped. An action without a place would
        // run past the end of the string.
        for (const char* p = c.steps; *p; p++) {
            if (*p == ' ')
                continue;
            const char op = *p++;
            const Point pt = At(*p);
            if (op == 'd')
                s.strip.OnLButtonDown(pt);
            else if (op == 'm')
                s.strip.OnMouseMove(pt);
            else
                s.strip.OnLButtonUp(pt);
        }
        EXPECT_EQ(s.rec.events, c.events);
        EXPECT_EQ(s.States(), c.states);
        EXPECT_EQ(s.Visible(), c.visible);
    }
    // The alternate took the primary's place; a press reports the hit button.
    Strip s;
    EXPECT_TRUE(s.strip.GetButtonRect(1).Equals(Rect(30, 0, 21, 21)));
    ButtonCollectionItem* hit = nullptr;
    EXPECT_EQ(s.strip.OnLButtonDown(At('C'), &hit), S_OK);
    EXPECT_EQ(hit, s.strip.GetItem(3));
    EXPECT_EQ(s.strip.OnLButtonUp(At('C')), S_FALSE) << "the click's result comes back";
    // Takes the hot state from C first, so that the press below finds nothing to change.
    s.strip.OnMouseMove(At('x'));
    EXPECT_EQ(s.strip.OnLButtonDown(At('x'), &hit), S_FALSE) << "nothing hit, nothing changed";
    EXPECT_EQ(hit, nullptr);
}

TEST(ButtonStrip, DrawsEachStatesPictureWithTheKeyCutAway)
{
    Strip s;
    ResBitmap picture;
    ASSERT_TRUE(picture.LoadFromResource(kStrip, "PNG", ::GetModuleHandleA(nullptr)));
    // The states lie side by side in the picture, 21 pixels apart: x 10 of the pressed face is
    // read at 2 * 21 + 10 = 52. Alpha is masked out, as in `at`, so just the colours are compared.
    auto source = [&](int state, int x, int y) {
        Color c;
        picture.GetPixel(state * 21 + x, y, &c);
        return c.GetValue() & 0xFFFFFF;
    };
    // A hot, B pressed (through the mouse), C disabled; B' stays hidden.
    s.strip.OnLButtonDown(At('B'));
    s.strip.EnableButton(FALSE, 3);
    // Set directly, because the mouse can be over one button at a time and has just pressed B.
    const_cast<ButtonCollectionItem*>(s.strip.GetItem(0))->state = ButtonCollectionItem::HOT;
    Bitmap canvas(100, 21, PixelFormat32bppARGB);
    {
        // The inner block ends the Graphics object before the pixels of the canvas are read.
        Graphics g(&canvas);
        g.Clear(Color(255, 0, 160, 0));
        ASSERT_EQ(s.strip.Draw(&g), Ok);
    }
    auto at = [&](int x, int y) {
        Color c;
        canvas.GetPixel(x, y, &c);
        return c.GetValue() & 0xFFFFFF;
    };
    // Counting the bad pixels gives one message in place of hundreds.
    int wrong = 0;
    // Three pixels on each side are left out, so the cut corners play no part in the comparison.
    for (int y = 3; y < 18; y++)
        for (int x = 3; x < 18; x++) {
            wrong += at(x, y) != source(1, x, y);
            wrong += at(30 + x, y) != source(2, x, y);
            // The picture has no disabled face to compare with, so C is checked for being grey:
            // red, green and blue have to be equal.
            const ARGB grey = at(60 + x, y);
            wrong += !((grey >> 16 & 255) == (grey >> 8 & 255) && (grey >> 8 & 255) == (grey & 255));
        }
    EXPECT_EQ(wrong, 0) << "hot, pressed and greyed faces";
    // If the faces were alike, the comparison above would pass even with the wrong state drawn.
    EXPECT_NE(source(0, 10, 10), source(1, 10, 10)) << "the states differ";
    for (int x : {0, 30, 60})
        EXPECT_EQ(at(x, 0), 0x00A000u) << "the magenta corner is cut at " << x;
    // C ends at 60 + 21 = 81, so this point must still show the background.
    EXPECT_EQ(at(90, 10), 0x00A000u);
    // A state outside the four, or a missing picture, stops the drawing.
    const_cast<ButtonCollectionItem*>(s.strip.GetItem(0))->state = 7;
    Graphics g(&canvas);
    EXPECT_EQ(s.strip.Draw(&g), WrongState);
    uid::Image shot;
    shot.width = 100;
    shot.height = 21;
    // Row by row from the top, which makes 100 * 21 = 2100 pixels.
    for (int y = 0; y < 21; y++)
        for (int x = 0; x < 100; x++)
            shot.pixels.push_back(at(x, y));
    shot.SavePng(uid::ArtifactPath("button_strip.png"));
}
