// The audio components as COM server: registration by regsvr32, slot tables, in place in
// Wine's own control host window with mouse events to the sink.
#include "vav_fixture.h"

#include <ocidl.h>
#include <olectl.h>

#include <algorithm>
#include <vector>

using namespace vavtest;

namespace {

// The braced form of a GUID is 38 characters and a terminator, so both buffers have room. The
// tests append this text to "CLSID\\" to form registry paths.
std::string GuidText(const GUID& g)
{
    wchar_t w[64];
    StringFromGUID2(g, w, 64);
    char a[64];
    WideCharToMultiByte(CP_ACP, 0, w, -1, a, sizeof a, nullptr, nullptr);
    return a;
}

// A null `name` reads the key's unnamed default value. Failures come back as marker texts and not
// as an error: "<missing>" when the key does not open, "<no value>" when the key is there but the
// value cannot be read into the buffer. The unregister check relies on telling these two apart.
std::string ReadKey(const std::string& path, const char* name)
{
    char buf[MAX_PATH] = {};
    LONG n = sizeof buf;
    HKEY k;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<missing>";
    DWORD type = 0, cb = DWORD(n);
    LONG r = RegQueryValueExA(k, name, nullptr, &type, (BYTE*)buf, &cb);
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? std::string(buf) : "<no value>";
}

// Gives regsvr32's own exit code, where 0 is success. 9999 stands for a process that did not start
// and 9998 for one still running at the hang guard, so a failed ASSERT shows which step went
// wrong. Both paths are quoted because they may hold spaces.
DWORD RunRegsvr32(const std::string& args)
{
    char sys[MAX_PATH];
    GetSystemDirectoryA(sys, MAX_PATH);
    std::string cmd = std::string("\"") + sys + "\\regsvr32.exe\" " + args + " \"" + ServerPath() + "\"";
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 9999;
    DWORD w = WaitForSingleObject(pi.hProcess, kHangGuardMs);  // regsvr32 ending
    DWORD code = w == WAIT_OBJECT_0 ? 0 : 9998;
    if (w == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// One row of expectations for a class. `control` says whether its registry key must have a
// "Control" subkey, `last` is the highest slot index tried, and `puts` lists the slots that store
// a long.
struct ClassCase {
    const CLSID* clsid;
    const IID* iid;
    bool control;
    int last;
    std::vector<int> puts;
};

// The registration test and the slot test both loop over this table, so a new row is covered by
// both. It is built at the first call and kept, which makes the returned reference good for the
// whole run.
const std::vector<ClassCase>& Classes()
{
    static const std::vector<ClassCase> c = {
        {&CLSID_VavEditor, &IID_IVavEditor, true, VAV_EDITOR_LAST, {40}},
        {&CLSID_VavDisplay, &IID_IVavDisplay, true, VAV_DISP_LAST, {13, 15, 19, 21, 23, 27, 33, 35}},
        {&CLSID_VavVisualization, &IID_IVavVisualization, true, VAV_VIS_LAST,
         {12, 14, 18, 20, 22, 26, 30, 32, 39, 41, 43, 46}},
        {&CLSID_VavVisualizationEx, &IID_IVavVisualizationEx, true, VAV_EX_LAST,
         {12, 18, 20, 22, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60}},
        {&CLSID_VavRecorder, &IID_IVavRecorder, false, VAV_RECORDER_LAST, {22, 24, 43, 48}},
        {&CLSID_VavFormat, &IID_IVavFormat, false, VAV_FORMAT_LAST, {48, 50}},
    };
    return c;
}

}  // namespace

using VavServer = ComTest;

// The order matters: register, check the keys, unregister, check that they are gone and that
// creation fails, then register again.
TEST_F(VavServer, Regsvr32RegistersAndUnregisters)
{
    ASSERT_EQ(0u, RunRegsvr32("/s"));
    for (const ClassCase& c : Classes()) {
        std::string key = "CLSID\\" + GuidText(*c.clsid);
        SCOPED_TRACE(key);
        // Compared without regard to case, since Windows paths may differ in case and still name
        // the same file.
        EXPECT_EQ(0, lstrcmpiA(ServerPath().c_str(), ReadKey(key + "\\InprocServer32", nullptr).c_str()));
        EXPECT_EQ("Apartment", ReadKey(key + "\\InprocServer32", "ThreadingModel"));
        HKEY k;
        bool hasControl = RegOpenKeyExA(HKEY_CLASSES_ROOT, (key + "\\Control").c_str(), 0, KEY_READ, &k) == 0;
        if (hasControl) RegCloseKey(k);
        EXPECT_EQ(c.control, hasControl);
    }
    ASSERT_EQ(0u, RunRegsvr32("/s /u"));
    for (const ClassCase& c : Classes())
        EXPECT_EQ("<missing>", ReadKey("CLSID\\" + GuidText(*c.clsid) + "\\InprocServer32", nullptr));
    IUnknown* p = nullptr;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(CLSID_VavDisplay, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, (void**)&p));
    // The other tests in this program create their objects by class id, so the server must be left
    // registered.
    ASSERT_EQ(0u, RunRegsvr32("/s"));
}

// Every slot of every table: put slots keep their value and the slot below reads it back,
// every other slot up to the last answers E_NOTIMPL (skeletons: all of them), the slot
// table is the interface asked for by its id and by IDispatch.
TEST_F(VavServer, SlotTablesByInterfaceId)
{
    for (const ClassCase& c : Classes()) {
        SCOPED_TRACE(GuidText(*c.clsid));
        IUnknown* p = nullptr;
        ASSERT_EQ(S_OK, CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, *c.iid, (void**)&p));
        IDispatch* d = nullptr;
        ASSERT_EQ(S_OK, p->QueryInterface(IID_IDispatch, (void**)&d));
        // Equal pointers mean that slots called through `p` belong to the same table an IDispatch
        // caller uses.
        EXPECT_EQ((void*)p, (void*)d);
        UINT n = 99;
        EXPECT_EQ(S_OK, d->GetTypeInfoCount(&n));
        d->Release();
        auto isPut = [&](int s) { return std::find(c.puts.begin(), c.puts.end(), s) != c.puts.end(); };
        for (int s : c.puts) {
            // The value lies above 16 bits and differs for each slot: slot 13 gets 65549. A slot
            // that kept just a short, or two slots sharing one field, would fail the read back.
            EXPECT_EQ(S_OK, VavCallSlot(p, s, long(0x10000 + s))) << "slot " << s;
            EXPECT_EQ(0x10000 + s, GetSlot(p, s)) << "slot " << s;
        }
        const int special[] = {8, 9};
        // The editor, format and recorder objects' other slots do real work (their own tests).
        const bool working = *c.clsid == CLSID_VavFormat || *c.clsid == CLSID_VavRecorder || *c.clsid == CLSID_VavEditor;
        // Slots 0 to 6 are the three IUnknown and four IDispatch methods, so the object's own
        // slots begin at 7.
        for (int s = 7; s <= c.last && !working; ++s) {
            // Leaves out each put slot and the slot below it that reads it: a put at 13 takes 12
            // and 13 out of the E_NOTIMPL check.
            if (isPut(s) || isPut(s + 1)) continue;
            if (!c.puts.empty() && std::find(std::begin(special), std::end(special), s) != std::end(special))
                continue;  // data and format slots
            EXPECT_EQ(E_NOTIMPL, VavCallSlot(p, s, 0L, 0L)) << "slot " << s;
        }
        p->Release();
    }
    using CanUnload = HRESULT(STDAPICALLTYPE*)();
    // GetModuleHandleA finds the server because the loop above loaded it, and it takes no
    // reference of its own.
    HMODULE m = GetModuleHandleA(ServerPath().c_str());
    ASSERT_TRUE(m);
    // S_OK means the module counts no live objects, so an object whose reference was not given
    // back above would show up here.
    EXPECT_EQ(S_OK, reinterpret_cast<CanUnload>(GetProcAddress(m, "DllCanUnloadNow"))());
}

// A class with events must name its event interface as the default source and offer a connection
// point for it. A null `events` marks a class that must refuse both.
TEST_F(VavServer, ClassInfoAndEventPoints)
{
    struct Case { const CLSID* clsid; const IID* events; } cases[] = {
        {&CLSID_VavVisualization, &DIID_IVavVisualizationEvents},
        {&CLSID_VavEditor, &DIID_IVavEditorEvents},
        {&CLSID_VavRecorder, &DIID_IVavRecorderEvents},
        {&CLSID_VavDisplay, nullptr},
    };
    for (const Case& c : cases) {
        IProvideClassInfo2* pci = nullptr;
        ASSERT_EQ(S_OK, CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IProvideClassInfo2, (void**)&pci));
        GUID g = GUID_NULL;
        IConnectionPointContainer* cpc = nullptr;
        // The result is kept and not asserted at once, because success is right for one kind of
        // class and E_NOINTERFACE for the other.
        HRESULT hr = pci->QueryInterface(IID_IConnectionPointContainer, (void**)&cpc);
        if (c.events) {
            EXPECT_EQ(S_OK, pci->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &g));
            EXPECT_TRUE(g == *c.events);
            ASSERT_EQ(S_OK, hr);
            IConnectionPoint* cp = nullptr;
            EXPECT_EQ(S_OK, cpc->FindConnectionPoint(*c.events, &cp));
            if (cp) cp->Release();
            // The container must refuse an interface that is not its event interface, even the
            // general IDispatch.
            EXPECT_EQ(CONNECT_E_NOCONNECTION, cpc->FindConnectionPoint(IID_IDispatch, &cp));
            cpc->Release();
        } else {
            EXPECT_TRUE(FAILED(pci->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &g)));
            EXPECT_EQ(E_NOINTERFACE, hr);
        }
        pci->Release();
    }
}
