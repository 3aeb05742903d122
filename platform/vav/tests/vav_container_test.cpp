// The controls hosted by the program's own control container (CWnd::CreateControl): child
// windows with the asked ids and rectangles, the interface by id, events of the
// visualisation control through the host window's event-sink map, and nothing left
// behind when the host window goes.
#include "vav_fixture.h"

#include <afxdisp.h>
#include <afxocc.h>

using namespace vavtest;

namespace {

// The arguments of one mouse-down event, as the sink map delivered them.
struct Mouse { short button, shift; long x, y; };

// Records the events in order of arrival, so one comparison checks both which came and their
// sequence. Button, shift state and position are kept for mouse-down only.
class CHostWnd : public CWnd {
public:
    // Element i gets the control id 42 + i; the sink map below relies on element 1 being 43.
    CWnd m_ctl[3];
    std::vector<DISPID> m_events;
    std::vector<Mouse> m_down;
    void OnClick() { m_events.push_back(VAV_EV_CLICK); }
    void OnDblClick() { m_events.push_back(VAV_EV_DBLCLICK); }
    void OnMouseDown(short b, short s, long x, long y)
    {
        m_events.push_back(VAV_EV_MOUSEDOWN);
        m_down.push_back({b, s, x, y});
    }
    void OnMouseMove(short, short, long, long) { m_events.push_back(VAV_EV_MOUSEMOVE); }
    void OnMouseUp(short, short, long, long) { m_events.push_back(VAV_EV_MOUSEUP); }
    DECLARE_EVENTSINK_MAP()
};

// Only id 43 is routed, so events of controls 42 and 44 would not reach the lists. The VTS strings
// must match the handlers' parameters: two shorts, then two longs.
BEGIN_EVENTSINK_MAP(CHostWnd, CWnd)
    ON_EVENT(CHostWnd, 43, VAV_EV_CLICK, OnClick, VTS_NONE)
    ON_EVENT(CHostWnd, 43, VAV_EV_DBLCLICK, OnDblClick, VTS_NONE)
    ON_EVENT(CHostWnd, 43, VAV_EV_MOUSEDOWN, OnMouseDown, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
    ON_EVENT(CHostWnd, 43, VAV_EV_MOUSEMOVE, OnMouseMove, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
    ON_EVENT(CHostWnd, 43, VAV_EV_MOUSEUP, OnMouseUp, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
END_EVENTSINK_MAP()

}  // namespace

TEST(VavContainer, ControlsInPlaceInTheProgramsContainerWithEvents)
{
    ASSERT_EQ(S_OK, RegisterServer());
    ASSERT_TRUE(AfxOleInit());
    AfxEnableControlContainer();
    {
        // The inner block ends the life of the host and its control wrappers before the unload
        // check below.
        CHostWnd host;
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "Visualisierung",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 400, 300, nullptr, nullptr));
        const CLSID* ids[] = {&CLSID_VavDisplay, &CLSID_VavVisualization, &CLSID_VavVisualizationEx};
        const IID* iids[] = {&IID_IVavDisplay, &IID_IVavVisualization, &IID_IVavVisualizationEx};
        // In the host's client coordinates: 205 by 154 pixels.
        const RECT rc = {10, 20, 215, 174};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(host.m_ctl[i].CreateControl(*ids[i], nullptr, WS_CHILD | WS_VISIBLE, rc, &host, UINT(42 + i)));
            HWND w = ::GetDlgItem(host.m_hWnd, 42 + i);
            ASSERT_TRUE(w);
            EXPECT_EQ(host.m_ctl[i].m_hWnd, w);
            // GetWindowRect answers in screen coordinates, so the rectangle is mapped, as two
            // points, into the host's client area before it is compared with rc.
            RECT placed;
            ::GetWindowRect(w, &placed);
            ::MapWindowPoints(nullptr, host.m_hWnd, (POINT*)&placed, 2);
            EXPECT_TRUE(EqualRect(&rc, &placed));
            IUnknown* itf = nullptr;
            ASSERT_EQ(S_OK, host.m_ctl[i].GetControlUnknown()->QueryInterface(*iids[i], (void**)&itf));
            // Only the answer matters; a reference kept here would outlive the host and hold the
            // server in memory.
            itf->Release();
        }
        // Sent rather than posted messages are handled before each call returns, so the events can
        // be checked without a message loop.
        HWND vis = host.m_ctl[1].m_hWnd;
        ::SendMessageA(vis, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(7, 9));
        ::SendMessageA(vis, WM_LBUTTONUP, 0, MAKELPARAM(7, 9));
        ::SendMessageA(vis, WM_MOUSEMOVE, 0, MAKELPARAM(8, 9));
        ::SendMessageA(vis, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(8, 9));
        // Four messages give five events: the button's release brings both mouse-up and click,
        // while the double-click message brings only the double-click and no second mouse-down.
        EXPECT_EQ((std::vector<DISPID>{VAV_EV_MOUSEDOWN, VAV_EV_MOUSEUP, VAV_EV_CLICK, VAV_EV_MOUSEMOVE,
                                       VAV_EV_DBLCLICK}),
                  host.m_events);
        ASSERT_EQ(1u, host.m_down.size());
        EXPECT_EQ(1, host.m_down[0].button);
        // The event uses the OLE shift mask, where Ctrl is 2, not the message's MK_CONTROL, which
        // is 8.
        EXPECT_EQ(2, host.m_down[0].shift);
        EXPECT_EQ(7, host.m_down[0].x);
        EXPECT_EQ(9, host.m_down[0].y);
        host.DestroyWindow();
    }
    // Messages still queued after the windows went are handled before the server is asked whether
    // it is free.
    MSG m;
    while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&m);
    using CanUnload = HRESULT(STDAPICALLTYPE*)();
    // This finds the module already loaded without adding a reference to it.
    HMODULE mod = GetModuleHandleA(ServerPath().c_str());
    ASSERT_TRUE(mod);
    // S_OK means that the server counts no live objects or locks; a leaked reference to a control
    // would show here as S_FALSE.
    EXPECT_EQ(S_OK, reinterpret_cast<CanUnload>(GetProcAddress(mod, "DllCanUnloadNow"))());
}
