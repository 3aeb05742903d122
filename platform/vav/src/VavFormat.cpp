// The format object: see VavFormat.h.
#include "VavFormat.h"

#include <new>

#include "VavComponents.h"

namespace vav {

namespace {

// The largest block a read hands out (far beyond a second of eight channels at 384 kHz).
constexpr long kMaxReadSamples = 1 << 22;

// The cast is unchecked. It holds because these functions are handed out by
// FormatObject::SlotEntry, so the owner behind them is a FormatObject.
FormatObject* Self(PrimaryItf* s) { return static_cast<FormatObject*>(s->owner); }

// The two numbers after the path have no effect.
HRESULT STDMETHODCALLTYPE SOpenSource(PrimaryItf* s, BSTR path, long, long)
{
    return Guard([&] { return Self(s)->OpenSource(path); });
}
HRESULT STDMETHODCALLTYPE SClose(PrimaryItf* s)
{
    return Guard([&] { return Self(s)->Close(); });
}
HRESULT STDMETHODCALLTYPE SOpenTarget(PrimaryItf* s, BSTR path, long)
{
    return Guard([&] { return Self(s)->OpenTarget(path); });
}
HRESULT STDMETHODCALLTYPE SWrite(PrimaryItf* s, SAFEARRAY* samples)
{
    return Guard([&] { return Self(s)->Write(samples); });
}
HRESULT STDMETHODCALLTYPE SRead(PrimaryItf* s, long count, SAFEARRAY** out)
{
    return Guard([&] { return Self(s)->Read(count, out); });
}
// Needs no object state, so it can be asked while a file is open and leaves the chosen target
// alone. A refused combination is not an error: the call returns S_OK and the answer is in ok.
HRESULT STDMETHODCALLTYPE SCheckMp3(PrimaryItf*, long rate, long kbps, long channels, VARIANT_BOOL* ok)
{
    if (!ok)
        return E_POINTER;
    return Guard([&] {
        TargetFormat t;
        t.kind = TargetKind::Mp3;
        t.layout = {int(rate), int(channels)};
        t.bitrate = int(kbps);
        *ok = AudioEncoder::Accepts(t) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}
// The channels come before the bitrate here, the other way round than in SCheckMp3. Limits of 0
// mean none is set; the encoder filter itself is then asked whether it takes the bitrate exactly.
HRESULT STDMETHODCALLTYPE SCheckOgg(PrimaryItf*, long rate, long channels, long kbps, long minimum, long maximum,
                                    VARIANT_BOOL* ok)
{
    if (!ok)
        return E_POINTER;
    return Guard([&] {
        TargetFormat t;
        t.kind = TargetKind::Ogg;
        t.layout = {int(rate), int(channels)};
        t.bitrate = int(kbps);
        t.minBitrate = int(minimum);
        t.maxBitrate = int(maximum);
        *ok = AudioEncoder::Accepts(t) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}
HRESULT STDMETHODCALLTYPE SSetLayout(PrimaryItf* s, long rate, long channels)
{
    return Guard([&] { return Self(s)->SetLayout(rate, channels); });
}
HRESULT STDMETHODCALLTYPE SFormatDialog(PrimaryItf*) { return S_OK; }
HRESULT STDMETHODCALLTYPE STargetPcm(PrimaryItf* s, long rate, long channels, long bits)
{
    // Samples are 16-bit throughout this object, so no other depth is taken. The refusal comes
    // before anything is stored, and a target chosen earlier stays in force.
    if (bits != 16)
        return VAV_TRACE_HR(E_INVALIDARG);
    TargetFormat t;
    t.kind = TargetKind::Pcm;
    t.layout = {int(rate), int(channels)};
    return Guard([&] { return Self(s)->Configure(t, true); });
}
// Configured without the encoder check, because AudioEncoder::Accepts refuses every MP2 target;
// this way it can still be stored and described by Name.
HRESULT STDMETHODCALLTYPE STargetMp2(PrimaryItf* s, long rate, long kbps, long channels)
{
    TargetFormat t;
    t.kind = TargetKind::Mp2;
    t.layout = {int(rate), int(channels)};
    t.bitrate = int(kbps);
    return Guard([&] { return Self(s)->Configure(t, false); });
}
HRESULT STDMETHODCALLTYPE STargetMp3(PrimaryItf* s, long rate, long kbps, long channels)
{
    TargetFormat t;
    t.kind = TargetKind::Mp3;
    t.layout = {int(rate), int(channels)};
    t.bitrate = int(kbps);
    return Guard([&] { return Self(s)->Configure(t, true); });
}
// The last number is ignored. The bitrate limits are stored with the target, and Configure refuses
// limits that contradict the bitrate.
HRESULT STDMETHODCALLTYPE STargetOgg(PrimaryItf* s, long rate, long channels, long kbps, long minimum, long maximum,
                                     long)
{
    TargetFormat t;
    t.kind = TargetKind::Ogg;
    t.layout = {int(rate), int(channels)};
    t.bitrate = int(kbps);
    t.minBitrate = int(minimum);
    t.maxBitrate = int(maximum);
    return Guard([&] { return Self(s)->Configure(t, true); });
}
HRESULT STDMETHODCALLTYPE SProfile(PrimaryItf* s, long profile)
{
    return Guard([&] { return Self(s)->SelectProfile(profile); });
}
HRESULT STDMETHODCALLTYPE STag(PrimaryItf* s, BSTR key, BSTR value)
{
    return Guard([&] { return Self(s)->SetTag(key, value); });
}
HRESULT STDMETHODCALLTYPE SLength(PrimaryItf* s, long* v)
{
    if (!v)
        return E_POINTER;
    *v = Self(s)->LengthInBlocks();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SBlockSamples(PrimaryItf* s, long* v)
{
    if (!v)
        return E_POINTER;
    *v = Self(s)->BlockSamples();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SName(PrimaryItf* s, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return Guard([&] {
        const std::string name = Self(s)->Name();
        // The first call measures, the second fills the string. For an empty name n is 0 and the
        // caller gets an empty string instead of null.
        const int n = MultiByteToWideChar(1252, 0, name.c_str(), int(name.size()), nullptr, 0);
        *out = SysAllocStringLen(nullptr, UINT(n));
        if (!*out)
            return E_OUTOFMEMORY;
        MultiByteToWideChar(1252, 0, name.c_str(), int(name.size()), *out, n);
        return S_OK;
    });
}
HRESULT STDMETHODCALLTYPE SState(PrimaryItf* s, long* v)
{
    if (!v)
        return E_POINTER;
    *v = Self(s)->State();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SChannels(PrimaryItf* s, long* v)
{
    if (!v)
        return E_POINTER;
    *v = Self(s)->CurrentLayout().channels;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SRate(PrimaryItf* s, long* v)
{
    if (!v)
        return E_POINTER;
    *v = Self(s)->CurrentLayout().rate;
    return S_OK;
}

// The length comes from the BSTR itself. A null one becomes an empty path, which OpenSource and
// OpenTarget both refuse.
std::wstring PathOf(BSTR path) { return path ? std::wstring(path, SysStringLen(path)) : std::wstring(); }

}  // namespace

// The table is built in this constructor because a base constructor could not reach this class's
// SlotEntry and IsPutSlot through virtual calls.
FormatObject::FormatObject() : VavObject(CLSID_VavFormat, IID_IVavFormat, nullptr, VAV_FORMAT_LAST)
{
    BuildTable();
}

// Finishes a file still being written. Left to the encoder's own destructor, the graph would be
// torn down without finalizing the file.
FormatObject::~FormatObject()
{
    if (m_encoder.IsOpen())
        m_encoder.Close();
}

// Neither of these two slots has a function in SlotEntry.
bool FormatObject::IsPutSlot(int n) const { return n == VAV_FMT_OPTION || n == VAV_FMT_ENCODER_CHOICE; }

// The casts drop the function types, so the compiler cannot notice a wrong one: each function's
// parameters must match what callers of that slot pass. A slot without a function gives null.
void* FormatObject::SlotEntry(int n) const
{
    switch (n) {
    case VAV_FMT_OPEN_SOURCE: return reinterpret_cast<void*>(&SOpenSource);
    case VAV_FMT_CLOSE: return reinterpret_cast<void*>(&SClose);
    case VAV_FMT_OPEN_TARGET: return reinterpret_cast<void*>(&SOpenTarget);
    case VAV_FMT_WRITE: return reinterpret_cast<void*>(&SWrite);
    case VAV_FMT_READ: return reinterpret_cast<void*>(&SRead);
    case VAV_FMT_CHECK_MP3: return reinterpret_cast<void*>(&SCheckMp3);
    case VAV_FMT_CHECK_OGG: return reinterpret_cast<void*>(&SCheckOgg);
    case VAV_FMT_SET_LAYOUT: return reinterpret_cast<void*>(&SSetLayout);
    case VAV_FMT_FORMAT_DIALOG: return reinterpret_cast<void*>(&SFormatDialog);
    case VAV_FMT_TARGET_PCM: return reinterpret_cast<void*>(&STargetPcm);
    case VAV_FMT_TARGET_MP2: return reinterpret_cast<void*>(&STargetMp2);
    case VAV_FMT_TARGET_MP3: return reinterpret_cast<void*>(&STargetMp3);
    case VAV_FMT_TARGET_OGG: return reinterpret_cast<void*>(&STargetOgg);
    case VAV_FMT_WMA_PROFILE: return reinterpret_cast<void*>(&SProfile);
    case VAV_FMT_TAG: return reinterpret_cast<void*>(&STag);
    case VAV_FMT_LENGTH: return reinterpret_cast<void*>(&SLength);
    case VAV_FMT_BLOCK_SAMPLES: return reinterpret_cast<void*>(&SBlockSamples);
    case VAV_FMT_NAME: return reinterpret_cast<void*>(&SName);
    case VAV_FMT_STATE: return reinterpret_cast<void*>(&SState);
    case VAV_FMT_CHANNELS: return reinterpret_cast<void*>(&SChannels);
    case VAV_FMT_RATE: return reinterpret_cast<void*>(&SRate);
    default: return nullptr;
    }
}

HRESULT FormatObject::OpenSource(BSTR path)
{
    // Runs before the path is checked, so even an empty path ends the file that was open. Its
    // result is dropped; a caller who needs to know whether the last recording was completed calls
    // Close first.
    Close();
    const std::wstring p = PathOf(path);
    if (p.empty()) {
        m_state = VAV_FMT_FAILED;
        return VAV_TRACE_HR(E_INVALIDARG);
    }
    const HRESULT hr = m_decoder.Open(p);
    if (FAILED(hr)) {
        // The state tells a missing decoder from other failures. Unlike OpenTarget with a missing
        // encoder, the failure code is returned too.
        m_state = hr == VAV_E_NO_DECODER ? VAV_FMT_NO_CODEC : VAV_FMT_FAILED;
        return hr;
    }
    // The role is set only once the file is open, so Read refuses to work after a failed opening.
    m_role = Role::Input;
    m_state = VAV_FMT_READY;
    return S_OK;
}

HRESULT FormatObject::OpenTarget(BSTR path)
{
    Close();
    const std::wstring p = PathOf(path);
    TargetFormat target = m_target;
    // Without a chosen target the file's extension decides; one that yields no kind fails just
    // below.
    if (!m_configured)
        target = DefaultTarget(KindFromExtension(p));
    if (p.empty() || target.kind == TargetKind::None) {
        m_state = VAV_FMT_FAILED;
        return VAV_TRACE_HR(E_INVALIDARG);
    }
    // A target named only by its file (a recording) keeps what reached the disk when writing
    // fails; a chosen target (a conversion, which can be run again) is dropped instead.
    m_encoder.SetTags(m_tags);
    HRESULT hr = m_encoder.Open(p, target, !m_configured);
    if (hr == VAV_E_NO_ENCODER) {
        // No file is made; the caller reads the state.
        m_state = VAV_FMT_NO_CODEC;
        // No role is set, so Write is refused, but CurrentLayout and Name still answer from
        // m_opened while the state is VAV_FMT_NO_CODEC.
        m_opened = target;
        return S_OK;
    }
    // A layout given by SetLayout while nothing was open takes effect here. It is not cleared by
    // Close, so it also holds for later files until SetLayout changes it.
    if (SUCCEEDED(hr) && m_input.Valid())
        hr = m_encoder.SetInputLayout(m_input);
    if (FAILED(hr)) {
        // The role is still None at this point, so this object's own Close would not reach the
        // encoder; it is closed directly.
        m_encoder.Close();
        m_state = VAV_FMT_FAILED;
        return hr;
    }
    m_opened = target;
    m_role = Role::Output;
    m_state = VAV_FMT_READY;
    return S_OK;
}

HRESULT FormatObject::Close()
{
    HRESULT hr = S_OK;
    // Errors met while writing or finishing the file come out here. The decoder is closed whatever
    // the role, and its closing does not affect the result.
    if (m_role == Role::Output)
        hr = m_encoder.Close();
    m_decoder.Close();
    m_role = Role::None;
    // Also clears an earlier failed or missing codec state. The chosen target, the tags and the
    // input layout stay for the next file.
    m_state = VAV_FMT_READY;
    return hr;
}

HRESULT FormatObject::Write(SAFEARRAY* samples)
{
    if (m_role != Role::Output)
        return VAV_TRACE_HR(E_UNEXPECTED);
    // A null array counts as an empty block: nothing is encoded, but an earlier write failure is
    // returned, and the encoder's input layout is fixed from then on.
    if (!samples)
        return m_encoder.Write(nullptr, 0);
    VARTYPE vt = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(samples, &vt)) || vt != VT_I2 || SafeArrayGetDim(samples) != 1)
        return VAV_TRACE_HR(E_INVALIDARG);
    // These starting values describe an empty array, so if the bounds cannot be read, the block
    // counts as empty.
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(samples, 1, &lo);
    SafeArrayGetUBound(samples, 1, &hi);
    // Worked out in 64 bits, because the distance between two 32-bit bounds can overflow. Bounds 0
    // to 88199 give 88200 samples; the array need not start at 0.
    const LONGLONG n = LONGLONG(hi) - LONGLONG(lo) + 1;
    if (n <= 0)
        return m_encoder.Write(nullptr, 0);
    // Any block a read hands out is taken.
    if (n > kMaxReadSamples)
        return VAV_TRACE_HR(E_INVALIDARG);
    // The caller's samples go to the encoder as they are, without a copy of their own.
    void* data = nullptr;
    HRESULT hr = SafeArrayAccessData(samples, &data);
    if (FAILED(hr))
        return VAV_TRACE_HR(hr);
    // The count is in single samples, not frames: a second of stereo at 44100 Hz is 88200.
    hr = m_encoder.Write(static_cast<const int16_t*>(data), size_t(n));
    SafeArrayUnaccessData(samples);
    return hr;
}

HRESULT FormatObject::Read(long count, SAFEARRAY** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (m_role != Role::Input)
        return VAV_TRACE_HR(E_UNEXPECTED);
    if (count > kMaxReadSamples)
        return VAV_TRACE_HR(E_INVALIDARG);
    // A zero or negative count is no error; the caller gets an empty array.
    const ULONG want = count > 0 ? ULONG(count) : 0;
    SAFEARRAY* psa = SafeArrayCreateVector(VT_I2, 0, want);
    if (!psa)
        return E_OUTOFMEMORY;
    size_t got = 0;
    if (want > 0) {
        // Decoded straight into the block handed out, then cut to what the file still had.
        void* p = nullptr;
        HRESULT hr = SafeArrayAccessData(psa, &p);
        if (SUCCEEDED(hr)) {
            hr = m_decoder.Read(static_cast<int16_t*>(p), want, &got);
            SafeArrayUnaccessData(psa);
        }
        // Near the end of the file the array shrinks to what was decoded: with 88200 asked for and
        // 1000 left, it has 1000 elements. At the end it is empty with S_OK, which is how a caller
        // notices the end. The array must be unlocked first, as SafeArrayRedim refuses a locked
        // one.
        if (SUCCEEDED(hr) && got < want) {
            SAFEARRAYBOUND bound = {ULONG(got), 0};
            hr = SafeArrayRedim(psa, &bound);
        }
        // The array has not reached the caller yet, so it is freed here, and out stays null.
        if (FAILED(hr)) {
            SafeArrayDestroy(psa);
            return hr;
        }
    }
    *out = psa;
    return S_OK;
}

HRESULT FormatObject::SetLayout(long rate, long channels)
{
    const PcmLayout layout{int(rate), int(channels)};
    if (!layout.Valid())
        return VAV_TRACE_HR(E_INVALIDARG);
    // What the layout means depends on the role: the format Read delivers for a source, the format
    // Write receives for a target. With nothing open it is kept for the next target. A layout set
    // for a source is not remembered in m_input.
    switch (m_role) {
    case Role::Input:
        return m_decoder.SetOutputLayout(layout);
    case Role::Output:
        m_input = layout;
        return m_encoder.SetInputLayout(layout);
    case Role::None:
        break;
    }
    m_input = layout;
    return S_OK;
}

HRESULT FormatObject::Configure(const TargetFormat& target, bool check)
{
    // A refused target leaves the one chosen before untouched. Without the check only the layout
    // has to be valid.
    if (!target.layout.Valid() || (check && !AudioEncoder::Accepts(target)))
        return VAV_TRACE_HR(E_INVALIDARG);
    m_target = target;
    // From now on OpenTarget ignores the file's extension and opens without keeping a failed file.
    // A file already open is not affected.
    m_configured = true;
    return S_OK;
}

HRESULT FormatObject::SelectProfile(long profile)
{
    // Profiles are numbered from 1 up to and including WmaProfileCount.
    if (profile < 1 || profile > WmaProfileCount())
        return VAV_TRACE_HR(E_INVALIDARG);
    TargetFormat t;
    t.kind = TargetKind::Wma;
    t.wmaProfile = int(profile);
    t.layout = WmaProfileLayout(int(profile));
    // Not checked against the encoders, since AudioEncoder::Accepts refuses every WMA target.
    return Configure(t, false);
}

HRESULT FormatObject::SetTag(BSTR key, BSTR value)
{
    auto narrow = [](BSTR text) {
        const int length = text ? int(SysStringLen(text)) : 0;
        std::string out;
        if (length == 0)
            return out;
        // The first call measures, the second converts. Characters that code page 1252 lacks are
        // replaced by a similar or a default one.
        const int n = WideCharToMultiByte(1252, 0, text, length, nullptr, 0, nullptr, nullptr);
        out.resize(size_t(n > 0 ? n : 0));
        if (n > 0)
            WideCharToMultiByte(1252, 0, text, length, out.data(), n, nullptr, nullptr);
        return out;
    };
    const std::string k = narrow(key), v = narrow(value);
    // An empty or null key clears the whole list, whatever the value is.
    if (k.empty()) {
        m_tags.clear();
        return S_OK;
    }
    // A long text is cut: no tag format here takes more.
    constexpr size_t kMaxText = 4096;
    // A long key is refused, not cut like a value, so it can never be shortened into the key of
    // another tag.
    if (k.size() > 64)
        return VAV_TRACE_HR(E_INVALIDARG);
    // A key already in the list gets the new value in its old place, even when the list is full.
    // Keys are compared exactly, including upper and lower case.
    for (auto& tag : m_tags)
        if (tag.first == k) {
            tag.second = v.substr(0, kMaxText);
            return S_OK;
        }
    if (m_tags.size() >= 32)
        return VAV_TRACE_HR(E_INVALIDARG);
    // The encoder gets its own copy of the list in OpenTarget, so a tag added while a file is
    // being written shows up only in the next one.
    m_tags.emplace_back(k, v.substr(0, kMaxText));
    return S_OK;
}

// An open file comes first, then a target that found no encoder, then the target last configured,
// even with nothing open. The layout given to SetLayout for a target's input is not reported here.
PcmLayout FormatObject::CurrentLayout() const
{
    if (m_role == Role::Input)
        return m_decoder.OutputLayout();
    if (m_role == Role::Output || m_state == VAV_FMT_NO_CODEC)
        return m_opened.layout;
    return m_target.layout;
}

// Length in blocks of one second, for a source only. Frames and rate both belong to the decoder's
// output layout, so the result fits what Read delivers after SetLayout.
long FormatObject::LengthInBlocks() const
{
    if (m_role != Role::Input)
        return 0;
    const int64_t frames = m_decoder.OutputFrames();
    const int rate = m_decoder.OutputLayout().rate;
    if (frames <= 0 || rate <= 0)
        return 0;
    // Rounded up so the last, partly filled second counts: 100000 frames at 44100 Hz make (100000
    // + 44099) / 44100 = 3 blocks.
    const int64_t blocks = (frames + rate - 1) / rate;
    return blocks > 0x7FFFFFFF ? 0x7FFFFFFF : long(blocks);
}

// One second of interleaved samples, 88200 for stereo at 44100 Hz. Reading this many samples
// LengthInBlocks times covers the source.
long FormatObject::BlockSamples() const
{
    const PcmLayout l = CurrentLayout();
    return l.rate * l.channels;
}

std::string FormatObject::Name() const
{
    // Describes the file's own layout, not the one SetLayout asked the decoder to deliver.
    if (m_role == Role::Input)
        return DescribeSource(m_decoder.FormatName().c_str(), m_decoder.SourceLayout());
    // The target last configured (a profile just chosen gives its own name), else the
    // one the open file's name chose.
    if (m_configured)
        return DescribeTarget(m_target);
    if (m_role == Role::Output || m_state == VAV_FMT_NO_CODEC)
        return DescribeTarget(m_opened);
    return std::string();
}

}  // namespace vav
