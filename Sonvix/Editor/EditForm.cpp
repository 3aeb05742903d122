// The "Audiodateien bearbeiten" task page (see EditForm.h): construction, set-up, the
// editor's events, the editing, effect, zoom and transport commands, the information fields.
#include "EditForm.h"

#include <comdef.h>
#include <algorithm>
#include <shlwapi.h>

#include "EditorResource.h"
#include "FormLook.h"
#include "KWFTrace.h"
#include "KWFWindowUtil.h"
#include "SonvixGlobals.h"
#include "VAVHelper.h"

// Hosts an audio editor COM control on a form page and turns toolbar commands into calls on it by
// slot number. OnInitialUpdate builds the toolbars and creates the control, and until that
// succeeds m_pEditor stays null and the command handlers return at once. Commands that act on
// content also need m_bHasDocument, and afterwards they refresh the name and length fields. The
// control reports back through Invoke, which feeds the progress bar and, at the end of an
// operation, may complete a save begun in SaveDocument. OnDestroy offers to save before the
// control is released.
IMPLEMENT_DYNAMIC(CEditForm, CVixFormView)

namespace {

const char kSource[] = ".\\EditForm";

// A sub-object reference, released when it goes.
struct SubRef {
    // Owns exactly one reference, so keep it as a local and do not copy it: a copy would release
    // the same reference twice. As a local it also releases when a later call in the same block
    // raises _com_error.
    IUnknown* p;
    ~SubRef()
    {
        if (p)
            p->Release();
    }
};

}  // namespace

// ---- the editor's event sink --------------------------------------------------------------

STDMETHODIMP VAVAudioEditor2Impl::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                         UINT*)
{
    // Automation passes arguments in reverse order, so the event's first argument is the last
    // element of rgvarg. A missing argument, or one that does not convert to a long, is reported
    // as 0.
    if (id == VAV_ED_EV_PROGRESS) {
        long percent = 0;
        if (params && params->cArgs >= 1 && params->rgvarg) {
            VARIANT v;
            ::VariantInit(&v);
            if (SUCCEEDED(::VariantChangeType(&v, &params->rgvarg[params->cArgs - 1], 0, VT_I4)))
                percent = v.lVal;
        }
        OnEditorProgress(percent);
    } else if (id == VAV_ED_EV_FINISHED) {
        OnEditorFinished();
    }
    return S_OK;
}

// ---- the page -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CEditForm, CVixFormView)
    ON_COMMAND(ID_EDITOR_NEW, OnNew)
    ON_COMMAND(ID_EDITOR_OPEN, OnOpen)
    ON_COMMAND(ID_EDITOR_SAVE, OnSave)
    ON_COMMAND_RANGE(ID_EDITOR_CUT, ID_EDITOR_PASTE, OnEditCommand)
    ON_COMMAND_RANGE(ID_EDITOR_UNDO, ID_EDITOR_REDO, OnEditCommand)
    ON_COMMAND_RANGE(ID_EDITOR_ZOOM_IN, ID_EDITOR_ZOOM_DEFAULT, OnZoomCommand)
    ON_COMMAND_RANGE(ID_EDITOR_LEVEL_UP, ID_EDITOR_REVERSE, OnEffectCommand)
    ON_COMMAND(ID_EDITOR_PLAY, OnPlay)
    ON_COMMAND(ID_EDITOR_PAUSE, OnPause)
    ON_COMMAND(ID_EDITOR_STOP, OnStop)
    ON_COMMAND(ID_EDITOR_RECORD, OnRecord)
    ON_UPDATE_COMMAND_UI(AFX_IDW_TOOLBAR, OnUpdateToolbar)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CEditForm::CEditForm() : CVixFormView(IDD) {}

// Covers a page whose OnDestroy did not release the control; after a normal OnDestroy m_pEditor is
// null and this does nothing.
CEditForm::~CEditForm() { ReleaseEditor(); }

void CEditForm::DoDataExchange(CDataExchange* pDX)
{
    CVixFormView::DoDataExchange(pDX);
    // Until this attaches the control, m_progress has no window, which is why the event handlers
    // test GetSafeHwnd first.
    DDX_Control(pDX, IDC_EDITOR_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_EDITOR_STATUS_LABEL, m_statusLabel);
    DDX_Control(pDX, IDC_EDITOR_EDITOR_LABEL, m_editorLabel);
}

// Replaces the template's placeholder by a toolbar with the same id, at the same left edge. The
// toolbar's own height decides the vertical place: with a placeholder from 10 to 50 and a bar 26
// high, alignBottom gives top 24, otherwise top is 10. Returns false if the placeholder, the
// window or the resource is not available.
bool CEditForm::CreateToolbar(CBCGToolBar& bar, UINT id, bool alignBottom)
{
    CWnd* placeholder = GetDlgItem(int(id));
    if (!placeholder)
        return false;
    CRect place;
    placeholder->GetWindowRect(&place);
    ScreenToClient(&place);
    // The position has to be read before this. The placeholder must go before the bar is created,
    // or two children would share the id and a lookup by id could find the wrong one.
    placeholder->DestroyWindow();
    if (!bar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOOLTIPS | CBRS_FLYBY, id))
        return false;
    // Owner and routing together send the button commands to this page's message map instead of
    // through the frame window.
    bar.SetOwner(this);
    bar.SetRouteCommandsViaFrame(FALSE);
    if (!bar.LoadToolBar(id))
        return false;
    const CSize size = bar.CalcFixedLayout(FALSE, TRUE);
    const int top = alignBottom ? place.bottom - size.cy : place.top;
    bar.SetWindowPos(nullptr, place.left, top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

void CEditForm::OnInitialUpdate()
{
    CVixFormView::OnInitialUpdate();
    // The toolbars in place of their placeholders.
    if (!CreateToolbar(m_mainBar, IDR_EDITOR_TOOLBAR_MAIN, true) ||
        !CreateToolbar(m_effectsBar, IDR_EDITOR_TOOLBAR_EFFECTS, false)) {
        // Leaving here keeps m_pEditor null, so the page shows but its commands do nothing.
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, E_FAIL);
        return;
    }
    m_progress.SetRange32(0, 100);
    m_progress.SetPos(0);

    const sonvix::FormLook& look = sonvix::ProgramFormLook();
    struct Section {
        CKWFLabel* label;
        UINT icon;
    };
    for (const Section& s : {Section{&m_statusLabel, IDP_ICON_EDITOR_STATUS}, Section{&m_editorLabel, IDP_ICON_EDITOR}}) {
        s.label->SetTransparent(true, false);
        s.label->SetFontBold(true, false);
        s.label->SetTextColors(look.labelTextColor, COLORREF(-1), COLORREF(-1));
        s.label->SetGradientBackground(2, look.labelBandColor, 0x00FFFFFF, look.labelBandHeight, 0);
        s.label->SetIconSpacing(2, false);
        s.label->LoadIcon(s.icon);
    }

    // The editor control with its events.
    HRESULT hr = VAVHelper::CreateControlInPlace(this, IDC_EDITOR_CONTROL, IDC_EDITOR_CONTROL, CLSID_VavEditor,
                                                 IID_IVavEditor, m_editorHost, reinterpret_cast<void**>(&m_pEditor));
    // The cast picks the event sink's base within this object; the address of the CEditForm itself
    // would not be a valid IDispatch pointer.
    if (SUCCEEDED(hr))
        hr = VAVHelper::Advise(m_pEditor, DIID_IVavEditorEvents, static_cast<IDispatch*>(this), &m_dwEditorCookie);
    if (FAILED(hr)) {
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, hr);
        // The control may exist although the event connection failed, so it is given up as a
        // whole: the rest of the code relies on a non-null m_pEditor also having its events.
        ReleaseEditor();
        return;
    }
    // Appearance only: the first failing call is traced and skips the remaining settings, but the
    // page keeps its editor and goes on to the layout.
    try {
        VAVHelper::Put(m_pEditor, VAV_ED_OPTION, 0);
        SubRef view{SubObject(VAV_ED_VIEW)};
        VAVHelper::Put(view.p, VAV_EDV_BACKCOLOR, long(look.panelColor));
        VAVHelper::Put(view.p, VAV_EDV_FRAMECOLOR, long(look.frameColor));
        VAVHelper::Put(view.p, VAV_EDV_GRIDCOLOR, long(look.frameColor));
        VAVHelper::Put(view.p, VAV_EDV_SELECTCOLOR, 0xB3E6FC);
        VAVHelper::Put(view.p, VAV_EDV_CURSORCOLOR, 0xB3E6FC);
        VAVHelper::Put(view.p, VAV_EDV_WAVECOLOR, 0x808080);
        SubRef settings{SubObject(VAV_ED_SETTINGS)};
        VAVHelper::Put(settings.p, VAV_EDS_OPTION, 2);
    } catch (const _com_error& e) {
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, e.Error());
    }

    // Layout.
    for (int id : {IDC_EDITOR_STATUS_LABEL, IDC_EDITOR_EDITOR_LABEL, IDC_EDITOR_NAME, IDC_EDITOR_FORMAT})
        BindControlByFactors(id, 0, 0, 1, 0);
    BindControlByFactors(IDC_EDITOR_CONTROL, 0, 0, 1, 1);
    BindControlByFactors(IDR_EDITOR_TOOLBAR_EFFECTS, 0, 1, 0, 0);
    BindControlByFactors(IDC_EDITOR_PROGRESS, 0, 1, 1, 0);
}

// May be called repeatedly, since the null pointer marks the work as done. The events are
// disconnected while the reference is still held, because Unadvise needs the object.
void CEditForm::ReleaseEditor()
{
    if (!m_pEditor)
        return;
    VAVHelper::Unadvise(m_pEditor, DIID_IVavEditorEvents, &m_dwEditorCookie);
    m_pEditor->Release();
    m_pEditor = nullptr;
}

IUnknown* CEditForm::SubObject(int slot)
{
    IDispatch* object = nullptr;
    VAVHelper::Call(m_pEditor, slot, &object);
    // A call can succeed and still hand out no object. Raising here lets callers use the result
    // without a null test, but they must be inside a try block.
    if (!object)
        VAVHelper::Raise(E_POINTER, slot);
    return object;
}

// ---- events -------------------------------------------------------------------------------

void CEditForm::OnEditorProgress(long percent)
{
    if (m_progress.GetSafeHwnd())
        m_progress.SetPos(int(std::clamp(percent, 0L, 100L)));
}

// The event can come during the save call or after it. During the call only a flag is set, and
// SaveDocument appends the tag once the call has succeeded. After it, m_bSaveRequested is still
// set and the tag is appended here.
void CEditForm::OnEditorFinished()
{
    if (m_progress.GetSafeHwnd())
        m_progress.SetPos(0);
    UpdateInformation();
    if (m_bSaving) {
        // The save call has not returned yet: its result decides (SaveDocument).
        m_bFinishedWhileSaving = true;
        return;
    }
    if (m_bSaveRequested)
        AppendTag();
    // Cleared so that the end of a later operation, such as an effect, does not append the tag a
    // second time.
    m_bSaveRequested = false;
}

// ---- editing, effects, zoom, transport ------------------------------------------------------

void CEditForm::Edit(int slot)
{
    try {
        VAVHelper::Call(m_pEditor, slot);
    } catch (const _com_error&) {
    }
}

// A negative value means "argument not given", so 0 is a real argument: a fade from 0 to 100
// passes both values, a level of 120 passes one, and reverse passes none. COM errors are
// swallowed, so the caller does not learn of a failure.
void CEditForm::Effect(int slot, long first, long second)
{
    try {
        SubRef effects{SubObject(VAV_ED_EFFECTS)};
        if (first < 0)
            VAVHelper::Call(effects.p, slot);
        else if (second < 0)
            VAVHelper::Call(effects.p, slot, first);
        else
            VAVHelper::Call(effects.p, slot, first, second);
    } catch (const _com_error&) {
    }
}

void CEditForm::OnEditCommand(UINT id)
{
    if (!m_pEditor || !m_bHasDocument)
        return;
    switch (id) {
    case ID_EDITOR_CUT: Edit(VAV_ED_CUT); break;
    case ID_EDITOR_COPY: Edit(VAV_ED_COPY); break;
    case ID_EDITOR_PASTE: Edit(VAV_ED_PASTE); break;
    case ID_EDITOR_UNDO: Edit(VAV_ED_UNDO); break;
    case ID_EDITOR_REDO: Edit(VAV_ED_REDO); break;
    default: return;
    }
    m_bModified = true;
    UpdateInformation();
}

void CEditForm::OnZoomCommand(UINT id)
{
    if (!m_pEditor || !m_bHasDocument)
        return;
    // The message map sends only ids 3009 to 3011 here, so whatever is neither zoom in nor zoom
    // out is the default view.
    Edit(id == ID_EDITOR_ZOOM_IN ? VAV_ED_ZOOM_IN : id == ID_EDITOR_ZOOM_OUT ? VAV_ED_ZOOM_OUT : VAV_ED_DEFAULT_VIEW);
}

void CEditForm::OnEffectCommand(UINT id)
{
    if (!m_pEditor || !m_bHasDocument)
        return;
    switch (id) {
    case ID_EDITOR_LEVEL_UP: Effect(VAV_EDE_LEVEL, 120); break;
    case ID_EDITOR_LEVEL_DOWN: Effect(VAV_EDE_LEVEL, 80); break;
    case ID_EDITOR_SILENCE: Effect(VAV_EDE_SILENCE); break;
    case ID_EDITOR_FADE_IN: Effect(VAV_EDE_FADE, 0, 100); break;
    case ID_EDITOR_FADE_OUT: Effect(VAV_EDE_FADE, 100, 0); break;
    case ID_EDITOR_INVERT: Effect(VAV_EDE_INVERT); break;
    case ID_EDITOR_NORMALIZE: Effect(VAV_EDE_NORMALIZE, 80, 1); break;
    case ID_EDITOR_REVERSE: Effect(VAV_EDE_REVERSE); break;
    default: return;
    }
    m_bModified = true;
    UpdateInformation();
}

// Returns true when it has used up the command. While paused, both Play and Pause therefore only
// resume, and neither starts playback anew nor pauses again.
bool CEditForm::ResumeIfPaused()
{
    if (!m_bPaused)
        return false;
    Edit(VAV_ED_RESUME);
    m_bPaused = false;
    return true;
}

void CEditForm::OnPlay()
{
    if (!m_pEditor || ResumeIfPaused())
        return;
    try {
        VAVHelper::Call(m_pEditor, VAV_ED_PLAY, 1L);
    } catch (const _com_error&) {
    }
    UpdateInformation();  // a recording that ran is in the document now
}

void CEditForm::OnPause()
{
    if (!m_pEditor || ResumeIfPaused())
        return;
    try {
        VAVHelper::Call(m_pEditor, VAV_ED_PAUSE);
        // Reached only if the call did not raise. That is why Edit, which hides errors, is not
        // used here: a failed pause must not turn the next Play into a resume.
        m_bPaused = true;
    } catch (const _com_error&) {
    }
}

void CEditForm::OnStop()
{
    if (!m_pEditor)
        return;
    Edit(VAV_ED_STOP);
    // Without this the next Play would try to resume what has been stopped.
    m_bPaused = false;
    UpdateInformation();  // a recording that ran is in the document now
}

void CEditForm::OnRecord()
{
    if (!m_pEditor)
        return;
    // Recording needs a document to go into. NewDocument reports failure only by leaving
    // m_bHasDocument false, hence the second test. It also clears m_bModified, so the flag is set
    // after it, below.
    if (!m_bHasDocument) {
        NewDocument();
        if (!m_bHasDocument)
            return;
    }
    try {
        VAVHelper::Call(m_pEditor, VAV_ED_RECORD, 2L);
        m_bModified = true;
    } catch (const _com_error&) {
    }
    UpdateInformation();
}

// Enables without condition; the tests for an editor and a document are in the command handlers.
void CEditForm::OnUpdateToolbar(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

LRESULT CEditForm::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    // FALSE keeps MFC from disabling controls that have no command handler.
    UpdateDialogControls(this, FALSE);
    return 0;
}

// ---- information fields ---------------------------------------------------------------------

// The fields follow the document: after New and Open, and after every command that may have
// changed its length (edits, effects, the end of a recording, an operation of the control).
void CEditForm::UpdateInformation()
{
    if (!m_pEditor || !m_bHasDocument)
        return;
    if (CWnd* name = GetDlgItem(IDC_EDITOR_NAME)) {
        CRect rc;
        name->GetClientRect(&rc);
        char shown[MAX_PATH + 1] = {};
        // PathCompactPathA shortens in place and expects a buffer of at least MAX_PATH characters,
        // so it works on a copy and m_strPath stays whole for later use.
        lstrcpynA(shown, m_strPath, sizeof shown);
        if (CDC* dc = name->GetDC()) {
            // The path is measured with the font selected in the DC, so the field's own font must
            // be in place for the result to fit. The old font goes back before the DC is released.
            CFont* old = dc->SelectObject(name->GetFont());
            ::PathCompactPathA(dc->GetSafeHdc(), shown, UINT(rc.Width()));
            dc->SelectObject(old);
            name->ReleaseDC(dc);
        }
        SetDlgItemTextIfChanged(this, IDC_EDITOR_NAME, shown);
    }
    // Built in steps so that an error leaves what was reached: nothing if the format cannot be
    // read, the format alone if the length cannot. With 2500 ms the added part begins " 2.50 sec;
    // ", followed by the sample count and its word.
    CString text;
    try {
        SubRef format{SubObject(VAV_ED_FORMAT)};
        // The string belongs to the caller: it is copied into text and then freed, and a null one
        // counts as empty.
        BSTR description = nullptr;
        VAVHelper::Call(format.p, VAV_EDF_TEXT, &description);
        text = description ? CString(description) : CString();
        ::SysFreeString(description);
        text.Trim();
        SubRef info{SubObject(VAV_ED_INFO)};
        const long samples = VAVHelper::Get(info.p, VAV_EDI_SAMPLES);
        long ms = 0;
        VAVHelper::Call(info.p, VAV_EDI_MILLISECONDS, samples, &ms);
        CString length, samplesText;
        length.Format("%.2f sec", double(ms) / 1000.0);
        samplesText.LoadString(IDS_EDITOR_SAMPLES);
        CString count;
        count.Format("%d", int(samples));
        text += " " + length + "; " + count + " " + samplesText;
    } catch (const _com_error&) {
    }
    SetDlgItemTextIfChanged(this, IDC_EDITOR_FORMAT, text);
}

void CEditForm::OnDestroy()
{
    if (m_pEditor) {
        // Must come first, as saving needs the live control. The result is ignored because
        // destruction can no longer be cancelled; with true the question offers only yes and no.
        AskToSave(true);
        ReleaseEditor();
    }
    CVixFormView::OnDestroy();
}
