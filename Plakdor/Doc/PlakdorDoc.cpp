// The label document: parts, active part, edit controller, commands and the ".pkd" file.
#include "PlakdorDoc.h"

#include "ObjectRefs.h"
#include "PictureObject.h"
#include "PkdLayout.h"
#include "RichTextObject.h"
#include "SerialNumberObject.h"
#include "ShapeObjects.h"
#include "TextEffectObject.h"

#include <afxframe.h>
#include <afxwin.h>

#include <vector>

// Ties four label parts to one edit controller, the toolbox and the stored file. Edits go through
// the controller, which must be pointed at the active part first; saving walks the parts in index
// order, and loading scans the whole file before it builds objects into them. Rich text lives in
// windows of the view, so parts need a view before objects are read and must be emptied before
// that view goes. The bytes a save would write also serve as the measure of whether the label has
// changed.
IMPLEMENT_DYNCREATE(CPlakdorDoc, CDocument)

BEGIN_MESSAGE_MAP(CPlakdorDoc, CDocument)
    ON_COMMAND(CPlakdorDoc::kCmdUndo, OnEditUndo)
    ON_COMMAND(CPlakdorDoc::kCmdRedo, OnEditRedo)
    ON_COMMAND_RANGE(CPlakdorDoc::kCmdPartFirst, CPlakdorDoc::kCmdPartFirst + 3, OnPart)
    ON_UPDATE_COMMAND_UI_RANGE(CPlakdorDoc::kCmdPartFirst, CPlakdorDoc::kCmdPartFirst + 3, OnUpdatePart)
END_MESSAGE_MAP()

namespace {

// A label document is read whole before objects are built; nothing near this size is a
// label document (the objects store paths, not images).
constexpr ULONGLONG kMaxFileBytes = 256ull << 20;

// Reads in 64 KB chunks until one comes back short. A file of exactly 65536 bytes takes two reads,
// the second returning 0. The limit is tested before reading, to refuse a large file early, and
// again after each chunk, so it holds whatever length was reported.
std::vector<BYTE> ReadRest(CArchive& ar)
{
    std::vector<BYTE> data;
    const LONGLONG known = ar.GetRemaining();
    if (known > LONGLONG(kMaxFileBytes))
        AfxThrowArchiveException(CArchiveException::badSchema);
    BYTE chunk[65536];
    for (;;) {
        const UINT n = ar.Read(chunk, sizeof chunk);
        data.insert(data.end(), chunk, chunk + n);
        if (data.size() > kMaxFileBytes)
            AfxThrowArchiveException(CArchiveException::badSchema);
        if (n < sizeof chunk)
            break;
    }
    return data;
}

// Reads one record with the object's own reader from its place in the file; the reader
// must take exactly the record.
void ReadRecord(CLabelObject* o, const std::vector<BYTE>& data, size_t begin, size_t end)
{
    // The memory file lies directly over the record's bytes without copying them; loading does not
    // write, so the const_cast is harmless. Its length stops the reader from running into the next
    // record.
    CMemFile file(const_cast<BYTE*>(data.data()) + begin, UINT(end - begin));
    CArchive ar(&file, CArchive::load);
    try {
        o->Serialize(ar);
    } catch (CException*) {
        // Abort closes the archive without throwing, so the first exception is the one that
        // reaches the caller.
        ar.Abort();
        throw;
    }
    // Asked before Close, which detaches the archive from its file. Bytes left over mean that the
    // object's reader and the layout scan disagree about the record's length.
    const LONGLONG left = ar.GetRemaining();
    ar.Close();
    if (left != 0)
        AfxThrowArchiveException(CArchiveException::badSchema);
}

// Objects whose inner rich text window could not be made are not usable (they would also
// be stored without their inner record).
bool HasWindows(CLabelObject* o)
{
    // For these two kinds the inner rich text object is the test; other kinds need only exist, and
    // null counts as unusable.
    if (auto* te = dynamic_cast<CTextEffectObject*>(o))
        return te->Inner() != nullptr;
    if (auto* sn = dynamic_cast<CSerialNumberObject*>(o))
        return sn->Inner() != nullptr;
    return o != nullptr;
}

} // namespace

CPlakdorDoc::CPlakdorDoc()
{
    // A part's index is its place in the file and its offset from kCmdPartFirst.
    for (int i = 0; i < kPartCount; ++i)
        m_parts[i] = std::make_unique<CLabelPage>(i);
    m_active = m_parts[0].get();
    m_controller.SetPart(m_active);
}

CPlakdorDoc::~CPlakdorDoc()
{
    // The undo history and the clipboard hold objects too, so both let go before the parts do.
    // Otherwise a rich text window could outlive the document's parts.
    m_controller.Reset();
    CLabelClipboard::Get().ForgetWindow(nullptr);
    for (auto& p : m_parts)
        p->Clear();
}

CLabelPage* CPlakdorDoc::Part(int index) const
{
    return index >= 0 && index < kPartCount ? m_parts[index].get() : nullptr;
}

void CPlakdorDoc::SetToolbox(ILabelToolbox* toolbox)
{
    m_toolbox = toolbox;
    for (auto& p : m_parts)
        p->SetToolbox(toolbox);
}

void CPlakdorDoc::ApplyToolboxProps()
{
    CObjectProps p;
    if (!m_toolbox || !m_toolbox->CurrentProps(p))
        return;
    // The controller may still point at another part, so it is set before the properties are
    // applied.
    m_controller.SetPart(m_active);
    m_controller.ApplyProps(p);
}

// A new or opened label takes nothing of the one before: the record the toolbox and the
// parts hand the next object carries the text of the object last made or selected (a text
// effect's words, a serial number's text, a picture's path) and the tool armed for it.
void CPlakdorDoc::ForgetPreviousLabel()
{
    CObjectProps p;
    const bool fromToolbox = m_toolbox && m_toolbox->CurrentProps(p);
    for (auto& part : m_parts) {
        // With a toolbox, the parts share its one record; without one, each keeps its own record,
        // less text and tool.
        CObjectProps& q = fromToolbox ? p : part->props;
        q.text.Empty();
        q.tool = kToolSelect;
        part->props = q;
    }
    // The emptied record has to be in the toolbox before ApplyToolboxProps reads it back, or the
    // old text would return to the active part.
    if (fromToolbox)
        m_toolbox->ShowProps(p);
    ApplyToolboxProps();
}

void CPlakdorDoc::SetActivePart(int index)
{
    CLabelPage* part = Part(index);
    if (!part)
        return;
    // The selection is dropped while m_active still names the part being left. An index outside 0
    // to 3 has already returned and changes nothing.
    m_active->DropSelection();
    m_active = part;
    if (!m_active->GetPartView())
        GiveFirstView();
    ApplyToolboxProps();
    UpdateAllViews(nullptr);
}

CEditController* CPlakdorDoc::GetController(CView* view)
{
    // Fetching the controller counts as a possible edit. That is coarse, but IsModified compares
    // the stored bytes before it reports a change.
    SetModifiedFlag();
    m_controller.SetPart(m_active);
    m_controller.SetView(view);
    if (view)
        m_active->SetView(view);
    return &m_controller;
}

void CPlakdorDoc::SetSerialIndex(int n)
{
    for (auto& p : m_parts)
        p->SetSerialIndex(n);
}

void CPlakdorDoc::ViewGoing(CView* view)
{
    // History and clipboard release their objects while the view still exists, since closing a
    // rich text window is what frees it.
    m_controller.Reset();
    if (m_controller.View() == view)
        m_controller.SetView(nullptr);
    CLabelClipboard::Get().ForgetWindow(view);
    for (auto& p : m_parts) {
        // Parts with no view are emptied along with those shown in this one. Clear comes before
        // SetView(nullptr), so objects go while the part still knows its view.
        if (p->GetPartView() == view || !p->GetPartView()) {
            p->Clear();
            p->SetView(nullptr);
        }
    }
}

void CPlakdorDoc::PreCloseFrame(CFrameWnd* pFrame)
{
    // Works on a copy, so the loop does not depend on the document's view list staying unchanged.
    const std::vector<CView*> views = m_viewList;
    for (CView* v : views)
        if (v && v->GetParentFrame() == pFrame)
            ViewGoing(v);
    CDocument::PreCloseFrame(pFrame);
}

void CPlakdorDoc::GiveFirstView()
{
    POSITION pos = GetFirstViewPosition();
    CView* view = pos ? GetNextView(pos) : nullptr;
    if (!view)
        return;
    for (auto& p : m_parts)
        p->SetView(view);
}

void CPlakdorDoc::ClearAll()
{
    // Reset comes first so that the history no longer holds objects of the parts being emptied.
    m_controller.Reset();
    for (auto& p : m_parts)
        p->Clear();
    m_active = m_parts[0].get();
    m_controller.SetPart(m_active);
}

void CPlakdorDoc::DeleteContents() { ClearAll(); }

BOOL CPlakdorDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    ClearAll();
    GiveFirstView();
    ForgetPreviousLabel();
    // Taken last, so the cleared label is the state later edits are compared with.
    KeepStoredState();
    return TRUE;
}

BOOL CPlakdorDoc::OnOpenDocument(LPCSTR lpszPathName)
{
    if (!CDocument::OnOpenDocument(lpszPathName))
        return FALSE;
    // By now the base class has run Serialize, so the state kept is what the rebuilt objects would
    // store, not the file's own bytes. A file that would be written back differently therefore
    // does not open as modified.
    KeepStoredState();
    return TRUE;
}

BOOL CPlakdorDoc::OnSaveDocument(LPCSTR lpszPathName)
{
    if (!CDocument::OnSaveDocument(lpszPathName))
        return FALSE;
    KeepStoredState();
    return TRUE;
}

// Stores the parts into memory exactly as Serialize does. An empty label gives 32 bytes: four
// parts, each with a background flag and a count of 4 bytes.
bool CPlakdorDoc::StoredBytes(std::vector<BYTE>& out)
{
    CMemFile file;
    try {
        CArchive ar(&file, CArchive::store);
        for (auto& p : m_parts)
            StorePart(ar, p.get());
        // Close flushes the archive's buffer; the file's length is complete only after it.
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    out.resize(size_t(file.GetLength()));
    file.SeekToBegin();
    return out.empty() || file.Read(out.data(), UINT(out.size())) == out.size();
}

void CPlakdorDoc::KeepStoredState()
{
    // An empty state differs from the bytes of a successful store, so after a failure here a
    // flagged document counts as modified.
    if (!StoredBytes(m_storedState))
        m_storedState.clear();
}

BOOL CPlakdorDoc::IsModified()
{
    if (!CDocument::IsModified())
        return FALSE;
    std::vector<BYTE> now;
    // A failed store also reports a change, so unsaved work is not passed over silently. An edit
    // that was undone back to the same bytes reports none.
    return !StoredBytes(now) || now != m_storedState;
}

// ---- commands -------------------------------------------------------------------------------

void CPlakdorDoc::OnEditUndo()
{
    CLabelPage* parts[kPartCount];
    for (int i = 0; i < kPartCount; ++i)
        parts[i] = m_parts[i].get();
    m_controller.SetPart(m_active);
    m_controller.Undo(parts, kPartCount);
    UpdateAllViews(nullptr);
}

void CPlakdorDoc::OnEditRedo()
{
    CLabelPage* parts[kPartCount];
    for (int i = 0; i < kPartCount; ++i)
        parts[i] = m_parts[i].get();
    m_controller.SetPart(m_active);
    m_controller.Redo(parts, kPartCount);
    UpdateAllViews(nullptr);
}

void CPlakdorDoc::OnPart(UINT id) { SetActivePart(int(id - kCmdPartFirst)); }

void CPlakdorDoc::OnUpdatePart(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(int(pCmdUI->m_nID - kCmdPartFirst) == m_active->Index() ? 1 : 0);
}

// ---- the file ---------------------------------------------------------------------------------

void CPlakdorDoc::StorePart(CArchive& ar, CLabelPage* part)
{
    // The order written here is the one ScanPkd walks: flag, background record, count, then a type
    // id and record for each object. A change on one side needs the same change on the other.
    CPictureObject* bg = part->Background();
    ar << int(bg ? 1 : 0);
    if (bg)
        bg->Serialize(ar);
    const std::vector<CLabelObject*>& objects = part->ZOrder();
    ar << int(objects.size());
    for (CLabelObject* o : objects) {
        ar << int(o->TypeId());
        o->Serialize(ar);
    }
}

void CPlakdorDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        for (auto& p : m_parts)
            StorePart(ar, p.get());
        return;
    }
    LoadFile(ar);
}

void CPlakdorDoc::LoadFile(CArchive& ar)
{
    const std::vector<BYTE> data = ReadRest(ar);
    PkdLayout layout;
    // The scan comes before anything is built, so a damaged length or count is refused without
    // creating objects.
    if (!ScanPkd(data.data(), data.size(), layout))
        AfxThrowArchiveException(CArchiveException::badSchema);
    ClearAll();
    // Rich text windows live in the view: every part knows it before anything is read,
    // also when a file is the first thing the program opens.
    GiveFirstView();
    for (int i = 0; i < kPartCount; ++i) {
        CLabelPage* part = m_parts[i].get();
        const PkdPartLayout& pl = layout.parts[i];
        if (pl.hasBackground) {
            auto* bg = new CPictureObject;
            // The part takes the picture before its record is read, so it is not lost if reading
            // throws. PutBackground does not reload, hence the Reload once the record is in.
            part->PutBackground(bg);
            ReadRecord(bg, data, pl.backgroundBegin, pl.backgroundEnd);
            bg->Reload();
        }
        for (const PkdObjectSpan& span : pl.objects) {
            switch (span.typeId) {
            case kTypeRect: case kTypeEllipse: case kTypeLine: case kTypePicture: {
                CLabelObject* o = span.typeId == kTypeRect      ? static_cast<CLabelObject*>(new CRectObject)
                                  : span.typeId == kTypeEllipse ? static_cast<CLabelObject*>(new CEllipseObject)
                                  : span.typeId == kTypeLine    ? static_cast<CLabelObject*>(new CLineObject)
                                                                : static_cast<CLabelObject*>(new CPictureObject);
                // Appended before reading for the same reason: the part then holds the object if
                // ReadRecord throws.
                part->AppendObject(o);
                ReadRecord(o, data, span.begin, span.end);
                o->Reload();
                break;
            }
            case kTypeRichText: {
                // The 20 by 20 rect is a placeholder; the record brings its own.
                CRichTextObject* rt = CRichTextObject::CreateIn(part, CRect(0, 0, 20, 20));
                if (!rt)
                    AfxThrowArchiveException(CArchiveException::genericException);
                part->AppendObject(&rt->Part());
                ReadRecord(&rt->Part(), data, span.begin, span.end);
                break;
            }
            case kTypeTextEffect: case kTypeSerial: {
                CLabelObject* o = span.typeId == kTypeTextEffect ? static_cast<CLabelObject*>(new CTextEffectObject)
                                                                 : static_cast<CLabelObject*>(new CSerialNumberObject);
                part->AppendObject(o);
                // The inner rich text must exist before reading, because the record goes on into
                // it.
                const BOOL attached = span.typeId == kTypeTextEffect
                                          ? static_cast<CTextEffectObject*>(o)->AttachPart(part)
                                          : static_cast<CSerialNumberObject*>(o)->AttachPart(part);
                if (!attached)
                    AfxThrowArchiveException(CArchiveException::genericException);
                ReadRecord(o, data, span.begin, span.end);
                // Set after reading, as the record carries a type field of its own; the id in
                // front of the record decides.
                o->type = span.typeId;
                break;
            }
            // Nothing is appended, so a stored count of 5 with one such id is saved again as 4.
            default:
                break;  // an id without a record counts as one object
            }
        }
    }
    ForgetPreviousLabel();
    RebuildAfterLoad();
    m_controller.Reset();
    m_active = m_parts[0].get();
    m_controller.SetPart(m_active);
}

void CPlakdorDoc::RebuildAfterLoad()
{
    // Every object but rich text is built again through its copy, so that what depends on
    // the properties read (serial values, text effect renderings) follows them.
    for (auto& p : m_parts) {
        CLabelPage* part = p.get();
        part->DropSelection();
        // A copy of the list, since ReplaceObject changes the z-order being walked.
        const std::vector<CLabelObject*> objects = part->ZOrder();
        for (CLabelObject* o : objects) {
            CLabelObject* held = o;
            if (o->TypeId() != kTypeRichText) {
                held = o->Copy();
                if (!HasWindows(held)) {
                    // Nobody holds the fresh copy yet, and Release ignores objects never held, so
                    // it is destroyed directly.
                    if (held)
                        LabelRefs::Destroy(held);
                    AfxThrowArchiveException(CArchiveException::genericException);
                }
                part->ReplaceObject(o, held);
            }
            // From here on the code uses held, because the replaced object may already be gone.
            // Rich text, which stays in place, gets the same resets.
            held->historyHeld = 1;
            held->SetSelected(FALSE);
            held->SetActive(FALSE);
            held->props.toolboxLink = m_toolbox;
        }
    }
}
