// The editor control: a document of 16-bit PCM shown as a wave with cursor, selection and
// zoom; opening and saving through the decoding and encoding engines, effects with undo and
// redo, the clipboard as wave data, playback through wave-out and recording at the cursor
// through the recorder object. Its settings, view, format, effects, information and output
// format come as sub-objects of their own.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "VavComponents.h"
#include "VavControl.h"
#include "VavEditDoc.h"
#include "VavEditEffects.h"
#include "VavTargetFormat.h"

namespace vav {

class EditorControl;
class RecorderObject;

// A sub-object: slots of its own kind, answered by the editor it belongs to.
class EditorPart : public VavObject {
public:
    enum Kind { Settings, View, Format, Effects, Info, Output };
    EditorPart(Kind kind, EditorControl* editor);
    bool IsPutSlot(int n) const override;
    void* SlotEntry(int n) const override;
    void OnValueChanged(int n) override;
    EditorControl* Editor() const { return m_editor; }
    void Detach() { m_editor = nullptr; }
    Kind PartKind() const { return m_kind; }

private:
    Kind m_kind;
    EditorControl* m_editor;
};

// Playback of a run of frames through wave-out on a thread of its own.
class EditorPlayer {
public:
    ~EditorPlayer() { Stop(); }
    HRESULT Start(const EditDocument& doc, size_t frame, size_t frames);
    void Stop();
    HRESULT Pause();
    HRESULT Resume();
    bool Running() const;
    bool Paused() const { return m_paused; }
    // The frame playing now (document position).
    size_t Position() const;

private:
    void Loop();
    size_t DevicePosition() const;  // frames played since the start

    const EditDocument* m_doc = nullptr;
    size_t m_first = 0, m_end = 0;
    HWAVEOUT m_wave = nullptr;
    HANDLE m_done = nullptr, m_stop = nullptr;
    std::thread m_thread;
    volatile LONG m_finished = 0;
    bool m_paused = false;
};

class EditorControl : public VavControl {
public:
    EditorControl();
    ~EditorControl() override;

    bool IsPutSlot(int n) const override { return n == VAV_ED_OPTION; }
    void* SlotEntry(int n) const override;
    void Paint(HDC dc, const RECT& rc) override;
    void OnMouse(UINT msg, WPARAM wp, LPARAM lp) override;

    // The slots' work.
    HRESULT Open(BSTR path);
    HRESULT New(long rate, long channels);
    HRESULT Save(BSTR path);
    HRESULT Play();
    HRESULT Record();
    HRESULT StopSound();
    HRESULT Pause();
    HRESULT Resume();
    HRESULT Zoom(int how);  // 1 in, -1 out, 0 the whole document
    HRESULT Undo();
    HRESULT Redo();
    HRESULT Copy();
    HRESULT Cut();
    HRESULT Paste();
    HRESULT Effect(const EffectParams& p);
    HRESULT SetSelection(long first, long end);
    HRESULT SetCursor(long frame);
    void Selection(long* first, long* end) const;
    long Cursor() const { return long(m_cursor); }
    void ViewSpan(long* first, long* frames) const;
    long State() const;
    long LastError() const { return m_lastError; }
    HRESULT SubObject(EditorPart::Kind kind, IDispatch** out);

    // For the sub-objects.
    std::string FormatText() const;
    long LengthFrames() const { return long(m_doc.Frames()); }
    long Milliseconds(long frames) const;
    HRESULT SetOutputPcm(long rate, long channels, long bits);
    long OutputBitrate() const;
    COLORREF ViewColor(int slot) const;
    void ViewChanged() { Invalidate(); }

    // Delivers the posted finish events and the capture's data on the creating thread.
    static LRESULT CALLBACK NotifyWndProc(HWND, UINT, WPARAM, LPARAM);

private:
    // Runs an operation that reports progress: the result sets the last error, and the
    // finish event is posted.
    template <class F>
    HRESULT Operation(F f);
    void Progress(int percent);
    void PostFinished();
    HRESULT Fail(long error, HRESULT hr);
    HRESULT EndSound();  // playback stopped, a recording inserted
    void DrainCapture();
    HRESULT InsertRecording();
    // The range an edit acts on: the selection, else the whole document.
    void Range(size_t* first, size_t* frames) const;
    size_t Clamp(long frame) const;
    // Frame at a client x, and back.
    size_t FrameAt(int x) const;
    int XOf(size_t frame, int width) const;
    void SelectAfterEdit(size_t first, size_t frames);
    HRESULT Step(bool undo);
    HRESULT ReadRawPcm(const std::wstring& path, SampleStore& out);
    HRESULT WriteRawPcm(const std::wstring& path);
    HRESULT Encode(const std::wstring& path, const TargetFormat& target);

    EditDocument m_doc;
    bool m_hasDoc = false;
    size_t m_cursor = 0, m_selFirst = 0, m_selEnd = 0;  // frames
    size_t m_anchor = 0;
    bool m_dragging = false;
    size_t m_viewFirst = 0, m_viewFrames = 0;  // 0 frames: the whole document
    long m_lastError = 0;
    int m_lastProgress = -1;

    PcmLayout m_outPcm{0, 0};  // 0: the document's own

    EditorPart* m_parts[6] = {};
    HWND m_notify = nullptr;

    EditorPlayer m_player;
    RecorderObject* m_recorder = nullptr;
    SampleStore m_captured;
    size_t m_recordAt = 0;
};

template <class F>
inline HRESULT EditorControl::Operation(F f)
{
    m_lastError = VAV_ED_ERR_NONE;
    m_lastProgress = -1;
    Progress(0);
    HRESULT hr = f();
    if (FAILED(hr) && m_lastError == VAV_ED_ERR_NONE) m_lastError = VAV_ED_ERR_FAILED;
    if (SUCCEEDED(hr)) Progress(100);
    PostFinished();
    Invalidate();
    return hr;
}

}  // namespace vav
