// The editor control's slots, sub-objects, events and edits (see VavEditor.h); files and
// the clipboard are in VavEditorFile.cpp, the view in VavEditorView.cpp, sound in
// VavEditorSound.cpp.
#include "VavEditor.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "VavComponents.h"
#include "VavRecorder.h"

namespace vav {

HINSTANCE ModuleInstance();

namespace {

const char kNotifyClass[] = "KwVavEditorNotify";
// Posted by PostFinished and handled in NotifyWndProc; the WM_APP range keeps it clear of the
// system's own messages.
constexpr UINT kFinishedMessage = WM_APP + 1;

// The sub-objects' own interfaces (dual, reached by slot).
const IID kPartIids[] = {
    {0x6B1D0E51, 0x3C2A, 0x4E47, {0x9A, 0x1F, 0x52, 0x7C, 0x31, 0x0B, 0x8E, 0x01}},
    {0x6B1D0E51, 0x3C2A, 0x4E47, {0x9A, 0x1F, 0x52, 0x7C, 0x31, 0x0B, 0x8E, 0x02}},
    {0x6B1D0E51, 0x3C2A, 0x4E47, {0x9A, 0x1F, 0x52, 0x7C, 0x31, 0x0B, 0x8E, 0x03}},
    {0x6B1D0E51, 0x3C2A, 0x4E47, {0x9A, 0x1F, 0x52, 0x7C, 0x31, 0x0B, 0x8E, 0x04}},
    {0x6B1D0E51, 0x3C2A, 0x4E47, {0x9A, 0x1F, 0x52, 0x7C, 0x31, 0x0B, 0x8E, 0x05}},
    {0x6B1D0E51, 0x3C2A, 0x4E47, {0x9A, 0x1F, 0x52, 0x7C, 0x31, 0x0B, 0x8E, 0x06}},
};
// Indexed by EditorPart::Kind like kPartIids, so both tables must keep the order of that
// enumeration: settings, view, format, effects, info, output.
const int kPartLast[] = {VAV_EDS_LAST, VAV_EDV_LAST, VAV_EDF_LAST, VAV_EDE_LAST, VAV_EDI_LAST, VAV_EDO_LAST};

// The cast is unchecked: it holds because these functions are entered only in the control's own
// table. Functions in a sub-object's table have an EditorPart as owner and must go through PartEd.
EditorControl* Ed(PrimaryItf* s) { return static_cast<EditorControl*>(s->owner); }

// Calls into an editor keep it alive: an event handler may release the last reference.
template <class F>
HRESULT Call(VavObject* o, F f)
{
    // The result is saved before Release, which may destroy the object; nothing may touch it after
    // that.
    o->AddRef();
    const HRESULT hr = Guard(f);
    o->Release();
    return hr;
}

// The slot functions take the interface pointer first, as a COM method does. Unnamed arguments
// play no part in the call but must stay in the signature: with stdcall the callee removes them
// from the stack on 32-bit Windows.
HRESULT STDMETHODCALLTYPE SOpen(PrimaryItf* s, BSTR path, long) { return Call(Ed(s), [&] { return Ed(s)->Open(path); }); }
HRESULT STDMETHODCALLTYPE SNew(PrimaryItf* s, long rate, long ch) { return Call(Ed(s), [&] { return Ed(s)->New(rate, ch); }); }
HRESULT STDMETHODCALLTYPE SSave(PrimaryItf* s, BSTR path, VARIANT_BOOL, long)
{
    return Call(Ed(s), [&] { return Ed(s)->Save(path); });
}
HRESULT STDMETHODCALLTYPE SPlay(PrimaryItf* s, long) { return Call(Ed(s), [&] { return Ed(s)->Play(); }); }
HRESULT STDMETHODCALLTYPE SRecord(PrimaryItf* s, long) { return Call(Ed(s), [&] { return Ed(s)->Record(); }); }
HRESULT STDMETHODCALLTYPE SStop(PrimaryItf* s) { return Call(Ed(s), [&] { return Ed(s)->StopSound(); }); }
HRESULT STDMETHODCALLTYPE SPause(PrimaryItf* s) { return Call(Ed(s), [&] { return Ed(s)->Pause(); }); }
HRESULT STDMETHODCALLTYPE SResume(PrimaryItf* s) { return Call(Ed(s), [&] { return Ed(s)->Resume(); }); }
HRESULT STDMETHODCALLTYPE SZoomIn(PrimaryItf* s) { return Call(Ed(s), [&] { return Ed(s)->Zoom(1); }); }
HRESULT STDMETHODCALLTYPE SZoomOut(PrimaryItf* s) { return Call(Ed(s), [&] { return Ed(s)->Zoom(-1); }); }
HRESULT STDMETHODCALLTYPE SZoomAll(PrimaryItf* s) { return Call(Ed(s), [&] { return Ed(s)->Zoom(0); }); }
HRESULT STDMETHODCALLTYPE SUndo(PrimaryItf* s) { return Call(Ed(s), [&] { return Ed(s)->Undo(); }); }
HRESULT STDMETHODCALLTYPE SRedo(PrimaryItf* s) { return Call(Ed(s), [&] { return Ed(s)->Redo(); }); }
HRESULT STDMETHODCALLTYPE SCopy(PrimaryItf* s) { return Call(Ed(s), [&] { return Ed(s)->Copy(); }); }
HRESULT STDMETHODCALLTYPE SCut(PrimaryItf* s) { return Call(Ed(s), [&] { return Ed(s)->Cut(); }); }
HRESULT STDMETHODCALLTYPE SPaste(PrimaryItf* s) { return Call(Ed(s), [&] { return Ed(s)->Paste(); }); }
// Needs no reference held through Call, since reading the two fields fires no event. Both pointers
// are tested before either is written.
HRESULT STDMETHODCALLTYPE SGetSelection(PrimaryItf* s, long* first, long* end)
{
    if (!first || !end) return E_POINTER;
    Ed(s)->Selection(first, end);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SSetSelection(PrimaryItf* s, long first, long end)
{
    return Call(Ed(s), [&] { return Ed(s)->SetSelection(first, end); });
}
HRESULT STDMETHODCALLTYPE SGetCursor(PrimaryItf* s, long* v)
{
    if (!v) return E_POINTER;
    *v = Ed(s)->Cursor();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SSetCursor(PrimaryItf* s, long v) { return Call(Ed(s), [&] { return Ed(s)->SetCursor(v); }); }
HRESULT STDMETHODCALLTYPE SGetView(PrimaryItf* s, long* first, long* frames)
{
    if (!first || !frames) return E_POINTER;
    Ed(s)->ViewSpan(first, frames);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SState(PrimaryItf* s, long* v)
{
    if (!v) return E_POINTER;
    *v = Ed(s)->State();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SLastError(PrimaryItf* s, long* v)
{
    if (!v) return E_POINTER;
    *v = Ed(s)->LastError();
    return S_OK;
}
// A slot receives nothing but the interface and the out pointer, so the kind of sub-object is
// built into the function: each kind gets its own instance, and SlotEntry picks it.
template <int K>
HRESULT STDMETHODCALLTYPE SPart(PrimaryItf* s, IDispatch** out)
{
    return Call(Ed(s), [&] { return Ed(s)->SubObject(EditorPart::Kind(K), out); });
}

// ---- sub-object slots ----

EditorControl* PartEd(PrimaryItf* s) { return static_cast<EditorPart*>(s->owner)->Editor(); }

// Common path of the effect slots: finds the editor behind the sub-object, holds a reference to it
// while the work fires progress events, and passes on the parameters that make builds.
template <class F>
HRESULT EffectCall(PrimaryItf* s, F make)
{
    EditorControl* e = PartEd(s);
    // A client may keep a sub-object longer than the editor, whose destructor detaches its parts;
    // a null editor is answered with an error instead of being used.
    if (!e) return VAV_TRACE_HR(E_UNEXPECTED);
    return Call(e, [&] { return e->Effect(make()); });
}
HRESULT STDMETHODCALLTYPE ESilence(PrimaryItf* s) { return EffectCall(s, [] { return EffectParams{EditEffect::Silence}; }); }
HRESULT STDMETHODCALLTYPE EReverse(PrimaryItf* s) { return EffectCall(s, [] { return EffectParams{EditEffect::Reverse}; }); }
HRESULT STDMETHODCALLTYPE EInvert(PrimaryItf* s) { return EffectCall(s, [] { return EffectParams{EditEffect::Invert}; }); }
HRESULT STDMETHODCALLTYPE ELevel(PrimaryItf* s, long percent)
{
    // 100 leaves the samples as they are and 10000 is a gain of 100. At 200 a sample of 1000
    // becomes 2000, and one of 20000 saturates at 32767.
    if (percent < 0 || percent > 10000) return VAV_TRACE_HR(E_INVALIDARG);
    return EffectCall(s, [&] { return EffectParams{EditEffect::Level, double(percent)}; });
}
HRESULT STDMETHODCALLTYPE EFade(PrimaryItf* s, long from, long to)
{
    // The end value is approached but not reached, as frame k of n gets the share k / n: from 0 to
    // 100 over 4 frames the gains are 0, 0.25, 0.5 and 0.75.
    if (from < 0 || from > 10000 || to < 0 || to > 10000) return VAV_TRACE_HR(E_INVALIDARG);
    return EffectCall(s, [&] { return EffectParams{EditEffect::Fade, double(from), double(to)}; });
}
HRESULT STDMETHODCALLTYPE ENormalize(PrimaryItf* s, long percent, long)
{
    // 0 would be a gain of 0, and more than 100 would put the peak past full scale. With 100 and a
    // peak of 16384 the gain is 32767 / 16384, just under 2.
    if (percent <= 0 || percent > 100) return VAV_TRACE_HR(E_INVALIDARG);
    return EffectCall(s, [&] { return EffectParams{EditEffect::Normalise, double(percent)}; });
}
HRESULT STDMETHODCALLTYPE FText(PrimaryItf* s, BSTR* out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    EditorControl* e = PartEd(s);
    if (!e) return VAV_TRACE_HR(E_UNEXPECTED);
    return Guard([&] {
        const std::string t = e->FormatText();
        // The first call counts the wide characters, the second fills the string. The length goes
        // in without a terminator, which SysAllocStringLen adds itself. Code page 1252 has to
        // match the bytes FormatText writes. The caller owns the string.
        const int n = MultiByteToWideChar(1252, 0, t.c_str(), int(t.size()), nullptr, 0);
        *out = SysAllocStringLen(nullptr, UINT(n));
        if (!*out) return E_OUTOFMEMORY;
        MultiByteToWideChar(1252, 0, t.c_str(), int(t.size()), *out, n);
        return S_OK;
    });
}
HRESULT STDMETHODCALLTYPE ISamples(PrimaryItf* s, long* v)
{
    if (!v) return E_POINTER;
    EditorControl* e = PartEd(s);
    *v = e ? e->LengthFrames() : 0;
    // The value has been set to 0 by now if the editor is gone, so a caller that ignores the
    // result still reads a defined number.
    return e ? S_OK : VAV_TRACE_HR(E_UNEXPECTED);
}
HRESULT STDMETHODCALLTYPE IMilliseconds(PrimaryItf* s, long frames, long* v)
{
    if (!v) return E_POINTER;
    EditorControl* e = PartEd(s);
    *v = e ? e->Milliseconds(frames) : 0;
    return e ? S_OK : VAV_TRACE_HR(E_UNEXPECTED);
}
HRESULT STDMETHODCALLTYPE OPcm(PrimaryItf* s, long rate, long channels, long bits)
{
    EditorControl* e = PartEd(s);
    if (!e) return VAV_TRACE_HR(E_UNEXPECTED);
    // Called without a reference held, because SetOutputPcm just stores the layout and fires no
    // event.
    return e->SetOutputPcm(rate, channels, bits);
}

}  // namespace

// ---- sub-objects ------------------------------------------------------------------------------

EditorPart::EditorPart(Kind kind, EditorControl* editor)
    : VavObject(kPartIids[kind], kPartIids[kind], nullptr, kPartLast[kind]), m_kind(kind), m_editor(editor)
{
    // Runs in this constructor's body, where virtual calls already reach this class's SlotEntry
    // and IsPutSlot and m_kind, on which both depend, is set. From the base's constructor they
    // would not.
    BuildTable();
}

bool EditorPart::IsPutSlot(int n) const
{
    switch (m_kind) {
    case Settings: return n == VAV_EDS_OPTION;
    case View:
        // These are the six colours the editor's constructor fills with defaults and ViewColor
        // reads; a new colour needs an entry here as well as a default there.
        return n == VAV_EDV_CURSORCOLOR || n == VAV_EDV_GRIDCOLOR || n == VAV_EDV_SELECTCOLOR ||
               n == VAV_EDV_BACKCOLOR || n == VAV_EDV_WAVECOLOR || n == VAV_EDV_FRAMECOLOR;
    case Output: return n == VAV_EDO_BITRATE;
    default: return false;
    }
}

// Gives the function behind a slot, or null where the sub-object has none of its own. Settings and
// View have no functions at all: their slots are handled as stored values.
void* EditorPart::SlotEntry(int n) const
{
    switch (m_kind) {
    case Effects:
        switch (n) {
        case VAV_EDE_SILENCE: return reinterpret_cast<void*>(&ESilence);
        case VAV_EDE_REVERSE: return reinterpret_cast<void*>(&EReverse);
        case VAV_EDE_INVERT: return reinterpret_cast<void*>(&EInvert);
        case VAV_EDE_LEVEL: return reinterpret_cast<void*>(&ELevel);
        case VAV_EDE_FADE: return reinterpret_cast<void*>(&EFade);
        case VAV_EDE_NORMALIZE: return reinterpret_cast<void*>(&ENormalize);
        }
        return nullptr;
    case Format: return n == VAV_EDF_TEXT ? reinterpret_cast<void*>(&FText) : nullptr;
    case Info:
        if (n == VAV_EDI_SAMPLES) return reinterpret_cast<void*>(&ISamples);
        if (n == VAV_EDI_MILLISECONDS) return reinterpret_cast<void*>(&IMilliseconds);
        return nullptr;
    case Output: return n == VAV_EDO_PCM ? reinterpret_cast<void*>(&OPcm) : nullptr;
    default: return nullptr;
    }
}

void EditorPart::OnValueChanged(int)
{
    // Colours show on screen, so a change is passed on at once. Values of the other kinds are
    // looked up when needed, as OutputBitrate does.
    if (m_kind == View && m_editor) m_editor->ViewChanged();
}

// ---- the control ------------------------------------------------------------------------------

EditorControl::EditorControl() : VavControl(CLSID_VavEditor, IID_IVavEditor, &DIID_IVavEditorEvents, VAV_EDITOR_LAST)
{
    BuildTable();
    // The loop count must match the entries of kPartIids and kPartLast, which the part's
    // constructor indexes with k. The parts get a plain pointer to this editor, so the destructor
    // has to detach them.
    for (int k = 0; k < 6; ++k) m_parts[k] = new EditorPart(EditorPart::Kind(k), this);
    EditorPart* view = m_parts[EditorPart::View];
    // Colours are COLORREF values with blue in the high byte and red in the low one: 0x0000FF is
    // red, and 0x8B4513 is a dark blue with red 0x13, green 0x45 and blue 0x8B.
    view->StoreValue(VAV_EDV_CURSORCOLOR, 0x0000FF);
    view->StoreValue(VAV_EDV_GRIDCOLOR, 0x808080);
    view->StoreValue(VAV_EDV_SELECTCOLOR, 0xB3E6FC);
    view->StoreValue(VAV_EDV_BACKCOLOR, 0xFFFFFF);
    view->StoreValue(VAV_EDV_WAVECOLOR, 0x8B4513);
    view->StoreValue(VAV_EDV_FRAMECOLOR, 0x808080);
    m_notify = CreateMessageWindow(kNotifyClass, NotifyWndProc, this);
}

EditorControl::~EditorControl()
{
    // Sound ends first, while the document and the notification window still exist.
    EndSound();
    if (m_notify) {
        // Cleared before DestroyWindow, which sends messages to NotifyWndProc while it runs; with
        // no editor stored there they get the default handling and do not reach an object in
        // destruction.
        SetWindowLongPtrA(m_notify, GWLP_USERDATA, 0);
        DestroyWindow(m_notify);
    }
    for (EditorPart*& p : m_parts) {
        // Detach comes before Release because a client may hold its own reference, in which case
        // the part lives on without its editor.
        p->Detach();
        p->Release();
        p = nullptr;
    }
}

void* EditorControl::SlotEntry(int n) const
{
    switch (n) {
    case VAV_ED_OPEN: return reinterpret_cast<void*>(&SOpen);
    case VAV_ED_NEW: return reinterpret_cast<void*>(&SNew);
    case VAV_ED_SAVE: return reinterpret_cast<void*>(&SSave);
    case VAV_ED_PLAY: return reinterpret_cast<void*>(&SPlay);
    case VAV_ED_RECORD: return reinterpret_cast<void*>(&SRecord);
    case VAV_ED_STOP: return reinterpret_cast<void*>(&SStop);
    case VAV_ED_PAUSE: return reinterpret_cast<void*>(&SPause);
    case VAV_ED_RESUME: return reinterpret_cast<void*>(&SResume);
    case VAV_ED_ZOOM_IN: return reinterpret_cast<void*>(&SZoomIn);
    case VAV_ED_ZOOM_OUT: return reinterpret_cast<void*>(&SZoomOut);
    case VAV_ED_DEFAULT_VIEW: return reinterpret_cast<void*>(&SZoomAll);
    case VAV_ED_UNDO: return reinterpret_cast<void*>(&SUndo);
    case VAV_ED_REDO: return reinterpret_cast<void*>(&SRedo);
    case VAV_ED_COPY: return reinterpret_cast<void*>(&SCopy);
    case VAV_ED_CUT: return reinterpret_cast<void*>(&SCut);
    case VAV_ED_PASTE: return reinterpret_cast<void*>(&SPaste);
    case VAV_ED_SELECTION_GET: return reinterpret_cast<void*>(&SGetSelection);
    case VAV_ED_SELECTION: return reinterpret_cast<void*>(&SSetSelection);
    case VAV_ED_CURSOR_GET: return reinterpret_cast<void*>(&SGetCursor);
    case VAV_ED_CURSOR: return reinterpret_cast<void*>(&SSetCursor);
    case VAV_ED_VIEW_GET: return reinterpret_cast<void*>(&SGetView);
    case VAV_ED_STATE: return reinterpret_cast<void*>(&SState);
    case VAV_ED_SETTINGS: return reinterpret_cast<void*>(&SPart<EditorPart::Settings>);
    case VAV_ED_VIEW: return reinterpret_cast<void*>(&SPart<EditorPart::View>);
    case VAV_ED_FORMAT: return reinterpret_cast<void*>(&SPart<EditorPart::Format>);
    case VAV_ED_EFFECTS: return reinterpret_cast<void*>(&SPart<EditorPart::Effects>);
    case VAV_ED_INFO: return reinterpret_cast<void*>(&SPart<EditorPart::Info>);
    case VAV_ED_OUTPUT: return reinterpret_cast<void*>(&SPart<EditorPart::Output>);
    case VAV_ED_LAST_ERROR: return reinterpret_cast<void*>(&SLastError);
    default: return nullptr;
    }
}

HRESULT EditorControl::SubObject(EditorPart::Kind kind, IDispatch** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    // QueryInterface adds the reference that the caller later releases; the editor keeps its own
    // in m_parts.
    return m_parts[kind]->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

// ---- events -----------------------------------------------------------------------------------

void EditorControl::Progress(int percent)
{
    percent = std::clamp(percent, 0, 100);
    // Equal values in a row fire once. An effect over 131,072,000 frames reports 500 pieces, about
    // five for each percent, and the handler is called for one of them.
    if (percent == m_lastProgress) return;
    m_lastProgress = percent;
    VARIANTARG arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = percent;
    FireEvent(VAV_ED_EV_PROGRESS, &arg, 1);
}

void EditorControl::PostFinished()
{
    // Posting returns at once and leaves the event to the thread that owns the window, when its
    // message loop gets there. So the handler does not run inside the caller's code.
    if (m_notify) PostMessageA(m_notify, kFinishedMessage, 0, 0);
}

HRESULT EditorControl::Fail(long error, HRESULT hr)
{
    // Notes the code for the last-error slot and hands hr back, so that a failing method can do
    // both in its return statement.
    m_lastError = error;
    return hr;
}

LRESULT CALLBACK EditorControl::NotifyWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* self = reinterpret_cast<EditorControl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // There is no editor during the first messages of window creation, nor after the destructor
    // has cleared the pointer.
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    if (msg == kFinishedMessage) {
        self->AddRef();  // a handler may release the last reference
        self->FireEvent(VAV_ED_EV_FINISHED, nullptr, 0);
        self->Release();
        return 0;
    }
    if (msg == WM_TIMER) {
        // Held for the same reason as above: draining must not end with the editor destroyed under
        // the running call.
        self->AddRef();
        self->DrainCapture();
        self->Release();
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// ---- the document's state -----------------------------------------------------------------

HRESULT EditorControl::New(long rate, long channels)
{
    const PcmLayout layout{int(rate), int(channels)};
    // Tested before anything is touched, so a bad rate or channel count leaves the current
    // document and its sound as they were.
    if (!layout.Valid()) return Fail(VAV_ED_ERR_FAILED, VAV_TRACE_HR(E_INVALIDARG));
    // Must precede Reset, which frees the samples that running sound may still be using.
    EndSound();
    m_doc.Reset(layout);
    m_hasDoc = true;
    m_cursor = m_selFirst = m_selEnd = m_anchor = 0;
    m_viewFirst = m_viewFrames = 0;
    m_lastError = VAV_ED_ERR_NONE;
    Invalidate();
    return S_OK;
}

std::string EditorControl::FormatText() const
{
    const PcmLayout l = m_doc.Layout();
    char ch[32];
    // The byte E4 is the a-umlaut of code page 1252, which FText converts from. The escape ends by
    // itself at the l, which is not a hexadecimal digit.
    if (l.channels == 1) std::snprintf(ch, sizeof ch, "Mono");
    else if (l.channels == 2) std::snprintf(ch, sizeof ch, "Stereo");
    else std::snprintf(ch, sizeof ch, "%d Kan\xE4le", l.channels);
    char buf[96];
    std::snprintf(buf, sizeof buf, "PCM %d Hz, 16 Bit, %s", l.rate, ch);
    return buf;
}

long EditorControl::Milliseconds(long frames) const
{
    const int rate = m_doc.Layout().rate;
    if (rate <= 0 || frames <= 0) return 0;
    // Worked out in 64 bits, as long has 32 on Windows and frames * 1000 would overflow from
    // 2,147,484 frames on, about 49 seconds at 44,100 Hz. The result is cut, not rounded: 44,099
    // frames at that rate give 999.
    return long(LONGLONG(frames) * 1000 / rate);
}

HRESULT EditorControl::SetOutputPcm(long rate, long channels, long bits)
{
    const PcmLayout l{int(rate), int(channels)};
    // A refused layout leaves the earlier one in force. The setting is kept apart from the
    // document, whose samples are not converted here.
    if (bits != 16 || !l.Valid()) return VAV_TRACE_HR(E_INVALIDARG);
    m_outPcm = l;
    return S_OK;
}

long EditorControl::OutputBitrate() const
{
    const long v = m_parts[EditorPart::Output]->Value(VAV_EDO_BITRATE);
    // Zero and negative values count as not set and give 128.
    return v > 0 ? v : 128;
}

COLORREF EditorControl::ViewColor(int slot) const
{
    // The top byte is dropped, so a system colour index such as 0x80000005 comes out as the plain
    // colour 0x000005 and is not looked up.
    return COLORREF(m_parts[EditorPart::View]->Value(slot)) & 0xFFFFFF;
}

size_t EditorControl::Clamp(long frame) const
{
    // The sign is tested before the cast, since -1 as size_t would be clipped to the end and not
    // to 0. The result may equal the frame count, the position just past the last frame, as a
    // selection's end is exclusive.
    return frame <= 0 ? 0 : std::min(size_t(frame), m_doc.Frames());
}

void EditorControl::Range(size_t* first, size_t* frames) const
{
    // An empty selection stands for the whole document. Selected frames 100 to 150 give first 100
    // and 50 frames; with no selection and no samples the count is 0, which Effect answers with
    // S_FALSE.
    if (m_selEnd > m_selFirst) {
        *first = m_selFirst;
        *frames = m_selEnd - m_selFirst;
    } else {
        *first = 0;
        *frames = m_doc.Frames();
    }
}

void EditorControl::Selection(long* first, long* end) const
{
    *first = long(m_selFirst);
    *end = long(m_selEnd);
}

HRESULT EditorControl::SetSelection(long first, long end)
{
    size_t a = Clamp(first), b = Clamp(end);
    // The ends may come in either order: 500 and 200 select 200 to 500 and put the cursor at 200.
    if (a > b) std::swap(a, b);
    m_selFirst = a;
    m_selEnd = b;
    m_cursor = m_anchor = a;
    Invalidate();
    return S_OK;
}

HRESULT EditorControl::SetCursor(long frame)
{
    // Moving the cursor drops the selection, so the next effect works on the whole document.
    m_cursor = m_anchor = m_selFirst = m_selEnd = Clamp(frame);
    Invalidate();
    return S_OK;
}

void EditorControl::SelectAfterEdit(size_t first, size_t frames)
{
    // The length after the edit, so this must be called once the document has changed. Undoing an
    // insertion passes 0 frames and leaves just the cursor at that place.
    const size_t total = m_doc.Frames();
    m_selFirst = std::min(first, total);
    m_selEnd = std::min(first + frames, total);
    m_cursor = m_anchor = m_selFirst;
    // An edit that shortens the document can leave the view past its end, for example 400 frames
    // from 800 on with 1000 left; it then returns to the values New sets.
    if (m_viewFrames && m_viewFirst + m_viewFrames > total) {
        m_viewFirst = 0;
        m_viewFrames = 0;
    }
}

// ---- edits ------------------------------------------------------------------------------------

HRESULT EditorControl::Effect(const EffectParams& p)
{
    if (!m_hasDoc) return Fail(VAV_ED_ERR_FAILED, VAV_TRACE_HR(E_UNEXPECTED));
    EndSound();
    return Operation([&] {
        size_t first = 0, frames = 0;
        Range(&first, &frames);
        if (!frames) return S_FALSE;
        // The old samples must be copied before ApplyEffect overwrites them. If the copy fails for
        // want of memory or disk space, the document is still unchanged.
        HRESULT hr = m_doc.BeginInPlace(first, frames);
        if (FAILED(hr)) return hr;
        // The selection counts frames and the data samples: frame 100 of a stereo document starts
        // at sample 200.
        ApplyEffect(m_doc.Data() + first * size_t(m_doc.Channels()), frames, m_doc.Channels(), p,
                    [this](int percent) { Progress(percent); });
        return S_OK;
    });
}

HRESULT EditorControl::Undo() { return Step(true); }
HRESULT EditorControl::Redo() { return Step(false); }

HRESULT EditorControl::Step(bool undo)
{
    if (!m_hasDoc) return S_FALSE;
    EndSound();
    const HRESULT hr = undo ? m_doc.Undo() : m_doc.Redo();
    // S_FALSE means the history was empty. LastFrame and LastFrames then still describe an earlier
    // step, so testing with SUCCEEDED would move the selection for nothing.
    if (hr == S_OK) SelectAfterEdit(m_doc.LastFrame(), m_doc.LastFrames());
    Invalidate();
    return FAILED(hr) ? Fail(VAV_ED_ERR_FAILED, hr) : hr;
}

long EditorControl::State() const
{
    // A recorder outranks the player: while one exists the state is recording, whatever the player
    // reports. Pausing counts only for a player that is running.
    if (m_recorder) return VAV_ED_RECORDING;
    if (m_player.Running()) return m_player.Paused() ? VAV_ED_PAUSED : VAV_ED_PLAYING;
    return VAV_ED_IDLE;
}

}  // namespace vav
