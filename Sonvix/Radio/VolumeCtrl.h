// The small volume slider of the internet radio form: shows and sets the master volume of the
// sound card's speaker output through the mixer, follows changes made elsewhere, and draws its
// channel and thumb itself.
#pragma once

#include <afxctrls.h>
#include <afxwin.h>

#include <mmsystem.h>

class CVolumeCtrl : public CSliderCtrl {
public:
    CVolumeCtrl();
    ~CVolumeCtrl() override;
    CVolumeCtrl(const CVolumeCtrl&) = delete;
    CVolumeCtrl& operator=(const CVolumeCtrl&) = delete;

    // Opens mixer device 0 and binds the slider to its speaker volume; always 0. Without a
    // mixer or a speaker volume control the slider is disabled.
    int Initialize();
    // 0: the system's button face (thumb) and button highlight (selected thumb) colours.
    void SetThumbColors(COLORREF normal, COLORREF selected)
    {
        m_crThumb = normal;
        m_crThumbSelected = selected;
    }
    // Writes the slider's position to the mixer (every slider notification).
    void SetVolume();
    // Reads the mixer's value into the slider.
    void UpdatePosition();

    HMIXER GetMixer() const { return m_hMixer; }
    DWORD GetControlId() const { return m_dwControlId; }
    LONG GetMinimum() const { return m_lMinimum; }
    LONG GetMaximum() const { return m_lMaximum; }
    CString GetLineName() const { return m_strLineName; }
    CString GetControlName() const { return m_strControlName; }

    // The mixer device count (tests put a machine without mixers in its place).
    static UINT(WINAPI* s_pfnMixerGetNumDevs)();

protected:
    void CloseMixer();
    void DrawChannel(CDC* pDC, CRect rect);
    void DrawThumb(CDC* pDC, bool selected);

    afx_msg BOOL OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void HScroll(UINT nSBCode, UINT nPos);
    afx_msg void VScroll(UINT nSBCode, UINT nPos);
    afx_msg LRESULT OnMixerControlChange(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    HMIXER m_hMixer = nullptr;
    COLORREF m_crThumb = 0;
    COLORREF m_crThumbSelected = 0;
    UINT m_nDevices = 0;
    MIXERCAPSA m_caps = {};
    CString m_strLineName;
    CString m_strControlName;
    LONG m_lMinimum = 0;
    LONG m_lMaximum = 0;
    DWORD m_dwControlId = 0;
    bool m_bBound = false;
    CDC m_memDC;
    CBitmap m_memBitmap;
};
