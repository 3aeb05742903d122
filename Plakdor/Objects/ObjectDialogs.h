// Dialogs of the label objects: bitmap adjustment (196), serial number (218) and text effects
// (219). Each edits a copy of a property record and, when given a placed object and a view,
// applies the record to the object as it goes. The font choice is the kit's font combo box
// with all the system's faces.
#pragma once

#include <afxwin.h>

#include <BCGFontComboBox.h>

#include "LabelObject.h"

// Fills the font combo with all the system's faces and selects the face (the first face when
// the system has no such face).
void FillFontCombo(CBCGFontComboBox& combo, LPCSTR face);
// A fresh character format of the selected font: size 84, mask size + face + character set,
// face, character set and pitch, height = size x 10.
CHARFORMAT2A FormatOfFontCombo(CBCGFontComboBox& combo, int size);

class CBitmapAdjustDlg : public CDialog {
public:
    CBitmapAdjustDlg(const CObjectProps& props, CWnd* view = nullptr, CLabelObject* object = nullptr,
                     CWnd* parent = nullptr);
    CObjectProps m_props;  // the dialog's record (the answer after OK)

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnPreview();
    void Apply();
    DECLARE_MESSAGE_MAP()

    CObjectProps m_opened;
    CWnd* m_view;
    CLabelObject* m_object;
};

class CSerialNumberDlg : public CDialog {
public:
    CSerialNumberDlg(const CObjectProps& props, CWnd* view = nullptr, CLabelObject* object = nullptr,
                     CWnd* parent = nullptr);
    CObjectProps m_props;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnFilename();
    DECLARE_MESSAGE_MAP()

    CObjectProps m_opened;
    CWnd* m_view;
    CLabelObject* m_object;
    CBCGFontComboBox m_font;
    int m_source = 1;
    int m_start = 0;
    int m_size = 72;
};

class CTextEffectsDlg : public CDialog {
public:
    CTextEffectsDlg(const CObjectProps& props, CWnd* view = nullptr, CLabelObject* object = nullptr,
                    CWnd* parent = nullptr);
    CObjectProps m_props;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    DECLARE_MESSAGE_MAP()

    CObjectProps m_opened;
    CRect m_openedRect;
    CWnd* m_view;
    CLabelObject* m_object;
    CBCGFontComboBox m_font;
    int m_size = 72;
    CString m_text;
    double m_radius = 1100;
    double m_angle = 0;
    int m_type = 0;
    int m_quality = 2;
};
