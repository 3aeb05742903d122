// The radio form's list dialogs: favourites, title filter rules and the playlist update;
// and the favourites selector of the form's toolbar.
#pragma once

#include <afxctrls.h>

#include <BCGToolBar.h>
#include <BCGToolbarButton.h>

#include "KWFResizeableDialog.h"
#include "RadioFormResource.h"
#include "TitleFilterRules.h"
#include "XListCtrl.h"

class CStationList;
class CStationListCtrl;

// Creates toolbar 206 at the right edge of a placeholder control; false when it cannot.
bool CreateListEditToolbar(CWnd* dialog, CBCGToolBar& bar, UINT placeholderId);

class CFavoritesDlg : public CKWFResizeableDialog {
public:
    enum { IDD = IDD_FAVORITES };
    CFavoritesDlg(CStationList* list, CWnd* parent) : CKWFResizeableDialog(IDD, parent), m_pList(list) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
    // Appends the proposed new favourite and starts editing its name (32817).
    void NewEntry();
    // Deletes the selected rows (32818); takes effect with OK.
    void DeleteEntries();
    CListCtrl& GetList() { return m_list; }

    BOOL m_bNewFavorite = FALSE;   // set before showing: add an entry at once
    int m_nNewFavorite = -1;       // result: 0-based index of the last favourite added

protected:
    afx_msg void OnNewEntry() { NewEntry(); }
    afx_msg void OnDeleteEntries() { DeleteEntries(); }
    afx_msg BOOL OnEndLabelEdit(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnDblClk(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

    CStationList* m_pList;
    CListCtrl m_list;
    CBCGToolBar m_toolbar;
};

class CDlgRadioFilter : public CKWFResizeableDialog {
public:
    enum { IDD = IDD_RADIO_FILTER };
    CDlgRadioFilter(CWnd* parent, CTitleFilterRules* rules)
        : CKWFResizeableDialog(IDD, parent), m_pRules(rules) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
    void NewRule();
    void DeleteRules();
    CXListCtrl& GetList() { return m_list; }

protected:
    void AddRow(int field, int mode, LPCSTR text);
    afx_msg void OnNewRule() { NewRule(); }
    afx_msg void OnDeleteRules() { DeleteRules(); }
    DECLARE_MESSAGE_MAP()

    CTitleFilterRules* m_pRules;
    CXListCtrl m_list;
    CBCGToolBar m_toolbar;
    CStringArray m_fields;
    CStringArray m_modes;
};

// The playlist update's genres: shown text, file on the server, check key in "Settings".
struct PlaylistGenre {
    UINT textId;
    const char* file;
    const char* key;
};
extern const PlaylistGenre g_playlistGenres[23];

class CDlgInternetUpdatePlaylist : public CKWFResizeableDialog {
public:
    enum { IDD = IDD_UPDATE_PLAYLIST };
    CDlgInternetUpdatePlaylist(CWnd* parent, CStationListCtrl* list)
        : CKWFResizeableDialog(IDD, parent), m_pStations(list) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
    CXListCtrl& GetList() { return m_list; }
    // "PlaylistURL" of the machine's settings, else the built-in folder.
    static CString BaseAddress();

protected:
    afx_msg void OnCheckAll() { CheckAll(1); }
    afx_msg void OnUncheckAll() { CheckAll(0); }
    void CheckAll(int state);
    DECLARE_MESSAGE_MAP()

    CStationListCtrl* m_pStations;
    CXListCtrl m_list;
};

// The favourites selector's box: a choice, or Enter, sends 32826 to the top-level frame;
// Escape gives the focus back to it.
class CFavoriteComboBox : public CComboBox {
public:
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnSelChange();
    DECLARE_MESSAGE_MAP()
};

class CFavoriteComboButton : public CBCGToolbarComboBoxButton {
    DECLARE_SERIAL(CFavoriteComboButton)
public:
    CFavoriteComboButton();
    CComboBox* CreateCombo(CWnd* pWndParent, const CRect& rect) override;
};
