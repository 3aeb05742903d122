// Reads the writer filter's registration back through IFilterMapper2 and COM:
//   KwAviWriterRegCheck present|absent
// present: the mapper lists the filter among renderers taking any type, under the name
// "KW Avi Writer MS", with merit 0x200000 and one rendered input pin of any type, and COM
// creates it; absent: neither. Prints "ok ..." or "FAIL ..." lines; the exit code counts
// the failures.
#include <initguid.h>

#include <streams.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "KwAviWriterMSInterfaces.h"

// Checks the registration from two sides: the entry the filter mapper enumerates, with its binary
// filter data, and the creation of the class through COM. Each expectation goes through one
// function that prints a line and counts failures, so a failed check does not end the run and the
// total becomes the exit code. The entry's details are examined whenever an entry is found.
CFactoryTemplate g_Templates[1] = {};
int g_cTemplates = 0;

namespace {

int g_failures = 0;

void Check(bool ok, const char* what)
{
    printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok)
        ++g_failures;
}

// The property bag of the mapper's entry for our class id, or null.
IPropertyBag* FindOurs(IFilterMapper2* mapper)
{
    // One major type and subtype pair, matching the count of 1 passed below. The merit argument is
    // a minimum, so it has to be MERIT_DO_NOT_USE itself: anything higher would leave out a filter
    // of merit 0x200000.
    GUID any[2] = {GUID_NULL, GUID_NULL};
    IEnumMoniker* e = NULL;
    if (FAILED(mapper->EnumMatchingFilters(&e, 0, FALSE, MERIT_DO_NOT_USE, TRUE, 1, any, NULL, NULL, TRUE, FALSE, 0,
                                           NULL, NULL, NULL)) || !e)
        return NULL;
    IPropertyBag* found = NULL;
    IMoniker* m = NULL;
    while (!found && e->Next(1, &m, NULL) == S_OK) {
        IPropertyBag* bag = NULL;
        if (SUCCEEDED(m->BindToStorage(NULL, NULL, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
            VARIANT v;
            VariantInit(&v);
            // Reset for each entry, so one whose CLSID cannot be read matches nothing.
            CLSID clsid = GUID_NULL;
            if (SUCCEEDED(bag->Read(L"CLSID", &v, NULL)) && v.vt == VT_BSTR)
                CLSIDFromString(v.bstrVal, &clsid);
            VariantClear(&v);
            // The matching bag keeps its reference and passes to the caller, who releases it; the
            // others are released here. The first match ends the loop.
            if (clsid == CLSID_KwAviWriterMSFilter)
                found = bag;
            else
                bag->Release();
        }
        m->Release();
    }
    e->Release();
    return found;
}

// Walks the registry's binary layout by byte offsets: a 16-byte header, the pin record at 16 and
// its media type at 40. The type's two GUID offsets are thus read at 48 and 52, and count from the
// start of the data.
void CheckFilterData(const std::vector<BYTE>& d)
{
    // Reads past the end give 0, so short or empty data fails checks instead of being read out of
    // bounds.
    auto dw = [&](size_t off) -> DWORD {
        DWORD v = 0;
        if (off + 4 <= d.size())
            memcpy(&v, d.data() + off, 4);
        return v;
    };
    Check(d.size() >= 16 && dw(0) == 2, "filter data of version 2");
    Check(dw(4) == 0x200000, "merit 0x200000 (do not use)");
    Check(dw(8) == 1, "one pin");
    // The pin: signature, flags, instances, media types, mediums, category.
    const size_t pin = 16;
    const DWORD flags = dw(pin + 4);
    // Compared as a whole, so any additional flag fails too.
    Check(flags == REG_PINFLAG_B_RENDERER, "the pin is rendered, an input, neither optional nor many");
    Check(dw(pin + 12) == 1 && dw(pin + 16) == 0, "the pin has one media type and no medium");
    // The media type: signature, reserved, offsets of the major type and the subtype.
    const size_t type = pin + 24;
    GUID major = {}, minor = {};
    const DWORD mo = dw(type + 8), so = dw(type + 12);
    if (mo + sizeof(GUID) <= d.size())
        memcpy(&major, d.data() + mo, sizeof major);
    if (so + sizeof(GUID) <= d.size())
        memcpy(&minor, d.data() + so, sizeof minor);
    // With empty data both GUIDs would stay zero and look like GUID_NULL, so the offsets must be
    // nonzero as well.
    Check(mo && so && major == GUID_NULL && minor == GUID_NULL, "the media type is any type (GUID_NULL, GUID_NULL)");
}

} // namespace

int main(int argc, char** argv)
{
    // Anything but "present", or no argument at all, means the absent check.
    const bool present = argc > 1 && strcmp(argv[1], "present") == 0;
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    {
        IFilterMapper2* mapper = NULL;
        if (FAILED(CoCreateInstance(CLSID_FilterMapper2, NULL, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                    reinterpret_cast<void**>(&mapper)))) {
            printf("FAIL no filter mapper\n");
            return 1;
        }
        IPropertyBag* bag = FindOurs(mapper);
        // Passes when the outcome agrees with the mode, whether that is found or not found.
        Check((bag != NULL) == present, present ? "the mapper lists the filter among renderers of any type"
                                                : "the mapper no longer lists the filter");
        if (bag) {
            VARIANT v;
            VariantInit(&v);
            Check(SUCCEEDED(bag->Read(L"FriendlyName", &v, NULL)) && v.vt == VT_BSTR &&
                      wcscmp(v.bstrVal, L"KW Avi Writer MS") == 0,
                  "named \"KW Avi Writer MS\"");
            VariantClear(&v);
            std::vector<BYTE> data;
            // If the value is missing or of another type, data stays empty and CheckFilterData
            // reports the failures.
            if (SUCCEEDED(bag->Read(L"FilterData", &v, NULL)) && v.vt == (VT_UI1 | VT_ARRAY)) {
                BYTE* p = NULL;
                const ULONG n = v.parray->rgsabound[0].cElements;
                if (SUCCEEDED(SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&p)))) {
                    // Copied out because VariantClear below frees the array.
                    data.assign(p, p + n);
                    SafeArrayUnaccessData(v.parray);
                }
            }
            VariantClear(&v);
            CheckFilterData(data);
            bag->Release();
        }
        mapper->Release();

        IBaseFilter* f = NULL;
        HRESULT hr = CoCreateInstance(CLSID_KwAviWriterMSFilter, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                      reinterpret_cast<void**>(&f));
        // The absent case wants exactly REGDB_E_CLASSNOTREG; a class still registered whose module
        // fails to load with another error does not count as gone.
        Check(present ? hr == S_OK : hr == REGDB_E_CLASSNOTREG,
              present ? "COM creates the filter" : "COM no longer knows the class");
        if (f) {
            IPin* pin = NULL;
            Check(f->FindPin(L"Video Input", &pin) == S_OK, "the created filter offers \"Video Input\"");
            if (pin)
                pin->Release();
            f->Release();
        }
    }
    CoUninitialize();
    return g_failures;
}
