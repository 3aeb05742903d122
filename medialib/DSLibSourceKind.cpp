// Source kinds: what a file or folder holds, as far as its names or its byte stream tell.
#include "DSLibFiltersManager.h"
#include "DSLibTrace.h"

#include <cwchar>
#include <cwctype>

namespace {

// Tests for existence by opening for reading, so a file that is locked against reading or denied
// to the user counts as absent, and so does a folder, which CreateFileW does not open with these
// flags.
bool FileExists(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

// The size counts characters including the terminator. A null buffer or one under two characters
// is left untouched, and a longer text is cut to fit and still terminated.
void StoreResolved(LPWSTR resolved, UINT cch, const std::wstring& text)
{
    if (resolved == nullptr || cch < 2)
        return;
    lstrcpynW(resolved, text.c_str(), (int)cch);
}

// The DVD navigation files of a folder: "VIDEO_TS.IFO", then "VTS_nn_0.IFO" for 1..99.
bool FindDvdFile(const std::wstring& base, std::wstring* found)
{
    // The base must already end in a separator, because the names are appended directly. On false,
    // *found keeps its old value.
    std::wstring candidate = base + L"VIDEO_TS.IFO";
    if (FileExists(candidate)) {
        *found = candidate;
        return true;
    }
    for (int i = 1; i <= 99; ++i) {
        wchar_t name[32];
        // For i = 7 this gives "VTS_07_0.IFO": 12 characters and the terminator, well inside the
        // 32.
        swprintf(name, 32, L"VTS_%02d_0.IFO", i);
        candidate = base + name;
        if (FileExists(candidate)) {
            *found = candidate;
            return true;
        }
    }
    return false;
}

std::wstring Upper(std::wstring text)
{
    for (auto& c : text)
        c = (wchar_t)towupper(c);
    return text;
}

// The subtype of the byte stream that the system's file reader reports for the file.
HRESULT StreamSubtype(LPCWSTR path, GUID* kind)
{
    // The reader is created on its own and never joins a graph: load the file, take the first
    // output pin, then read the media types that pin offers. Each stage runs only if hr still
    // holds success, so the releases at the end fit every path.
    IBaseFilter* reader = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&reader));
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    IFileSourceFilter* source = nullptr;
    hr = reader->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&source));
    if (SUCCEEDED(hr)) {
        hr = source->Load(path, nullptr);
        source->Release();
    }
    IPin* pin = nullptr;
    if (SUCCEEDED(hr)) {
        IEnumPins* pins = nullptr;
        hr = reader->EnumPins(&pins);
        if (SUCCEEDED(hr)) {
            // Preset to failure, so that a reader without an output pin does not pass on the
            // success of EnumPins with pin still null.
            hr = E_FAIL;
            IPin* candidate = nullptr;
            while (pin == nullptr && pins->Next(1, &candidate, nullptr) == S_OK) {
                PIN_DIRECTION dir;
                if (SUCCEEDED(candidate->QueryDirection(&dir)) && dir == PINDIR_OUTPUT) {
                    // The enumerator's reference moves to pin here and is released after the types
                    // are read; pins that do not match are released at once.
                    pin = candidate;
                    hr = S_OK;
                } else {
                    candidate->Release();
                }
            }
            pins->Release();
        }
    }
    if (SUCCEEDED(hr)) {
        IEnumMediaTypes* types = nullptr;
        hr = pin->EnumMediaTypes(&types);
        if (SUCCEEDED(hr)) {
            AM_MEDIA_TYPE* mt = nullptr;
            bool found = false;
            while (!found && types->Next(1, &mt, nullptr) == S_OK) {
                if (mt != nullptr) {
                    // A stream type with a null subtype says nothing about the content, so the
                    // search goes on to the next type.
                    if (IsEqualGUID(mt->majortype, MEDIATYPE_Stream) && !IsEqualGUID(mt->subtype, GUID_NULL)) {
                        *kind = mt->subtype;
                        found = true;
                    }
                    // Enumerated types belong to the caller: the format block and the attached
                    // object go first, then the structure that points to them.
                    if (mt->pbFormat != nullptr)
                        CoTaskMemFree(mt->pbFormat);
                    if (mt->pUnk != nullptr)
                        mt->pUnk->Release();
                    CoTaskMemFree(mt);
                    mt = nullptr;
                }
            }
            types->Release();
            // Finding no usable subtype is still success; *kind then keeps the GUID_NULL that
            // ClassifyMediaPath stored before the call.
            hr = S_OK;
        }
        pin->Release();
    }
    reader->Release();
    return FAILED(hr) ? DSLIB_TRACEHR(hr) : hr;
}

} // namespace

// Folders are classified by the files they contain, files first by name and extension, and by
// opening them only when the name does not decide. The resolved buffer receives the path that
// stands for the source, such as the navigation file found in a folder.
HRESULT ClassifyMediaPath(LPCWSTR path, GUID* kind, LPWSTR resolved, UINT cchResolved)
{
    if (path == nullptr || kind == nullptr)
        return E_POINTER;
    if (*path == L'\0')
        return E_FAIL;

    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        std::wstring base = path;
        if (base.back() != L'\\' && base.back() != L'/')
            base += L'\\';
        StoreResolved(resolved, cchResolved, base);
        std::wstring found;
        // The order matters when a folder holds several of these files: the first match decides
        // both the kind and the resolved path.
        if (FileExists(base + L"VR_MANGR.IFO")) {
            *kind = DSLIB_SOURCEKIND_MVR;
            StoreResolved(resolved, cchResolved, base + L"VR_MANGR.IFO");
        } else if (FileExists(base + L"Track01.cda")) {
            *kind = DSLIB_SOURCEKIND_AUDIOCD;
            StoreResolved(resolved, cchResolved, base + L"Track01.cda");
        } else if (FindDvdFile(base, &found)) {
            *kind = DSLIB_SOURCEKIND_DVD;
            StoreResolved(resolved, cchResolved, found);
        } else {
            // A disc root keeps its navigation files one level down, so "D:\" is searched again as
            // "D:\VIDEO_TS\".
            base += L"VIDEO_TS\\";
            StoreResolved(resolved, cchResolved, base);
            if (FindDvdFile(base, &found)) {
                *kind = DSLIB_SOURCEKIND_DVD;
                StoreResolved(resolved, cchResolved, found);
            }
        }
        return S_OK;
    }

    StoreResolved(resolved, cchResolved, path);
    *kind = GUID_NULL;
    std::wstring full = path;
    // The colon counts as a separator too, so "C:clip.avi" yields "clip.avi".
    size_t slash = full.find_last_of(L"\\/:");
    std::wstring fileName = slash == std::wstring::npos ? full : full.substr(slash + 1);
    // The dot is sought in the file name alone; in "D:\a.b\clip" the folder's dot must not produce
    // an extension.
    size_t dot = fileName.find_last_of(L'.');
    std::wstring name = dot == std::wstring::npos ? fileName : fileName.substr(0, dot);
    std::wstring ext = dot == std::wstring::npos ? std::wstring() : Upper(fileName.substr(dot));

    // From here the name alone decides, without opening the file. The extension keeps its dot and
    // is upper case, so "clip.mp4" compares as ".MP4".
    if (ext == L".IFO") {
        if (name == L"VR_MANGR") {
            *kind = DSLIB_SOURCEKIND_MVR;
            return S_OK;
        }
        if (_wcsnicmp(name.c_str(), L"VTS_", 4) == 0 || name == L"VIDEO_TS") {
            *kind = DSLIB_SOURCEKIND_DVD;
            return S_OK;
        }
        // An .IFO file with any other name is refused here and never reaches the stream test.
        return E_FAIL;
    }
    if (ext == L".MP4" || ext == L".3GP" || ext == L".3G2") {
        *kind = DSLIB_SOURCEKIND_MP4;
        return S_OK;
    }
    return StreamSubtype(path, kind);
}
