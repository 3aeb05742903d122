// The title list's items: a property list that tells its owner form of every value change, a
// text item with a length limit, and the check-box items of a chapter and of a title. They
// reach the form by one private message, always sent.
#pragma once

#include <BCGPropList.h>

// wParam: what happened (below); lParam: the item (CBCGProp*), or 0 for the form's commands.
constexpr UINT WM_DVDPROP_NOTIFY = WM_USER + 110;
enum : WPARAM {
    kDvdPropValueChanged = 1124,
    kDvdPropChapterClicked = 1125,
    kDvdPropTitleClicked = 1126,
};

class CBCGPropListCustom : public CBCGPropList {
    DECLARE_DYNAMIC(CBCGPropListCustom)
public:
    explicit CBCGPropListCustom(CWnd* pOwnerForm = nullptr) : m_pOwnerForm(pOwnerForm) {}
    void SetOwnerForm(CWnd* pOwnerForm) { m_pOwnerForm = pOwnerForm; }
    CWnd* GetOwnerForm() const { return m_pOwnerForm; }

    void OnPropertyChanged(CBCGProp* pProp) const override;

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    CWnd* m_pOwnerForm;
};

// A text item whose in-place edit takes at most the given number of characters (0: any).
class CEditPropCustom : public CBCGProp {
    DECLARE_DYNAMIC(CEditPropCustom)
public:
    CEditPropCustom(int nMaxLength, const CString& strName, const COleVariant& varValue, LPCSTR lpszDescr = nullptr,
                    DWORD_PTR dwData = 0)
        : CBCGProp(strName, varValue, lpszDescr, dwData), m_nMaxLength(nMaxLength)
    {
    }
    int GetMaxLength() const { return m_nMaxLength; }

    BOOL OnEdit(LPPOINT lptClick) override;

protected:
    int m_nMaxLength;
};

// What the two check-box items share: the box in front of the name and the item's times.
class CDvdCheckBoxPart {
public:
    CDvdCheckBoxPart(CWnd* pOwnerForm, bool bChecked) : m_pOwnerForm(pOwnerForm), m_bChecked(bChecked) {}
    virtual ~CDvdCheckBoxPart() = default;

    void SetTimes(LONGLONG start, LONGLONG stop)
    {
        m_start = start;
        m_stop = stop;
    }
    void GetTimes(LONGLONG* start, LONGLONG* stop) const
    {
        if (start)
            *start = m_start;
        if (stop)
            *stop = m_stop;
    }
    bool IsChecked() const { return m_bChecked; }
    void SetChecked(bool bChecked) { m_bChecked = bChecked; }
    const CRect& GetCheckRect() const { return m_rectCheck; }
    CWnd* GetOwnerForm() const { return m_pOwnerForm; }

    // Draws the box (sunken, the window colour inside, the check mark when set).
    virtual void OnDrawCheckBox(CDC* pDC, CRect rect, bool bChecked);

protected:
    // The name cell inset by one pixel, made square: the box; returns the name's own cell.
    CRect PlaceCheckBox(const CRect& nameCell);

    LONGLONG m_start = 0;
    LONGLONG m_stop = 0;
    CWnd* m_pOwnerForm;
    bool m_bChecked;
    CRect m_rectCheck;
};

// One chapter: a box before its name; the value is the chapter's name.
class CCheckBoxPropCustom : public CBCGProp, public CDvdCheckBoxPart {
    DECLARE_DYNAMIC(CCheckBoxPropCustom)
public:
    CCheckBoxPropCustom(CWnd* pOwnerForm, const CString& strName, LPCSTR lpszValue, bool bChecked,
                        DWORD_PTR dwData = 0)
        : CBCGProp(strName, COleVariant(lpszValue), nullptr, dwData), CDvdCheckBoxPart(pOwnerForm, bChecked)
    {
    }

    void OnDrawName(CDC* pDC, CRect rect) override;
    void OnClickName(CPoint point) override;
    BOOL OnDblClick(CPoint point) override;
};

// One title: a group with a box before its name and the title's menu on a right click.
class CCheckBoxGroupCustom : public CBCGProp, public CDvdCheckBoxPart {
    DECLARE_DYNAMIC(CCheckBoxGroupCustom)
public:
    CCheckBoxGroupCustom(CWnd* pOwnerForm, const CString& strName, bool bChecked)
        : CBCGProp(strName, 0, FALSE), CDvdCheckBoxPart(pOwnerForm, bChecked)
    {
    }

    void OnDrawName(CDC* pDC, CRect rect) override;
    void OnClickName(CPoint point) override;
    void OnRClickName(CPoint point) override;
};
