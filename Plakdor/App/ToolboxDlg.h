// The toolbox (modeless dialog 158): the tool for the next object and the current line and
// fill properties. Every change is applied at once to the active part and to its single
// selected object; selecting an object shows its properties here.
#pragma once

#include <BCGKit.h>
#include <afxwin.h>

#include "ObjectProps.h"

// What the toolbox needs of the view it feeds.
class IToolboxHost {
public:
    virtual ~IToolboxHost() = default;
    // The edit controller's applyProps with the record (the part's current properties and,
    // with exactly one object selected, that object's).
    virtual void ApplyProps(const CObjectProps& props) = 0;
    // The active part's selection is dropped.
    virtual void DropSelection() = 0;
    // The object of the record's tool is made in the middle of the part (half size: the
    // record's radius); a picture then fits its proportions.
    virtual void CreateInMiddle(bool picture) = 0;
};

class CToolboxDlg : public CBCGDialog {
public:
    CToolboxDlg();

    // Makes the modeless window (owned by the parent's top-level window) and shows it (nShow:
    // SW_SHOWNOACTIVATE leaves the active window as it is).
    BOOL Create(CWnd* pParent, IToolboxHost* host, int nShow = SW_SHOW);
    void SetHost(IToolboxHost* host) { m_host = host; }
    // What records applied from here carry as their toolbox link (default: this object).
    void SetLink(void* link) { m_link = link; }
    // The object deletes itself when its window goes (made with new).
    void SetAutoDelete(bool b) { m_autoDelete = b; }

    // Takes the record and shows it: the record's tool pressed, the colours on the colour
    // buttons, thickness, pattern and style in the combos. Nothing is applied.
    void ShowProps(const CObjectProps& props);
    // The toolbox's record with the combos read back; false while there is no window.
    bool CurrentProps(CObjectProps& props);
    // Reads the combos, links the record to the toolbox and hands a copy to the host.
    void Apply();

    const CObjectProps& Props() const { return m_props; }

    // Tool button of a tool (0 when the tool has none).
    static UINT ToolButton(int tool);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override { ShowWindow(SW_HIDE); }
    void PostNcDestroy() override;

    afx_msg void OnTool(UINT id);
    afx_msg void OnLineColor();
    afx_msg void OnFillColor();
    afx_msg void OnThickness();
    afx_msg void OnComboChange(UINT id);
    afx_msg void OnPicture();
    afx_msg void OnTextEffect();
    afx_msg void OnSerial();
    DECLARE_MESSAGE_MAP()

    // Every tool button released, then the one of the tool pressed (none for 4, 5, 7).
    void PressTool(int tool);
    void ReadCombos();
    bool ChooseColour(COLORREF& colour, CBCGButton& button);

    IToolboxHost* m_host = nullptr;
    CObjectProps m_props;
    CBCGButton m_lineColor, m_fillColor;
    CBitmap m_images[8];
    bool m_autoDelete = false;
    void* m_link = this;
};
