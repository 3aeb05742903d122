// Drive choosers: a combo box of the device list's drives that follows drive changes and
// remembers the last choice per dialog and control, and the physical-drive chooser with
// its document (a drive, a DVD folder on the hard disk or an image file as source).
#pragma once

#include <afxwin.h>

#include "KWFDeviceChangeHandler.h"
#include "OptavoApi.h"

// A device address as an item value: address byte 0 in the most significant byte. Values
// with bit 7 set are the hard-disk entries of the physical-drive chooser.
DWORD PackDeviceAddress(const OptavoDeviceAddress& address);
OptavoDeviceAddress UnpackDeviceAddress(DWORD value);

enum : DWORD {
  KWF_PHYDRIVE_HARD_DISK = 128,  // "Benutze Festplatten-Verzeichnis"
  KWF_PHYDRIVE_FOLDER = 129,     // a DVD folder on the hard disk
  KWF_PHYDRIVE_IMAGE = 130,      // an image file
};

class CKWFDriveComboBox : public CComboBox, public DeviceChangeObserver {
  DECLARE_DYNCREATE(CKWFDriveComboBox)

 public:
  // Registers with the application's device-change window (when there is one).
  explicit CKWFDriveComboBox(UINT dialogId = 0, UINT qualifier = 0);
  ~CKWFDriveComboBox() override;

  // Lists the drives that pass the filter and selects the remembered one (else the
  // first); the number of drives.
  int FillDrives();
  // Stores the filter (0 all, 1 recorders, 2 DVD drives, 3 DVD recorders), then fills.
  int FillDrives(int filter);
  // FF FF FF FF when nothing is selected.
  OptavoDeviceAddress GetSelectedDevice() const;

  void OnDeviceChange(WPARAM wParam, LPARAM lParam) override;

  int m_nFilter = 0;
  UINT m_nDialogId;
  UINT m_nQualifier;

 protected:
  afx_msg BOOL OnSelChange();

  CKWFDeviceChangeHandler* m_pHandler;  // the window it registered with

  DECLARE_MESSAGE_MAP()
};

class CKWFPhyDriveDoc : public CDocument {
  DECLARE_DYNCREATE(CKWFPhyDriveDoc)

 public:
  CKWFPhyDriveDoc();

  // Stores and loads the selection only (4 bytes).
  void Serialize(CArchive& ar) override;

  CString m_strFolder;       // the hard-disk DVD folder
  CString m_strImage;        // the image file
  CString m_strImageFilter;  // for the file dialog
  DWORD m_nSelection = 0;    // a packed device address, or 128, 129, 130
  CString m_strDrive;        // the chosen device's drive text
  CString m_strName;         // volume label, or the name of a hard-disk source
  ULONGLONG m_llSize = 0;
  ULONGLONG m_llVolumeSize = 0;
  ULONGLONG m_llTitleSetSize = 0;
  CString m_strSize;
  bool m_bUseTitleSetSize = false;
  // The image entry names a file to write: choosing it is left to the owner.
  bool m_bImageIsTarget = false;
};

class CKWFPhyDriveCombo : public CComboBox {
  DECLARE_DYNCREATE(CKWFPhyDriveCombo)

 public:
  void Fill(int filter, bool hardDisk, bool folder, bool image, CKWFPhyDriveDoc* doc);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  // Fills the document from the selected item (a device or a hard-disk source).
  void DescribeItem(int index);

  // The index of the item with the value, or -1.
  int FindValue(DWORD value) const;

  // The image entry shows the chosen file (the document keeps it) and is selected; the owner
  // of an image target calls it once the user named the file.
  void ShowImage(const CString& path);

  CKWFPhyDriveDoc* m_pDoc = nullptr;

 protected:
  void OnSelChange();
  void ResetEntry(DWORD value, UINT textId);
  // The entry with the value shows the text (its place and selection stay).
  void SetEntryText(DWORD value, const CString& text);
};

void AFXAPI DDX_PhyDriveCombo(CDataExchange* pDX, int nIDC, CKWFPhyDriveDoc* doc, int filter, bool hardDisk,
                              bool folder, bool image);

// The name and size of a hard-disk source (the image file for selection 130, else the folder).
void DescribeHardDiskSource(CKWFPhyDriveDoc* doc);
// The largest sum of the files of a title set ("VIDEO_TS\VTS_nn_*" without the menu
// "_0.VOB" and the ".BUP" copies); false when no file was counted.
bool GetLargestTitleSetSize(LPCSTR folder, ULONGLONG& size);
// A chosen DVD folder: trailing backslashes go, a folder holding the DVD's VIDEO_TS folder
// leads into it; true when the folder has both VIDEO_TS.IFO and VIDEO_TS.BUP.
bool ResolveDvdFolder(CString& path);
// The sum of the sizes of the files directly in the folder.
ULONGLONG GetFolderFilesSize(LPCSTR folder);
