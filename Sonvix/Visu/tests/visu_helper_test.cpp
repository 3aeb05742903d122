// The audio components through VAVHelper in a dialog: each control in place of its
// placeholder (the placeholder's rectangle, the placeholder gone, the interface), the trio of
// the visualisation window in place of one placeholder with its event sink; failures traced
// under "VAVHelper", a negative slot result raised as _com_error, nothing left loaded.
#include <gtest/gtest.h>

#include <afxdisp.h>

#include <fstream>
#include <sstream>
#include <string>

#include "KWFTrace.h"
#include "VAVAudioVisu.h"
#include "VAVHelper.h"
#include "uidriver.h"
#include "visu_test_res.h"

namespace {

// Full path of kwvav.dll in the directory of the test program. The + 1 keeps the backslash; with
// no backslash in the path npos + 1 wraps to 0 and the bare file name remains.
std::string ServerPath()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p = path;
    return p.substr(0, p.find_last_of('\\') + 1) + "kwvav.dll";
}

// Calls an entry of the server that takes no arguments, and loads the DLL just for that call, so
// no module reference stays behind. A failed load comes back as its Windows error in HRESULT form,
// a missing entry as E_FAIL.
HRESULT CallServer(const char* entry)
{
    HMODULE m = LoadLibraryA(ServerPath().c_str());
    if (!m)
        return HRESULT_FROM_WIN32(GetLastError());
    auto fn = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(m, entry));
    const HRESULT hr = fn ? fn() : E_FAIL;
    FreeLibrary(m);
    return hr;
}

// Read as binary, so the text is exactly what was written. A file that can't be opened gives an
// empty string, which then fails the checks on the trace.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The child's rectangle in the parent's client coordinates. A null source window stands for the
// screen, and the count of 2 maps both corners of the rectangle in one call.
CRect ChildRect(HWND parent, HWND child)
{
    CRect rc;
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// The trio of the sound recorder page: one placeholder for all three.
class CTrio : public VAVAudioVisu {
public:
    CTrio() : VAVAudioVisu("LastCaptureVisualization") {}
    using VAVAudioVisu::m_wndVisualization;
};

// A sink that counts the events it gets.
class CountingSink : public IDispatch {
public:
    int calls = 0;
    // It also answers to the id of the recorder's event interface, because a connection point may
    // ask the sink for exactly that one. IDispatch serves for it, as such events arrive through
    // Invoke. Other ids get a null pointer and E_NOINTERFACE.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_IVavRecorderEvents) {
            *ppv = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts: the sink lives on the test's stack and must never delete itself. In return it
    // has to outlive its subscription.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override { *n = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        ++calls;
        return S_OK;
    }
};

// Registers the server once for the suite, then checks after each test that no object of it is
// left alive. A test that forgets a Release therefore fails in TearDown, even if its own checks
// passed.
class VisuHelper : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Comes first because the tests create the controls by class id, which COM looks up in the
        // registry. OLE and MFC's control container must be ready as well before a CWnd can host a
        // control.
        ASSERT_EQ(S_OK, CallServer("DllRegisterServer"));
        ASSERT_TRUE(AfxOleInit());
        AfxEnableControlContainer();
    }
    void TearDown() override
    {
        // Messages still in the queue are handled before the server is asked about living objects.
        uid::Pump();
        // GetModuleHandleA takes no reference, so the check itself does not keep the DLL loaded.
        // Null means the server is already gone, which passes.
        HMODULE mod = GetModuleHandleA(ServerPath().c_str());
        if (mod) {
            auto canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(mod, "DllCanUnloadNow"));
            EXPECT_EQ(S_OK, canUnload()) << "an object of the components is still alive";
        }
    }
};

}  // namespace

// Checks the replacement twice: for single controls, each with its own placeholder, and for the
// trio, whose three controls share one rectangle.
TEST_F(VisuHelper, ControlsInPlaceOfPlaceholders)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_VISU_TEST, nullptr));
    dlg.ShowWindow(SW_SHOW);
    struct Case {
        UINT placeholder, id;
        const CLSID* clsid;
        const IID* iid;
    } cases[] = {
        {IDC_VISU_PH_EDITOR, 40, &CLSID_VavEditor, &IID_IVavEditor},
        {IDC_VISU_PH_DISPLAY, 42, &CLSID_VavDisplay, &IID_IVavDisplay},
        {IDC_VISU_PH_VISUALIZATION, 43, &CLSID_VavVisualization, &IID_IVavVisualization},
        {IDC_VISU_PH_EX, 44, &CLSID_VavVisualizationEx, &IID_IVavVisualizationEx},
    };
    CWnd hosts[4];
    IUnknown* itfs[4] = {};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        HWND placeholder = ::GetDlgItem(dlg.m_hWnd, (int)c.placeholder);
        ASSERT_TRUE(placeholder);
        // Measured before the call, since the placeholder no longer exists afterwards.
        const CRect expected = ChildRect(dlg.m_hWnd, placeholder);
        // On success the interface pointer carries a reference that belongs to the test; the loop
        // near the end releases all four.
        ASSERT_EQ(S_OK, VAVHelper::CreateControlInPlace(&dlg, c.placeholder, c.id, *c.clsid, *c.iid, hosts[i],
                                                        reinterpret_cast<void**>(&itfs[i])));
        ASSERT_TRUE(itfs[i]);
        // The old handle must be dead and its id must be free as well, so that neither a hidden
        // placeholder nor a second window with that id goes unnoticed.
        EXPECT_FALSE(::IsWindow(placeholder));
        EXPECT_EQ(nullptr, ::GetDlgItem(dlg.m_hWnd, (int)c.placeholder));
        HWND ctl = ::GetDlgItem(dlg.m_hWnd, (int)c.id);
        ASSERT_TRUE(ctl);
        EXPECT_EQ(hosts[i].m_hWnd, ctl);
        EXPECT_TRUE(expected == ChildRect(dlg.m_hWnd, ctl));
        EXPECT_TRUE(::GetWindowLongA(ctl, GWL_STYLE) & WS_VISIBLE);
    }
    // The recorder page's trio: its three items moved onto the one placeholder's rectangle,
    // then each replaced by its control.
    CTrio trio;
    // The rectangle and the three item handles are taken now because CreateControls destroys those
    // windows.
    const CRect trioRect = ChildRect(dlg.m_hWnd, ::GetDlgItem(dlg.m_hWnd, IDC_VISU_PH_TRIO));
    const HWND items[3] = {::GetDlgItem(dlg.m_hWnd, IDC_VISU_TRIO_DISPLAY),
                           ::GetDlgItem(dlg.m_hWnd, IDC_VISU_TRIO_VISUALIZATION),
                           ::GetDlgItem(dlg.m_hWnd, IDC_VISU_TRIO_EX)};
    ASSERT_EQ(S_OK, trio.CreateControls(&dlg, IDC_VISU_PH_TRIO, IDC_VISU_TRIO_DISPLAY, IDC_VISU_TRIO_VISUALIZATION,
                                        IDC_VISU_TRIO_EX));
    EXPECT_EQ(nullptr, ::GetDlgItem(dlg.m_hWnd, IDC_VISU_PH_TRIO));
    for (int i = 0; i < 3; ++i) {
        // Relies on the three ids being consecutive in the order display, visualization, ex, the
        // same order GetControlWnd counts in.
        HWND ctl = ::GetDlgItem(dlg.m_hWnd, IDC_VISU_TRIO_DISPLAY + i);
        ASSERT_TRUE(ctl) << i;
        // The control takes over the id of the item it replaces, so finding the id proves nothing;
        // only the death of the old handle shows that a replacement took place.
        EXPECT_FALSE(::IsWindow(items[i])) << i;
        EXPECT_EQ(trio.GetControlWnd(i)->m_hWnd, ctl) << i;
        const CRect got = ChildRect(dlg.m_hWnd, ctl);
        EXPECT_TRUE(trioRect == got) << i << ": " << got.left << "," << got.top << " " << got.Width() << "x"
                                     << got.Height();
    }
    // No preset has been chosen yet, so 4 is the value both controls hold straight after creation.
    EXPECT_EQ(4, VAVHelper::Get(trio.GetControl(1), VAV_VIS_MODE - 1));
    EXPECT_EQ(4, VAVHelper::Get(trio.GetControl(2), VAV_EX_STYLE - 1));
    // Clicks on the visualisation control reach the trio's sink.
    HWND vis = trio.m_wndVisualization.m_hWnd;
    ::SendMessageA(vis, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageA(vis, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    ::SendMessageA(vis, WM_MOUSEMOVE, 0, MAKELPARAM(6, 5));
    ::SendMessageA(vis, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(6, 5));
    // Four messages give five events, because releasing the button counts as both up and click.
    // SendMessage returns only after the control has handled the message, so no pumping is needed
    // before the count.
    EXPECT_EQ(5, trio.GetEventCount()) << "down, up, click, move, double click";
    // Gives the controls time to paint before the picture is taken. The picture is only saved for
    // viewing, not compared.
    uid::PumpFor(300);
    uid::CaptureWindow(dlg.m_hWnd, false).SavePng(uid::ArtifactPath("visu_helper_dialog.png"));

    // References go back before the dialog is destroyed; one left over would make TearDown report
    // a living object.
    for (IUnknown* p : itfs)
        p->Release();
    trio.ReleaseControls();
    dlg.DestroyWindow();
}

// Provokes each kind of failure with the trace running, checks the code the caller sees, and reads
// the trace file at the end.
TEST_F(VisuHelper, FailuresAreTracedAndRaised)
{
    char dir[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, dir);
    const std::string trace = std::string(dir) + "visu_helper_trace.txt";
    // A trace left by an earlier run would otherwise be able to add to the count below.
    DeleteFileA(trace.c_str());
    g_Trace.Init(KWF_TRACEMODE_ON | KWF_TRACEMODE_FILE, 3, 0xFFFFFFFF, trace.c_str(), 4096);

    CDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_VISU_TEST, nullptr));
    // A class nobody registered: E_FAIL, no control; an interface the control lacks: its code.
    const CLSID unknown = {0x1B0B5A11, 0x7E57, 0x4D00, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
    CWnd host1, host2;
    // A deliberately invalid start value, never dereferenced: the null check after the call then
    // proves that the helper clears the pointer on failure.
    IUnknown* itf = reinterpret_cast<IUnknown*>(1);
    // For a control an unknown class comes back as plain E_FAIL, while CreateObject further down
    // hands on COM's own REGDB_E_CLASSNOTREG.
    EXPECT_EQ(E_FAIL, VAVHelper::CreateControlInPlace(&dlg, IDC_VISU_PH_DISPLAY, 42, unknown, IID_IVavDisplay, host1,
                                                      reinterpret_cast<void**>(&itf)));
    EXPECT_EQ(nullptr, itf);
    EXPECT_EQ(nullptr, ::GetDlgItem(dlg.m_hWnd, 42));
    // This class is registered, so creation works and it is the request for the recorder's
    // interface that fails.
    EXPECT_EQ(E_NOINTERFACE, VAVHelper::CreateControlInPlace(&dlg, IDC_VISU_PH_EX, 44, CLSID_VavVisualizationEx,
                                                             IID_IVavRecorder, host2, reinterpret_cast<void**>(&itf)));
    EXPECT_EQ(nullptr, itf);
    // The trio gives up at the first control that fails (an unregistered display control).
    ASSERT_EQ(S_OK, CallServer("DllUnregisterServer"));
    {
        // With the server unregistered the display, the first of the three, already fails; the
        // null interfaces and the absent id 51 show that nothing after it was tried.
        CTrio trio;
        EXPECT_EQ(E_FAIL, trio.CreateControls(&dlg, IDC_VISU_PH_TRIO, 50, 51, 52));
        EXPECT_EQ(nullptr, trio.GetControl(0));
        EXPECT_EQ(nullptr, trio.GetControl(1));
        EXPECT_EQ(nullptr, ::GetDlgItem(dlg.m_hWnd, 51)) << "later controls are not created";
    }
    // Needed again at once: the recorder objects below come from the same server.
    ASSERT_EQ(S_OK, CallServer("DllRegisterServer"));

    // Slots an object leaves unused answer E_NOTIMPL, raised as _com_error.
    struct Object {
        const CLSID* clsid;
        const IID* iid;
        int slot;
    } objects[] = {{&CLSID_VavRecorder, &IID_IVavRecorder, 7},
                   {&CLSID_VavRecorder, &IID_IVavRecorder, 8}};
    for (const Object& o : objects) {
        IUnknown* obj = nullptr;
        ASSERT_EQ(S_OK, VAVHelper::CreateObject(*o.clsid, *o.iid, CLSCTX_INPROC_SERVER, reinterpret_cast<void**>(&obj)));
        // Starts as S_OK, so a call that does not throw fails the comparison below instead of
        // passing unnoticed.
        HRESULT raised = S_OK;
        try {
            long v = 0;
            VAVHelper::Call(obj, o.slot, &v);
        } catch (const _com_error& e) {
            raised = e.Error();
        }
        EXPECT_EQ(E_NOTIMPL, raised) << "slot " << o.slot;
        obj->Release();
    }
    IUnknown* none = nullptr;
    EXPECT_EQ(REGDB_E_CLASSNOTREG,
              VAVHelper::CreateObject(unknown, IID_IUnknown, CLSCTX_INPROC_SERVER, reinterpret_cast<void**>(&none)));
    // Recorder events: subscribed and ended before the release.
    IUnknown* rec = nullptr;
    ASSERT_EQ(S_OK, VAVHelper::CreateObject(CLSID_VavRecorder, IID_IVavRecorder, CLSCTX_INPROC_SERVER,
                                            reinterpret_cast<void**>(&rec)));
    CountingSink sink;
    DWORD cookie = 0;
    // Advise fills the cookie that identifies the subscription, and Unadvise needs it and sets it
    // back to 0. Ending it again with cookie 0 is harmless and answers S_FALSE, not an error.
    EXPECT_EQ(S_OK, VAVHelper::Advise(rec, DIID_IVavRecorderEvents, &sink, &cookie));
    EXPECT_NE(0u, cookie);
    EXPECT_EQ(S_OK, VAVHelper::Unadvise(rec, DIID_IVavRecorderEvents, &cookie));
    EXPECT_EQ(0u, cookie);
    EXPECT_EQ(S_FALSE, VAVHelper::Unadvise(rec, DIID_IVavRecorderEvents, &cookie));
    rec->Release();
    dlg.DestroyWindow();

    // Closed before reading, so that the file holds the whole trace. The Init with zeros
    // afterwards drops this test's trace settings, since g_Trace is shared by the whole program.
    g_Trace.Close();
    const std::string text = ReadAll(trace);
    g_Trace.Init(0, 0, 0, nullptr, 0);
    // unknown class, missing interface, unregistered display, two slots, unregistered class
    EXPECT_GE(Count(text, "VAVHelper("), 6u) << text;
    EXPECT_NE(std::string::npos, text.find("0x80004001")) << "E_NOTIMPL traced\n" << text;
}
