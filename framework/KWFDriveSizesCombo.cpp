// The medium size chooser and its in-place editor.
#include "KWFDriveSizesCombo.h"

#include <cstdlib>
#include <cstring>

#include "KWFAppUtil.h"
#include "res/KWFResource.h"

namespace {
// The editor is deleted once its own messages are done.
const UINT WM_DELETE_SIZE_EDITOR = WM_APP + 0x468;
const char kEditorClass[] = "KWFInnerDriveSizes";

// The static initializer runs once, at the first call. A class that already exists counts as
// registered, and if registration fails, the window creation in Show fails and reports it.
LPCSTR EditorClass() {
  static bool registered = [] {
    WNDCLASSA wc{};
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kEditorClass;
    return ::RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  (void)registered;
  return kEditorClass;
}
}  // namespace

// ---- the editor ---------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CKWFInnerDriveSizesCombo, CWnd)
  ON_WM_ACTIVATE()
END_MESSAGE_MAP()

CKWFInnerDriveSizesCombo::CKWFInnerDriveSizesCombo(CKWFDriveSizesCombo* chooser, int fixedUnit)
    : m_nFixedUnit(fixedUnit), m_pChooser(chooser) {
  // The number field catches Enter and Escape itself and needs the way back to Done.
  m_Number.m_pOwner = this;
}

CKWFInnerDriveSizesCombo::~CKWFInnerDriveSizesCombo() {
  // Destroying the window can deactivate it, and OnActivate would then call Done. With the flag
  // set, no message goes to a chooser that may itself be in destruction.
  m_bDone = true;  // destruction is not an answer
  if (m_hWnd) DestroyWindow();
}

// Lays a popup window over the chooser's rectangle, with the number field on the left and the unit
// list on the right. After FALSE a window may already exist; the caller deletes the object, and
// the destructor destroys the window.
BOOL CKWFInnerDriveSizesCombo::Show() {
  // The dialog that holds the chooser (the chooser may sit in a form inside it).
  m_pDialog = m_pChooser->GetTopLevelParent();
  CRect rc;
  m_pChooser->GetWindowRect(&rc);
  if (!CreateEx(0, EditorClass(), "", WS_POPUP | WS_CLIPCHILDREN, rc.left, rc.top, rc.Width(), rc.Height(),
                m_pDialog ? m_pDialog->GetSafeHwnd() : nullptr, nullptr))
    return FALSE;
  const int unitWidth = 38;
  CRect number(0, 0, rc.Width() - unitWidth, rc.Height());
  // The height of a combo box includes its opened list, so the extra 100 pixels are room for the
  // units.
  CRect unit(rc.Width() - unitWidth, 0, rc.Width(), rc.Height() + 100);
  if (!m_Number.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, number, this, 1125) ||
      !m_Unit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, unit, this, 1126))
    return FALSE;
  CFont* font = m_pChooser->GetFont();
  m_Number.SetFont(font);
  m_Unit.SetFont(font);
  // Relies on consecutive text ids and an unsorted list: the row index is the unit that
  // ParseSizeText takes, 0 for bytes up to 3 for GB.
  for (UINT id = IDS_KWF_B; id <= IDS_KWF_GB; ++id) m_Unit.AddString(LoadText(id));
  if (m_nFixedUnit >= 0 && m_nFixedUnit <= 3) {
    m_Unit.SetCurSel(m_nFixedUnit);
    m_Unit.EnableWindow(FALSE);
  } else {
    m_Unit.SetCurSel(2);
  }
  ModifyStyle(WS_DLGFRAME, 0, SWP_FRAMECHANGED);
  ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
  ShowWindow(SW_SHOWNOACTIVATE);
  RedrawWindow();
  // The editor must really become active, because losing the activation is what ends it when the
  // user clicks elsewhere.
  SetForegroundWindow();
  m_Number.SetFocus();
  return TRUE;
}

// Returns the size in bytes, or 0 for empty text, a character that is not a digit, no valid unit
// or an overflow. "4" with unit 3 gives 4 * 1073741824 = 4294967296. The chooser takes 0 as no
// answer.
LONGLONG CKWFInnerDriveSizesCombo::ParseSizeText(LPCSTR text, int unit) {
  if (!text || !*text || unit < 0 || unit > 3) return 0;
  const unsigned long long limit = 0x7FFFFFFFFFFFFFFFull;
  unsigned long long value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    const unsigned digit = static_cast<unsigned>(*p - '0');
    // Tests before multiplying, since the product itself could already have wrapped around.
    if (value > (limit - digit) / 10) return 0;  // beyond 63 bits
    value = value * 10 + digit;
  }
  const unsigned long long factor = 1ull << (10 * unit);
  // The same kind of test for the unit: with unit 3 the largest number allowed is 8589934591.
  if (value > limit / factor) return 0;
  return static_cast<LONGLONG>(value * factor);
}

void CKWFInnerDriveSizesCombo::ParseSize() {
  CString text;
  m_Number.GetWindowText(text);
  // An empty field leaves m_llSize as it was.
  if (text.IsEmpty()) return;
  m_llSize = ParseSizeText(text, m_Unit.GetCurSel());
}

// The flag is set before the message is sent because the chooser hides the editor while handling
// it. That deactivates the window and leads back here through OnActivate. SendMessage returns only
// after the chooser has read m_llSize.
void CKWFInnerDriveSizesCombo::Done(bool takeSize) {
  if (m_bDone) return;
  m_bDone = true;
  if (takeSize) ParseSize();
  if (m_pChooser && ::IsWindow(m_pChooser->GetSafeHwnd())) m_pChooser->SendMessage(WM_SIZE_EDIT_DONE);
}

void CKWFInnerDriveSizesCombo::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CWnd::OnActivate(nState, pWndOther, bMinimized);
  // Clicking elsewhere accepts the number just as Enter does; Escape is the way to discard it.
  if (nState == WA_INACTIVE) Done(true);
}

LRESULT CKWFInnerDriveSizesCombo::CNumberEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Without this answer the dialog's keyboard handling would take Enter and Escape before the
  // field sees them.
  if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  if (message == WM_KEYDOWN) {
    switch (wParam) {
      case VK_RETURN: m_pOwner->Done(true); return 0;
      case VK_ESCAPE: m_pOwner->Done(false); return 0;
      case VK_END: case VK_HOME: case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
      case VK_DELETE: case VK_BACK:
        break;
      default:
        // Lets the digits of both key rows through. Shift with a digit key passes too, but the
        // character it makes is stopped in the WM_CHAR branch.
        if ((wParam >= '0' && wParam <= '9') || (wParam >= VK_NUMPAD0 && wParam <= VK_NUMPAD9)) break;
        return 0;  // swallowed
    }
  } else if (message == WM_CHAR) {
    // Only digits (and Backspace) become text; the keys swallowed above still make
    // characters when the message loop translates them.
    if (!((wParam >= '0' && wParam <= '9') || wParam == VK_BACK)) return 0;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}

// ---- the chooser --------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CKWFDriveSizesCombo, CComboBox)
  ON_CONTROL_REFLECT(CBN_SELCHANGE, OnSelChange)
  ON_MESSAGE(WM_SIZE_EDIT_DONE, OnEditDone)
  ON_MESSAGE(WM_DELETE_SIZE_EDITOR, OnDeleteEditor)
END_MESSAGE_MAP()

CKWFDriveSizesCombo::CKWFDriveSizesCombo() = default;

// An editor still open goes with the chooser; its destructor sends no answer.
CKWFDriveSizesCombo::~CKWFDriveSizesCombo() { delete m_pEditor; }

// Uses the largest unit that divides the size without a rest, so the text is exact: 1536 bytes
// stay 1536 B, 1572864 become 1536 KB and 734003200 become 700 MB.
CString CKWFDriveSizesCombo::FormatCustomSize(LONGLONG size) {
  UINT id;
  LONGLONG shown;
  if (size % 1024) {
    id = IDS_KWF_CUSTOM_SIZE_B, shown = size;
  } else if (size % (1LL << 20)) {
    id = IDS_KWF_CUSTOM_SIZE_KB, shown = size / 1024;
  } else if (size % (1LL << 30)) {
    id = IDS_KWF_CUSTOM_SIZE_MB, shown = size >> 20;
  } else {
    id = IDS_KWF_CUSTOM_SIZE_GB, shown = size >> 30;
  }
  // The texts say "%d": the whole 64-bit number takes its place.
  CString number;
  number.Format("%lld", static_cast<long long>(shown));
  CString text = LoadText(id);
  text.Replace("%d", number);
  return text;
}

// With a baseId, that text holds the number of entries, and the texts after it hold a size in
// bytes, a blank and the label. The last entry is the custom one: it shows currentSize if that is
// above 0, and is left out if there is none and editing is off. Without a baseId the list has one
// row with the current size.
void CKWFDriveSizesCombo::FillSizes(UINT baseId, LONGLONG currentSize, bool editable) {
  m_bEditable = editable;
  ResetContent();
  m_Sizes.clear();
  if (baseId) {
    m_bHasTable = true;
    const long count = strtol(LoadText(baseId), nullptr, 10);
    for (long i = 0; i < count && i < 1000; ++i) {
      const CString entry = LoadText(baseId + 1 + static_cast<UINT>(i));
      const int blank = entry.Find(' ');
      LONGLONG size = _strtoi64(entry, nullptr, 10);
      CString text = blank >= 0 ? entry.Mid(blank + 1) : CString();
      if (i == count - 1) {
        if (currentSize > 0) {
          text = FormatCustomSize(currentSize);
          size = currentSize;
        } else if (!editable) {
          break;
        }
      }
      const int index = AddString(text);
      // AddString may sort the row in, so the size goes to the same index and m_Sizes stays
      // parallel to the list.
      if (index >= 0) m_Sizes.insert(m_Sizes.begin() + index, size);
    }
    int select = 0;
    // The first match wins, so a current size that equals a table entry selects whichever of the
    // two rows comes first.
    for (size_t i = 0; i < m_Sizes.size(); ++i)
      if (m_Sizes[i] == currentSize) {
        select = static_cast<int>(i);
        break;
      }
    SetCurSel(GetCount() > 0 ? select : -1);
  } else {
    m_bHasTable = false;
    m_llCustomSize = currentSize;
    const int index = AddString(FormatCustomSize(currentSize));
    SetItemData(index, static_cast<DWORD_PTR>(currentSize >> 20));
    SetCurSel(0);
  }
  // The row to return to when the editor is cancelled or cannot open.
  m_nSelection = GetCurSel();
}

LONGLONG CKWFDriveSizesCombo::GetSelectedSize() const {
  const int sel = GetCurSel();
  if (sel < 0) return 0;
  if (!m_bHasTable) return m_llCustomSize;  // in bytes, as with a table
  return static_cast<size_t>(sel) < m_Sizes.size() ? m_Sizes[sel] : 0;
}

// In an editable chooser the last row opens the editor instead of being taken. m_nSelection keeps
// the previous row until OnEditDone has a usable size. Choosing the row again while an editor is
// open does nothing.
void CKWFDriveSizesCombo::OnSelChange() {
  const int sel = GetCurSel();
  if (m_bEditable && sel >= 0 && sel == GetCount() - 1) {
    if (m_pEditor) return;
    m_pEditor = new CKWFInnerDriveSizesCombo(this, m_nFixedUnit);
    if (!m_pEditor->Show()) {
      delete m_pEditor;
      m_pEditor = nullptr;
      SetCurSel(m_nSelection);
    }
    return;
  }
  m_nSelection = sel;
}

// Replaces a row's text by deleting and inserting it, which drops the selection; the caller has to
// select again.
void CKWFDriveSizesCombo::SetEntry(int index, LPCSTR text) {
  const DWORD_PTR data = GetItemData(index);
  DeleteString(index);
  InsertString(index, text);
  SetItemData(index, data);
}

LRESULT CKWFDriveSizesCombo::OnEditDone(WPARAM, LPARAM) {
  // Only the open editor's one answer counts.
  CKWFInnerDriveSizesCombo* editor = m_pEditor;
  if (!editor) return 0;
  // Cleared before the window is hidden, so a repeated message finds no editor and a new one can
  // be opened.
  m_pEditor = nullptr;
  const LONGLONG size = editor->m_llSize;
  // The editor's window goes now; the object once its own message has returned.
  editor->ShowWindow(SW_HIDE);
  // The call still runs inside the editor's Done, so deleting the object here would pull it away
  // under its own code. The posted message hands the pointer to OnDeleteEditor.
  PostMessage(WM_DELETE_SIZE_EDITOR, 0, reinterpret_cast<LPARAM>(editor));
  // Escape, an empty field and an invalid number end here when no size was set, and the earlier
  // row is selected again.
  if (size <= 0) {
    SetCurSel(m_nSelection);
  } else {
    const int last = GetCount() - 1;
    if (last >= 0) {
      SetEntry(last, FormatCustomSize(size));
      if (m_bHasTable) {
        // The stored size must follow the new text, because GetSelectedSize reads it from here and
        // not from the row.
        if (static_cast<size_t>(last) < m_Sizes.size()) m_Sizes[last] = size;
      } else {
        m_llCustomSize = size;
        SetItemData(last, static_cast<DWORD_PTR>(size >> 20));
      }
      SetCurSel(last);
      m_nSelection = last;
    }
  }
  SetFocus();
  return 0;
}

LRESULT CKWFDriveSizesCombo::OnDeleteEditor(WPARAM, LPARAM lParam) {
  delete reinterpret_cast<CKWFInnerDriveSizesCombo*>(lParam);
  return 0;
}
