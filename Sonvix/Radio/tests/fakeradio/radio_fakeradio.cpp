// Test-only module under the radio filter's class id and module file name, placed in a
// private program folder: a filter of another make that refuses the allowed formats
// (answers 1). Never shipped.
#include <streams.h>

#include <KwHttpRadio2.h>

#include <new>

namespace {

// A filter without pins that answers the radio interface and does no work. Most setters report
// success, so a caller gets as far as SetAllowedFormats before it meets the refusal.
class CFakeRadio : public CBaseFilter, public IKWHttpRadio2 {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr)
    {
        // With the non-throwing new a lack of memory comes back as null and is reported through
        // phr, so no exception crosses the COM boundary.
        CFakeRadio* filter = new (std::nothrow) CFakeRadio(outer);
        if (filter == nullptr && phr != nullptr)
            *phr = E_OUTOFMEMORY;
        return filter;
    }
    // m_lock is constructed after the base class, which is fine as long as the base constructor
    // only keeps its address.
    explicit CFakeRadio(LPUNKNOWN outer) : CBaseFilter(NAME("Fake radio"), outer, &m_lock, CLSID_KWHttpRadio) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // The radio interface has to be answered here; the base class knows only the filter's own
        // interfaces. GetInterface also adds the reference the caller must release.
        if (riid == IID_IKWHttpRadio2)
            return GetInterface(static_cast<IKWHttpRadio2*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }

    // A zeroed state is a valid answer for a station that never ran; a null pointer gives
    // E_POINTER.
    STDMETHODIMP GetState(HttpRadioState* state) override { return state ? (ZeroMemory(state, sizeof *state), S_OK) : E_POINTER; }
    STDMETHODIMP SetCallback(HttpRadioInfoBlock*, HWND, void*, HttpRadioNotifyCallback) override { return S_OK; }
    STDMETHODIMP SetEvents(HANDLE, HANDLE) override { return S_OK; }
    STDMETHODIMP GetSessionGuid(GUID* guid) override { return guid ? (*guid = GUID_NULL, S_OK) : E_POINTER; }
    STDMETHODIMP SetDefFileName(const char*) override { return S_OK; }
    STDMETHODIMP SetTimeStampFormat(const char*) override { return S_OK; }
    STDMETHODIMP SetTrackSplitting(LONG, LONG) override { return S_OK; }
    STDMETHODIMP SetRecording(BOOL, BOOL) override { return S_OK; }
    STDMETHODIMP AddFilterListEntry(LONG, const char*, LONG) override { return S_OK; }
    STDMETHODIMP ClearFilterList(LONG) override { return S_OK; }
    STDMETHODIMP SetPathForSaving(const char*, const char*) override { return S_OK; }
    STDMETHODIMP SetSecondFolder(const char*, BOOL) override { return S_OK; }
    STDMETHODIMP SetStreamTitlePattern(const char*) override { return S_OK; }
    STDMETHODIMP SetPreceedingSucceedingTime(LONG, LONG) override { return S_OK; }
    STDMETHODIMP SetUrl(const char*) override { return S_OK; }
    // Start fails, so a caller that ignores the refused formats still gets no running station.
    STDMETHODIMP Start() override { return E_FAIL; }
    STDMETHODIMP Stop() override { return S_OK; }
    STDMETHODIMP SetSaveTempCopies(BOOL) override { return S_OK; }
    STDMETHODIMP SetTimeout(DWORD) override { return S_OK; }
    STDMETHODIMP AddIgnoreListEntry(const char*, LONG) override { return S_OK; }
    STDMETHODIMP SetForcedSaverType(LONG) override { return S_OK; }
    STDMETHODIMP SetExpectedBitrate(LONG) override { return S_OK; }
    // The value 1 is S_FALSE, which SUCCEEDED accepts. The refusal shows only to a caller that
    // compares with S_OK.
    STDMETHODIMP SetAllowedFormats(DWORD) override { return 1; }

private:
    CCritSec m_lock;
};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"Fake radio", &CLSID_KWHttpRadio, CFakeRadio::CreateInstance, NULL, NULL},
};
// Must equal the number of entries in g_Templates, because the base classes walk the table by this
// count.
int g_cTemplates = 1;

// Registration is refused, so this module cannot replace the real filter's entry in the registry.
STDAPI DllRegisterServer() { return E_NOTIMPL; }
STDAPI DllUnregisterServer() { return E_NOTIMPL; }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    // The base classes keep the module handle and set themselves up in DllEntryPoint, so the call
    // has to be passed on.
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
