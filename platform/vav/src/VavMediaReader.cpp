// Decoding through the program's media library: its reader module (VavMediaReader.h) opens
// what the components' own readers leave.
#include "VavDecoder.h"

#include <VavMediaReader.h>

#include <mutex>

#include "VavGraph.h"
#include "VavTrace.h"

namespace vav {

namespace {

// The module's factory, looked up once; null when the module is not beside the program.
VavCreateMediaReaderFn MediaReaderFactory()
{
    // The lookup runs once per process even when it fails: unlike LoadModule in VavGraph.cpp, a
    // module missing at the first call is not tried again.
    static std::once_flag once;
    static VavCreateMediaReaderFn create = nullptr;
    std::call_once(once, [] {
        const std::string path = ProgramFolder() + "KwVavMedia.dll";
        if (HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH))
            create = reinterpret_cast<VavCreateMediaReaderFn>(
                reinterpret_cast<void (*)()>(GetProcAddress(module, VAV_MEDIA_READER_EXPORT)));
    });
    return create;
}

// Adapts the module's reader to SourceReader. It takes over the one reference it is given without
// an AddRef and drops it when destroyed; a copy would release it twice, hence no copying.
class MediaReader : public SourceReader {
public:
    explicit MediaReader(IVavMediaReader* reader) : m_reader(reader) {}
    ~MediaReader() override { m_reader->Release(); }
    MediaReader(const MediaReader&) = delete;
    MediaReader& operator=(const MediaReader&) = delete;

    PcmLayout Layout() const override
    {
        PcmLayout layout;
        m_reader->GetLayout(&layout.rate, &layout.channels);
        return layout;
    }
    int64_t Frames() const override { return m_reader->Frames(); }
    std::string FormatName() const override { return m_reader->FormatName(); }
    HRESULT Read(int16_t* dst, size_t maxFrames, size_t* got) override
    {
        // *got is set from n even when Read fails, so the caller gets 0 unless the module reported
        // otherwise.
        SIZE_T n = 0;
        const HRESULT hr = m_reader->Read(dst, maxFrames, &n);
        *got = n;
        return hr;
    }

private:
    IVavMediaReader* m_reader;
};

}  // namespace

HRESULT OpenMediaReader(const std::wstring& path, std::unique_ptr<SourceReader>* reader, bool* isOgg)
{
    *isOgg = false;
    const VavCreateMediaReaderFn create = MediaReaderFactory();
    if (!create)
        return VAV_TRACE_HR(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    IVavMediaReader* opened = nullptr;
    HRESULT hr = create(&opened);
    if (FAILED(hr))
        return VAV_TRACE_HR(hr);
    // Wrapped before Open so that a failing Open releases the reader on return. *isOgg is set by
    // then in either case, while *reader changes just on success.
    auto r = std::make_unique<MediaReader>(opened);
    BOOL ogg = FALSE;
    hr = opened->Open(path.c_str(), &ogg);
    *isOgg = ogg != FALSE;
    if (FAILED(hr))
        return hr;
    *reader = std::move(r);
    return S_OK;
}

}  // namespace vav
