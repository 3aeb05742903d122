// Dialogs around the station list: adding a station by URL, a station's properties, the
// modeless station search and the online station directory.
#pragma once

#include <afxspin.h>

#include "KWFDriveSizesCombo.h"
#include "KWFExtendedHtmlView.h"
#include "KWFLabel.h"
#include "KWFResizeableDialog.h"
#include "RadioFormResource.h"
#include "StationList.h"

class CStationListCtrl;

// The set-up every radio dialog shares: application icon, OK/Cancel kept at the bottom right.
void SetUpRadioDialog(CKWFResizeableDialog* dialog);
// A section heading of a dialog: bold on the forms' band colours, with its icon.
void StyleSectionLabel(CWnd* dialog, CKWFLabel& label, int id, UINT iconId);

class CAddStationDlg : public CKWFResizeableDialog {
public:
    enum { IDD = IDD_ADD_STATION };
    explicit CAddStationDlg(CWnd* parent) : CKWFResizeableDialog(IDD, parent) {}
    BOOL OnInitDialog() override;
    void OnOK() override;

    CString m_strUrl = "http://";
};

class CStationPropertyDlg : public CKWFResizeableDialog {
public:
    enum { IDD = IDD_STATION_PROPERTIES };
    CStationPropertyDlg(CWnd* parent, StationEntry* entry) : CKWFResizeableDialog(IDD, parent), m_pEntry(entry) {}
    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    // Reads the controls; false (after the range message) when a number is out of range.
    bool ReadControls();
    void EnableForMode(int mode);
    int CheckedMode() const;
    afx_msg void OnModeClicked();
    DECLARE_MESSAGE_MAP()

    StationEntry* m_pEntry;
    CKWFLabel m_stationLabel, m_splitLabel;
    CDateTimeCtrl m_time;
    CKWFDriveSizesCombo m_sizes;
    CComboBox m_sign;
    int m_nOffset = 0;
    int m_nOverlap = 0;
};

class CDlgSearchStation : public CKWFResizeableDialog {
public:
    enum { IDD = IDD_SEARCH_STATION };
    explicit CDlgSearchStation(CStationListCtrl* list);
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Searches from the row after the selected one (the "Suchen" button and F3).
    void DoSearch();
    // Marks the matching stations and shows them as the search results.
    void ListResults();
    // The stored placement, once at the first show.
    void RestorePlacement();

protected:
    void OnOK() override { DoSearch(); }
    void OnCancel() override;
    void PostNcDestroy() override;
    void ReadControls();
    afx_msg void OnListResults() { ListResults(); }
    DECLARE_MESSAGE_MAP()

    CStationListCtrl* m_pList;
    CKWFLabel m_categoriesLabel, m_searchForLabel;
    bool m_bSearched = false;
    BOOL m_bByName = TRUE, m_bByGenre = TRUE, m_bByBitrate = TRUE, m_bByType = TRUE;
    BOOL m_bIgnoreCase = TRUE, m_bIgnoreSpaces = TRUE;
    CString m_strText;
};

// The directory's web view: station-list links ("playlist.php?id=") are downloaded and opened.
class COpenLinkHtmlCtrl : public CKWFHtmlCtrl {
public:
    void OnBeforeNavigate2(LPCSTR lpszURL, DWORD nFlags, LPCSTR lpszTargetFrameName, CByteArray& baPostedData,
                           LPCSTR lpszHeaders, BOOL* pbCancel) override;
    HRESULT OnGetHostInfo(DOCHOSTUIINFO* pInfo) override;
    HRESULT OnShowContextMenu(DWORD, LPPOINT, LPUNKNOWN, LPDISPATCH) override { return S_OK; }
    // A station-list link: downloaded to a temporary ".pls", opened, deleted; true when it was.
    static bool OpenStationListLink(LPCSTR url);
};

class CStationOnlineSearchDlg : public CKWFResizeableDialog {
public:
    enum { IDD = IDD_ONLINE_SEARCH };
    explicit CStationOnlineSearchDlg(CWnd* parent) : CKWFResizeableDialog(IDD, parent) {}
    BOOL OnInitDialog() override;
    void SetStartAddress(LPCSTR address) { m_strStart = address; }
    COpenLinkHtmlCtrl& GetView() { return m_view; }

protected:
    COpenLinkHtmlCtrl m_view;
    CString m_strStart;
    CToolTipCtrl m_toolTip;
};

// Where an opened station list goes (the radio form's open location); the application's
// file opening calls it too.
using RadioOpenLocationFn = HRESULT (*)(LPCSTR path);
void SetRadioOpenLocation(RadioOpenLocationFn fn);
HRESULT RadioOpenLocation(LPCSTR path);
