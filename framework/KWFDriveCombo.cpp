// Drive choosers and the physical-drive document.
#include "KWFDriveCombo.h"

#include <afxdlgs.h>
#include <shlwapi.h>

#include <string>

#include "KWFAppUtil.h"
#include "KWFChooserUtil.h"
#include "KWFFileTool.h"
#include "KWFPathUtil.h"
#include "OptavoDevices.h"
#include "res/KWFResource.h"

namespace {
// Works on its own copy, so callers can append a backslash and a name without doubling the
// separator: "D:\" becomes "D:", and "\*.*" then gives "D:\*.*".
CString StripTrailingBackslashes(CString path) {
  while (path.GetLength() > 0 && path[path.GetLength() - 1] == '\\') path.Delete(path.GetLength() - 1);
  return path;
}

// Bit 7 lies in the lowest byte, which holds the lun in a packed address. The hard-disk entries
// 128 to 130 are 0x80 to 0x82 and have it set, so devices and these entries can share the item
// values as long as a lun stays below 128.
bool IsDeviceValue(DWORD value) { return (value & 0x80) == 0; }

std::string Decimal(ULONGLONG n) { return std::to_string(n); }
}  // namespace

// Example: port 1, path 0, target 3, lun 0 gives 0x01000300. The casts come before the shifts so
// that a high port value cannot run into the sign bit of an int.
DWORD PackDeviceAddress(const OptavoDeviceAddress& a) {
  return (DWORD(a.port) << 24) | (DWORD(a.path) << 16) | (DWORD(a.target) << 8) | DWORD(a.lun);
}

// The exact inverse of PackDeviceAddress: the BYTE casts cut off the higher bits, so 0x01000300
// gives 1, 0, 3, 0 again.
OptavoDeviceAddress UnpackDeviceAddress(DWORD v) {
  return OptavoDeviceAddress{BYTE(v >> 24), BYTE(v >> 16), BYTE(v >> 8), BYTE(v)};
}

// ---- CKWFDriveComboBox --------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CKWFDriveComboBox, CComboBox)

BEGIN_MESSAGE_MAP(CKWFDriveComboBox, CComboBox)
  ON_CONTROL_REFLECT_EX(CBN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

CKWFDriveComboBox::CKWFDriveComboBox(UINT dialogId, UINT qualifier)
    : m_nDialogId(dialogId), m_nQualifier(qualifier), m_pHandler(GetDeviceChangeHandler()) {
  if (m_pHandler) m_pHandler->AddObserver(this);
}

CKWFDriveComboBox::~CKWFDriveComboBox() {
  // Uses the handler stored by the constructor, so the chooser is taken off the same list it was
  // put on.
  if (m_pHandler) m_pHandler->RemoveObserver(this);
}

int CKWFDriveComboBox::FillDrives(int filter) {
  m_nFilter = filter;
  return FillDrives();
}

// Rebuilds the list from the device list and takes the selection from the profile, not from the
// row selected before. The result counts the devices found, even if a row could not be added.
int CKWFDriveComboBox::FillDrives() {
  ResetContent();
  const DWORD remembered = GetProfileIntByKey(MakeControlProfileKey(this, m_nDialogId, m_nQualifier), 0);
  std::vector<DeviceInfo> devices;
  Optavo::g_Devices.GetDevices(devices, m_nFilter);
  int select = 0;
  for (const DeviceInfo& d : devices) {
    const int index = AddString(d.m_strDisplayName);
    if (index < 0) continue;
    SetItemData(index, PackDeviceAddress(d.m_Address));
    if (PackDeviceAddress(d.m_Address) == remembered) select = index;
  }
  // SetCurSel sends no CBN_SELCHANGE, so filling does not overwrite the remembered choice. When
  // the remembered drive is gone the first one is shown, and a later refill can find the old one
  // again.
  if (GetCount() > 0) SetCurSel(select);
  return static_cast<int>(devices.size());
}

BOOL CKWFDriveComboBox::OnSelChange() {
  const int sel = GetCurSel();
  if (sel >= 0)
    WriteProfileIntByKey(MakeControlProfileKey(this, m_nDialogId, m_nQualifier), static_cast<int>(GetItemData(sel)));
  return FALSE;  // the dialog hears of it too
}

OptavoDeviceAddress CKWFDriveComboBox::GetSelectedDevice() const {
  const int sel = GetCurSel();
  if (sel < 0) return OptavoDeviceAddress{0xFF, 0xFF, 0xFF, 0xFF};
  return UnpackDeviceAddress(static_cast<DWORD>(GetItemData(sel)));
}

void CKWFDriveComboBox::OnDeviceChange(WPARAM wParam, LPARAM) {
  // The chooser registers in its constructor, before it has a window, so a notification can arrive
  // when there is no list to fill.
  if (!::IsWindow(GetSafeHwnd())) return;
  if (wParam == DBT_DEVNODES_CHANGED || wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE) FillDrives();
}

// ---- CKWFPhyDriveDoc ----------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CKWFPhyDriveDoc, CDocument)

CKWFPhyDriveDoc::CKWFPhyDriveDoc() = default;

void CKWFPhyDriveDoc::Serialize(CArchive& ar) {
  if (ar.IsStoring())
    ar << static_cast<DWORD>(m_nSelection);
  else
    ar >> m_nSelection;
}

// ---- sizes of hard-disk sources -----------------------------------------------------------
ULONGLONG GetFolderFilesSize(LPCSTR folder) {
  const CString pattern = StripTrailingBackslashes(folder ? folder : "") + "\\*.*";
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  ULONGLONG sum = 0;
  do {
    if (strcmp(found.cFileName, ".") == 0 || strcmp(found.cFileName, "..") == 0) continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // The size comes in two 32-bit halves: high 1 and low 0 mean 4294967296 bytes. The high half
    // must be widened before the shift.
    sum += (ULONGLONG(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return sum;
}

// Sums the files of one title set at a time and keeps the largest sum: sets of 1 GB and 5 GB give
// 5 GB. The size is set to 0 first, so it is defined even when the result is false.
bool GetLargestTitleSetSize(LPCSTR folder, ULONGLONG& size) {
  size = 0;
  bool any = false;
  const CString base = StripTrailingBackslashes(folder ? folder : "");
  for (int set = 1; set <= 99; ++set) {
    CString pattern;
    // The precision pads the number to two digits, so set 1 searches for "VTS_01_*".
    pattern.Format("%s\\VIDEO_TS\\VTS_%.02d_*", base.GetString(), set);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern, &found);
    // The first number without files ends the search, so sets behind a gap in the numbering are
    // not counted.
    if (find == INVALID_HANDLE_VALUE) break;
    ULONGLONG sum = 0;
    do {
      CString name = found.cFileName;
      name.MakeUpper();
      // Find is case-sensitive, hence the upper-case copy. A skipped file does not set the result
      // either, so a set with nothing but menu and backup files counts as none.
      if (name.Find("_0.VOB") >= 0 || name.Find(".BUP") >= 0) continue;
      sum += (ULONGLONG(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
      any = true;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    if (sum > size) size = sum;
  }
  return any;
}

void DescribeHardDiskSource(CKWFPhyDriveDoc* doc) {
  const CString path = doc->m_nSelection == KWF_PHYDRIVE_IMAGE ? doc->m_strImage : doc->m_strFolder;
  if (!path.IsEmpty()) {
    // An image is one file: its own size (a folder's files would give none).
    WIN32_FILE_ATTRIBUTE_DATA file;
    // A path whose attributes cannot be read is treated as a folder too; its search then finds
    // nothing and gives 0.
    const bool isFile = GetFileAttributesExA(path, GetFileExInfoStandard, &file) &&
                        !(file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    const ULONGLONG bytes =
        isFile ? (ULONGLONG(file.nFileSizeHigh) << 32) | file.nFileSizeLow : GetFolderFilesSize(path);
    doc->m_llSize = bytes;
    // Decimal megabytes, unlike the device branch of DescribeItem, which divides by 1048576.
    const ULONGLONG megabytes = bytes / 1000000;
    if (megabytes > 0) doc->m_strSize = CString(Decimal(megabytes).c_str()) + " " + LoadText(IDS_KWF_MB_SIZE);
  }
  // The name is the folder that holds the last path part: "D:\Films\Movie\VIDEO_TS" gives "Movie".
  // "D:\VIDEO_TS" has no second backslash to the left, so it gets the general text.
  const int last = path.ReverseFind('\\');
  const int before = last > 0 ? path.Left(last).ReverseFind('\\') : -1;
  if (before >= 0)
    doc->m_strName = path.Mid(before + 1, last - before - 1);
  else
    doc->m_strName = LoadText(IDS_KWF_HARD_DISK_CHOSEN);
}

// Changes the caller's path even when the result is false, so the path is meaningful to use only
// after true.
bool ResolveDvdFolder(CString& path) {
  path = StripTrailingBackslashes(path);
  CString upper = path;
  upper.MakeUpper();
  const bool named = upper.GetLength() >= 9 && upper.Right(9) == "\\VIDEO_TS";
  // A folder that already holds both files is taken as it is. Otherwise "D:\Movie" becomes
  // "D:\Movie\VIDEO_TS", while a path already ending in that name is not extended twice.
  if (!named && (!PathFileExistsA(path + "\\VIDEO_TS.IFO") || !PathFileExistsA(path + "\\VIDEO_TS.BUP")))
    path += "\\VIDEO_TS";
  return PathFileExistsA(path + "\\VIDEO_TS.IFO") && PathFileExistsA(path + "\\VIDEO_TS.BUP");
}

// ---- CKWFPhyDriveCombo --------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CKWFPhyDriveCombo, CComboBox)

namespace {
// Chooser objects that DDX_PhyDriveCombo made for a dialog's control: they go with it.
class CAutoPhyDriveCombo : public CKWFPhyDriveCombo {
 protected:
  // PostNcDestroy is the last call MFC makes for a window, so the object may delete itself here.
  // It must therefore be created with new.
  void PostNcDestroy() override { delete this; }
};
}  // namespace

// Devices come first, then the hard-disk entries that were asked for. No row is selected here: the
// caller does that, usually through DescribeItem, which also fills the document.
void CKWFPhyDriveCombo::Fill(int filter, bool hardDisk, bool folder, bool image, CKWFPhyDriveDoc* doc) {
  m_pDoc = doc;
  ResetContent();
  std::vector<DeviceInfo> devices;
  Optavo::g_Devices.GetDevices(devices, filter);
  auto add = [this](LPCSTR text, DWORD value) {
    const int index = AddString(text);
    if (index >= 0) SetItemData(index, value);
  };
  for (const DeviceInfo& d : devices) add(d.m_strDisplayName, PackDeviceAddress(d.m_Address));
  if (hardDisk) add(LoadText(IDS_KWF_USE_HARD_DISK_FOLDER), KWF_PHYDRIVE_HARD_DISK);
  // The stored path is shown only if the document has this entry selected and the folder is still
  // there; otherwise the row invites the user to choose. The image entry follows the same rule.
  if (folder)
    add(doc && doc->m_nSelection == KWF_PHYDRIVE_FOLDER && FolderExistsByFind(doc->m_strFolder)
            ? doc->m_strFolder
            : LoadText(IDS_KWF_CHOOSE_HARD_DISK_FOLDER),
        KWF_PHYDRIVE_FOLDER);
  if (image)
    add(doc && doc->m_nSelection == KWF_PHYDRIVE_IMAGE && PathExistsByFind(doc->m_strImage)
            ? doc->m_strImage
            : LoadText(IDS_KWF_CHOOSE_IMAGE_FILE),
        KWF_PHYDRIVE_IMAGE);
}

int CKWFPhyDriveCombo::FindValue(DWORD value) const {
  for (int i = 0; i < GetCount(); ++i)
    if (static_cast<DWORD>(GetItemData(i)) == value) return i;
  return -1;
}

void CKWFPhyDriveCombo::ResetEntry(DWORD value, UINT textId) { SetEntryText(value, LoadText(textId)); }

// A combo box cannot change a row's text in place, so the row is deleted and inserted again. That
// loses its item value and its selection, and both are put back. InsertString does not sort, so
// the index stays valid for callers such as ShowImage.
void CKWFPhyDriveCombo::SetEntryText(DWORD value, const CString& text) {
  const int index = FindValue(value);
  if (index < 0) return;
  const int sel = GetCurSel();
  DeleteString(index);
  InsertString(index, text);
  SetItemData(index, value);
  if (sel == index) SetCurSel(index);
}

void CKWFPhyDriveCombo::ShowImage(const CString& path) {
  const int index = FindValue(KWF_PHYDRIVE_IMAGE);
  if (index < 0 || path.IsEmpty()) return;
  SetEntryText(KWF_PHYDRIVE_IMAGE, path);
  SetCurSel(index);
  if (m_pDoc) m_pDoc->m_strImage = path;
}

// Copies what is known about the row into the document and selects the row. A hard-disk entry goes
// to DescribeHardDiskSource, which reads m_nSelection to pick the image or the folder, so the
// selection must be stored before that call.
void CKWFPhyDriveCombo::DescribeItem(int index) {
  if (!m_pDoc || index < 0 || index >= GetCount()) return;
  const DWORD value = static_cast<DWORD>(GetItemData(index));
  if (!IsDeviceValue(value)) {
    m_pDoc->m_nSelection = value;
    SetCurSel(index);
    DescribeHardDiskSource(m_pDoc);
    return;
  }
  CKWFPhyDriveDoc& doc = *m_pDoc;
  const CString drive = Optavo::g_Devices.GetDriveOfDevice(UnpackDeviceAddress(value));
  const CString root = drive + ":\\";
  char label[512] = {};
  // Without a readable medium the label is empty and the volume size below becomes 0, so nothing
  // of the previous drive remains in these fields.
  if (!GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0)) label[0] = 0;
  doc.m_strName = label;
  doc.m_strDrive = drive;
  ULARGE_INTEGER total{};
  doc.m_llVolumeSize = GetDiskFreeSpaceExA(root, nullptr, &total, nullptr) ? total.QuadPart : 0;
  GetLargestTitleSetSize(root, doc.m_llTitleSetSize);
  doc.m_llSize = doc.m_bUseTitleSetSize ? doc.m_llTitleSetSize : doc.m_llVolumeSize;
  // Shifting by 20 bits divides by 1048576 and drops the rest: 4700372992 bytes show as "4482 MB".
  doc.m_strSize = CString(Decimal(doc.m_llSize >> 20).c_str()) + " MB";
  doc.m_nSelection = value;
  SetCurSel(index);
}

// Handles the reflected notification before the base class passes it on, so the paths in the
// document are up to date when the parent's own handler runs.
BOOL CKWFPhyDriveCombo::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) OnSelChange();
  return CComboBox::OnChildNotify(message, wParam, lParam, pResult);
}

// Acts on the folder and image entries, which need a dialog; other rows need no work here. The
// document's m_nSelection is not touched: DDX_PhyDriveCombo stores it when the dialog saves its
// data.
void CKWFPhyDriveCombo::OnSelChange() {
  const int sel = GetCurSel();
  if (sel < 0 || !m_pDoc) return;
  const DWORD value = static_cast<DWORD>(GetItemData(sel));
  if (value == KWF_PHYDRIVE_FOLDER) {
    CString path;
    if (!CKWFFileTool::BrowseForFolder(GetSafeHwnd(), LoadText(IDS_KWF_CHOOSE_VIDEO_FOLDER), nullptr, 0x55,
                                       m_pDoc->m_strFolder, path)) {
      // A cancelled dialog or an unsuitable folder falls back to the first row. SetCurSel sends no
      // notification, so this does not call the handler again.
      SetCurSel(0);
      return;
    }
    if (!ResolveDvdFolder(path)) {
      SetCurSel(0);
      return;
    }
    // Just one of the two entries shows a path. An image path on display goes back to the inviting
    // text, while the document keeps m_strImage, which still sets the start folder of the next
    // image dialog.
    const int image = FindValue(KWF_PHYDRIVE_IMAGE);
    if (image >= 0) {
      CString text;
      GetLBText(image, text);
      if (!m_pDoc->m_strImage.IsEmpty() && text == m_pDoc->m_strImage) ResetEntry(KWF_PHYDRIVE_IMAGE, IDS_KWF_CHOOSE_IMAGE_FILE);
    }
    DeleteString(sel);
    InsertString(sel, path);
    SetItemData(sel, KWF_PHYDRIVE_FOLDER);
    SetCurSel(sel);
    m_pDoc->m_strFolder = path;
  } else if (value == KWF_PHYDRIVE_IMAGE) {
    if (m_pDoc->m_bImageIsTarget) return;  // the owner asks for the file to write
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                       m_pDoc->m_strImageFilter.IsEmpty() ? nullptr : m_pDoc->m_strImageFilter.GetString(), this);
    CString start;
    const int slash = m_pDoc->m_strImage.ReverseFind('\\');
    if (slash >= 0) {
      start = m_pDoc->m_strImage.Left(slash);
      // The dialog structure keeps a bare pointer into the string, so start must live until
      // DoModal has returned.
      dialog.m_ofn.lpstrInitialDir = start;
    }
    if (dialog.DoModal() != IDOK) {
      SetCurSel(0);
      return;
    }
    const CString path = dialog.GetPathName();
    const int folder = FindValue(KWF_PHYDRIVE_FOLDER);
    if (folder >= 0) {
      CString text;
      GetLBText(folder, text);
      if (!m_pDoc->m_strFolder.IsEmpty() && text == m_pDoc->m_strFolder) ResetEntry(KWF_PHYDRIVE_FOLDER, IDS_KWF_CHOOSE_HARD_DISK_FOLDER);
    }
    const int index = FindValue(KWF_PHYDRIVE_IMAGE);
    DeleteString(index);
    InsertString(index, path);
    SetItemData(index, KWF_PHYDRIVE_IMAGE);
    SetCurSel(index);
    m_pDoc->m_strImage = path;
  }
}

// On saving, stores the value of the selected row. On the first load it attaches a chooser to the
// control, fills it and describes a row; later loads reuse that chooser and describe its current
// row again.
void AFXAPI DDX_PhyDriveCombo(CDataExchange* pDX, int nIDC, CKWFPhyDriveDoc* doc, int filter, bool hardDisk,
                              bool folder, bool image) {
  HWND control = pDX->PrepareCtrl(nIDC);
  // Finds just objects attached permanently to the control, so a null result on loading means that
  // no chooser has been attached yet.
  auto* combo = dynamic_cast<CKWFPhyDriveCombo*>(CWnd::FromHandlePermanent(control));
  if (pDX->m_bSaveAndValidate) {
    if (combo) {
      const int sel = combo->GetCurSel();
      if (sel >= 0) doc->m_nSelection = static_cast<DWORD>(combo->GetItemData(sel));
    }
    return;
  }
  if (!combo) {
    combo = new CAutoPhyDriveCombo;
    if (!combo->SubclassWindow(control)) {
      // PostNcDestroy runs only for an attached window, so after a failed attachment the object
      // has to be deleted by hand.
      delete combo;
      AfxThrowNotSupportedException();
    }
    combo->Fill(filter, hardDisk, folder, image, doc);
    // The document's selection wins if its row exists. Otherwise the first device is taken, and
    // without a device row 0.
    const int match = combo->FindValue(doc->m_nSelection);
    if (match >= 0) {
      combo->DescribeItem(match);
      return;
    }
    int first = 0;
    for (int i = 0; i < combo->GetCount(); ++i)
      if (IsDeviceValue(static_cast<DWORD>(combo->GetItemData(i)))) {
        first = i;
        break;
      }
    if (combo->GetCount() > 0) combo->DescribeItem(first);
    return;
  }
  combo->m_pDoc = doc;
  const int sel = combo->GetCurSel();
  if (sel < 0) {
    combo->EnableWindow(FALSE);
    return;
  }
  combo->EnableWindow(TRUE);
  if (!IsDeviceValue(static_cast<DWORD>(combo->GetItemData(sel)))) {
    combo->DescribeItem(sel);
    doc->m_llSize = 0;
    return;
  }
  combo->DescribeItem(sel);
}
