// The controls in place in Wine's own control host window: a child window at the host's
// client area, pictures on screen, mouse input reaching the event sink.
#include "vav_fixture.h"

#include <ocidl.h>
#include <olectl.h>

#include <vector>

using namespace vavtest;

namespace {

// Records the events it gets.
class Sink : public IDispatch {
public:
    // Position n here and position n in args belong to the same call; Invoke appends to both.
    std::vector<DISPID> events;
    // Shallow VARIANT copies: numbers held by value stay readable after the call, but a string or
    // object pointer would still belong to the caller.
    std::vector<std::vector<VARIANT>> args;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        // The event interface's own id must be accepted as well, since a connection point may ask
        // the sink for exactly that id when it is advised.
        if (riid != IID_IUnknown && riid != IID_IDispatch && riid != DIID_IVavVisualizationEvents)
            return E_NOINTERFACE;
        *ppv = this;
        return S_OK;
    }
    // Fixed counts: the sink is a local of the test, so no Release may delete it. It has to
    // outlive the connection, which Unadvise ends before the test returns.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT* p) override { *p = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) override
    {
        events.push_back(id);
        // The argument array belongs to the caller and lasts only for the call, so it is copied,
        // in the reversed order that IDispatch uses.
        args.emplace_back(dp->rgvarg, dp->rgvarg + dp->cArgs);
        return S_OK;
    }
};

using AxWinInit = BOOL(WINAPI*)();
using AxGetControl = HRESULT(WINAPI*)(HWND, IUnknown**);

}  // namespace

using VavHost = ComTest;

TEST_F(VavHost, ControlsRunInWinesHostWindowAndSendMouseEvents)
{
    char sys[MAX_PATH];
    GetSystemDirectoryA(sys, MAX_PATH);
    HMODULE atl = LoadLibraryA((std::string(sys) + "\\atl100.dll").c_str());
    ASSERT_TRUE(atl);
    auto init = reinterpret_cast<AxWinInit>(GetProcAddress(atl, "AtlAxWinInit"));
    auto getControl = reinterpret_cast<AxGetControl>(GetProcAddress(atl, "AtlAxGetControl"));
    ASSERT_TRUE(init && getControl);
    // Registers the AtlAxWin100 window class, so it has to run before the first host window is
    // created.
    ASSERT_TRUE(init());

    HWND top = CreateWindowExA(0, "STATIC", "Visualisierung", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                               50, 50, 480, 240, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(top);
    const CLSID* ids[] = {&CLSID_VavDisplay, &CLSID_VavVisualization, &CLSID_VavVisualizationEx, &CLSID_VavEditor};
    std::vector<HWND> hosts;
    Sink sink;
    DWORD cookie = 0;
    IConnectionPoint* cp = nullptr;
    HWND visWnd = nullptr;
    for (int i = 0; i < 4; ++i) {
        wchar_t clsid[64];
        StringFromGUID2(*ids[i], clsid, 64);
        // The host class takes the window text as the control to create, here the CLSID in braces.
        // The cells form a 2 x 2 grid: i = 3 lands at x = 5 + 230 = 235, y = 5 + 105 = 110.
        HWND host = CreateWindowExW(0, L"AtlAxWin100", clsid, WS_CHILD | WS_VISIBLE, 5 + (i % 2) * 230,
                                    5 + (i / 2) * 105, 225, 100, top, HMENU(INT_PTR(100 + i)), nullptr, nullptr);
        ASSERT_TRUE(host) << "host " << i;
        hosts.push_back(host);
        IUnknown* unk = nullptr;
        ASSERT_EQ(S_OK, getControl(host, &unk)) << "control " << i;
        IOleInPlaceObject* ipo = nullptr;
        ASSERT_EQ(S_OK, unk->QueryInterface(IID_IOleInPlaceObject, (void**)&ipo));
        HWND w = nullptr;
        EXPECT_EQ(S_OK, ipo->GetWindow(&w));
        ipo->Release();
        ASSERT_TRUE(IsWindow(w)) << "control " << i;
        // The control's window must be a direct child of the host and fill it. The host has no
        // border, so its client area is the full 225 x 100 it was created with.
        EXPECT_EQ(host, GetParent(w));
        RECT rc;
        GetClientRect(w, &rc);
        EXPECT_EQ(225, rc.right);
        EXPECT_EQ(100, rc.bottom);
        // Only this control gets the sink. Its window and connection point are kept past the loop
        // for the mouse part.
        if (*ids[i] == CLSID_VavVisualization) {
            visWnd = w;
            IConnectionPointContainer* cpc = nullptr;
            ASSERT_EQ(S_OK, unk->QueryInterface(IID_IConnectionPointContainer, (void**)&cpc));
            ASSERT_EQ(S_OK, cpc->FindConnectionPoint(DIID_IVavVisualizationEvents, &cp));
            cpc->Release();
            ASSERT_EQ(S_OK, cp->Advise(&sink, &cookie));
        }
        if (*ids[i] != CLSID_VavEditor) {
            const auto sine = Sine(1000, 44100, 4096, 2);
            SAFEARRAY* psa = ToArray(sine);
            int slot = *ids[i] == CLSID_VavVisualization ? VAV_VIS_SETDATA : 8;
            EXPECT_EQ(S_OK, VavCallSlot(unk, slot, psa));
            // The array stays the test's own across the call, so it is freed here.
            SafeArrayDestroy(psa);
            if (*ids[i] == CLSID_VavVisualization) VavCallSlot(unk, VAV_VIS_PRESET, 2L);
            if (*ids[i] == CLSID_VavDisplay) VavCallSlot(unk, VAV_DISP_PRESET, 0L);
        }
        unk->Release();
    }
    // UpdateWindow paints only the top window; the controls get their WM_PAINT from the loop
    // below, which runs until the queue is empty. Without it the screen copy could miss their
    // pictures.
    UpdateWindow(top);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);

    // Screen picture of the host window for a look (in the working folder).
    {
        RECT rc;
        GetWindowRect(top, &rc);
        HDC screen = GetDC(nullptr), mem = CreateCompatibleDC(screen);
        HBITMAP bmp = CreateCompatibleBitmap(screen, rc.right - rc.left, rc.bottom - rc.top);
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(mem, 0, 0, rc.right - rc.left, rc.bottom - rc.top, screen, rc.left, rc.top, SRCCOPY);
        // GetDIBits needs a bitmap that is not selected into a device context, so it is taken out
        // first.
        SelectObject(mem, old);
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = rc.right - rc.left;
        bi.bmiHeader.biHeight = rc.bottom - rc.top;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        // Rows of a DIB are padded to four bytes: 481 pixels take 1443 bytes, rounded up to 1444.
        std::vector<BYTE> px(size_t(((bi.bmiHeader.biWidth * 3 + 3) & ~3) * bi.bmiHeader.biHeight));
        GetDIBits(mem, bmp, 0, UINT(bi.bmiHeader.biHeight), px.data(), &bi, DIB_RGB_COLORS);
        BITMAPFILEHEADER fh = {0x4D42, DWORD(sizeof fh + sizeof bi.bmiHeader + px.size()), 0, 0,
                               DWORD(sizeof fh + sizeof bi.bmiHeader)};
        // The picture is only an aid: if the file can't be opened, the test goes on.
        if (FILE* f = fopen("vav_host.bmp", "wb")) {
            fwrite(&fh, sizeof fh, 1, f);
            fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
            fwrite(px.data(), px.size(), 1, f);
            fclose(f);
        }
        DeleteObject(bmp);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
    }

    // Clicks on the visualisation control: down, up + click, move, double click.
    ASSERT_TRUE(visWnd);
    // SendMessage returns only after the window procedure has handled the message, so no message
    // loop is needed between these steps.
    SendMessageA(visWnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(10, 20));
    SendMessageA(visWnd, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(10, 20));
    SendMessageA(visWnd, WM_MOUSEMOVE, 0, MAKELPARAM(11, 21));
    SendMessageA(visWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(11, 21));
    // Four messages give five events, because the button release reports both the mouse-up and the
    // click.
    EXPECT_EQ((std::vector<DISPID>{VAV_EV_MOUSEDOWN, VAV_EV_MOUSEUP, VAV_EV_CLICK, VAV_EV_MOUSEMOVE, VAV_EV_DBLCLICK}),
              sink.events);
    // Stops the test here if the count differs, so the fixed indexes below stay in range.
    ASSERT_EQ(4u, sink.args.at(0).size());
    EXPECT_EQ(1, sink.args[0][3].iVal);  // button (arguments come in reverse order)
    // The expected value is 1, not the MK_SHIFT bit sent in the message, which is 4.
    EXPECT_EQ(1, sink.args[0][2].iVal);  // shift
    EXPECT_EQ(10, sink.args[0][1].lVal);
    EXPECT_EQ(20, sink.args[0][0].lVal);

    EXPECT_EQ(S_OK, cp->Unadvise(cookie));
    cp->Release();
    // After Unadvise another press must leave the count as it is, which shows that the control has
    // let go of the sink.
    const size_t before = sink.events.size();
    SendMessageA(visWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    EXPECT_EQ(before, sink.events.size());
    // Takes the four hosts down with it. The remaining messages are drained while OLE is still
    // initialised, as TearDown runs later.
    DestroyWindow(top);
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}
