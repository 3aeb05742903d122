// The medium size chooser: predefined sizes from the string table and, when editable, a
// last entry "Benutzerdefiniert" that opens a small in-place editor (a number and a unit).
#pragma once

#include <afxwin.h>

#include <vector>

// Sent by the editor to the chooser when the user is done (once per editor).
#define WM_SIZE_EDIT_DONE 0x468

class CKWFDriveSizesCombo;

// The in-place editor: a popup over the chooser with a number box and a unit box.
class CKWFInnerDriveSizesCombo : public CWnd {
 public:
  CKWFInnerDriveSizesCombo(CKWFDriveSizesCombo* chooser, int fixedUnit);
  ~CKWFInnerDriveSizesCombo() override;

  BOOL Show();
  // Takes the number box's text times the unit into m_llSize (0 when empty or too large).
  void ParseSize();
  // The size of a decimal text in a unit (0 B, 1 KB, 2 MB, 3 GB): 0 when the text is empty,
  // holds anything but digits, or the size does not fit into 63 bits.
  static LONGLONG ParseSizeText(LPCSTR text, int unit);
  // Tells the chooser, at most once.
  void Done(bool takeSize);

  LONGLONG m_llSize = 0;
  int m_nFixedUnit;
  CKWFDriveSizesCombo* m_pChooser;
  CWnd* m_pDialog = nullptr;

 protected:
  // The number box: digits and editing keys only; Enter and Escape end the edit.
  class CNumberEdit : public CEdit {
   public:
    CKWFInnerDriveSizesCombo* m_pOwner = nullptr;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  };

  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);

  CNumberEdit m_Number;
  CComboBox m_Unit;
  bool m_bDone = false;

  DECLARE_MESSAGE_MAP()
};

class CKWFDriveSizesCombo : public CComboBox {
 public:
  CKWFDriveSizesCombo();
  ~CKWFDriveSizesCombo() override;

  // With a base id: the size table of the string table (text of the base id: the count n;
  // texts base+1..base+n: "<bytes> <text>"); the last entry shows the current size when
  // it is positive and is left out when not editable without one. Without a base id: one
  // entry for the size. Selects the entry of the current size, else the first.
  void FillSizes(UINT baseId, LONGLONG currentSize, bool editable = false);
  // The selected entry's size in bytes (0 when nothing is selected).
  LONGLONG GetSelectedSize() const;
  // "Benutzerdefiniert (<n> B|kB|MB|GB)" in the largest unit that divides the size.
  static CString FormatCustomSize(LONGLONG size);

  // The unit the editor forces (-1: the user chooses).
  int m_nFixedUnit = -1;

  CKWFInnerDriveSizesCombo* GetEditor() const { return m_pEditor; }

 protected:
  afx_msg void OnSelChange();
  afx_msg LRESULT OnEditDone(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDeleteEditor(WPARAM wParam, LPARAM lParam);
  void SetEntry(int index, LPCSTR text);

  CKWFInnerDriveSizesCombo* m_pEditor = nullptr;
  std::vector<LONGLONG> m_Sizes;  // the entries' sizes when filled from the string table
  bool m_bHasTable = false;
  bool m_bEditable = false;
  LONGLONG m_llCustomSize = 0;
  int m_nSelection = 0;

  DECLARE_MESSAGE_MAP()
};
