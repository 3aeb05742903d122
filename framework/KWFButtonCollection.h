// A windowless strip of PNG buttons: the owner window draws it with GDI+, forwards its
// mouse messages (client coordinates) and hears of presses, releases, clicks and needed
// redraws through a callback. A button may have an alternate that takes its place after
// each click (for example play and pause).
#pragma once

#include <windows.h>

#include <vector>

#include "KWFGdiPlus.h"

struct ButtonCollectionItem {
    enum { NORMAL = 0, HOT = 1, PRESSED = 2, DISABLED = 3 };
    enum { LINK_NONE = -1, LINK_PRIMARY = 0, LINK_ALTERNATE = 1 };

    int index = 0;
    Gdiplus::Rect rect;
    int state = NORMAL;
    BYTE visible = TRUE;
    int link = LINK_NONE;
    Gdiplus::Bitmap* images[4] = {};  // normal, hot, pressed, disabled (owned)

    ButtonCollectionItem() = default;
    ~ButtonCollectionItem();
    ButtonCollectionItem(const ButtonCollectionItem&) = delete;
    ButtonCollectionItem& operator=(const ButtonCollectionItem&) = delete;
    void FreeImages();
};

struct ButtonCollectionEvent {
    enum { PRESSED = 0, RELEASED = 1, CLICKED = 2, REDRAW = 3 };
    int event;
    int index;  // the clicked button; -1 when the event is not about one button
    BYTE flag;
};

typedef HRESULT (*ButtonCollectionCallback)(DWORD_PTR context, const ButtonCollectionEvent& event);

class CKWFButtonCollection {
public:
    CKWFButtonCollection() = default;
    ~CKWFButtonCollection();
    CKWFButtonCollection(const CKWFButtonCollection&) = delete;
    CKWFButtonCollection& operator=(const CKWFButtonCollection&) = delete;

    void SetCallback(ButtonCollectionCallback callback, DWORD_PTR context)
    {
        m_callback = callback;
        m_context = context;
    }

    // An alternate needs a stand-alone button right before it (E_UNEXPECTED otherwise).
    HRESULT AddButton(UINT nPngId, BOOL bAlternate);
    // The strip's thirds are normal, hot and pressed; disabled is the greyed normal image.
    HRESULT LoadButtonImages(ButtonCollectionItem* pItem, UINT nPngId);
    void RemoveAll();
    HRESULT EnableButton(BOOL bEnable, int nIndex);
    HRESULT HideButton(int nIndex, BOOL bHide);
    Gdiplus::Rect GetButtonRect(int nIndex) const;
    void SetButtonRect(int nIndex, const Gdiplus::Rect& rect);
    // Each primary takes the rectangle of its alternate.
    void SyncAlternateRects();

    // Draws the visible buttons; the first failure stops and is returned.
    Gdiplus::Status Draw(Gdiplus::Graphics* pGraphics);
    Gdiplus::Status DrawButton(Gdiplus::Graphics* pGraphics, const ButtonCollectionItem* pItem);
    ButtonCollectionItem* HitTest(const Gdiplus::Point& pt) const;
    ButtonCollectionItem* GetLinkedButton(const ButtonCollectionItem* pItem) const;

    // Mouse input in the owner's client coordinates. Results: the last event's result; when
    // no event was sent, S_OK (a button was hit) or S_FALSE (none). `pHit` receives the hit
    // button of a press.
    HRESULT OnLButtonDown(const Gdiplus::Point& pt, ButtonCollectionItem** pHit = nullptr);
    HRESULT OnMouseMove(const Gdiplus::Point& pt);
    HRESULT OnLButtonUp(const Gdiplus::Point& pt);

    HRESULT Notify(int nEvent, int nIndex, BYTE flag);

    int GetCount() const { return (int)m_items.size(); }
    const ButtonCollectionItem* GetItem(int nIndex) const { return Item(nIndex); }

private:
    ButtonCollectionItem* Item(int nIndex) const
    {
        return nIndex >= 0 && nIndex < (int)m_items.size() ? m_items[(size_t)nIndex] : nullptr;
    }
    // Every visible button other than `except` that is hot or pressed becomes normal; true
    // when one changed. `releasedPressed` is set when a pressed one was among them.
    bool CalmOthers(const ButtonCollectionItem* except, bool* releasedPressed = nullptr);

    std::vector<ButtonCollectionItem*> m_items;
    ButtonCollectionCallback m_callback = nullptr;
    DWORD_PTR m_context = 0;
    ButtonCollectionItem* m_pPressed = nullptr;
};
