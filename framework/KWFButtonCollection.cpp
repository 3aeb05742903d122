/*
 * Runs a row of image buttons that are not windows: it cuts their pictures from PNG strips, draws
 * them, and turns mouse positions into button states and callback events. Mouse handlers first
 * find the visible button under the point, then calm the others, then change the hit button and
 * notify. m_pPressed links a press to the moves and release that follow. Two neighbouring buttons
 * can form a pair that swaps visibility on each click. Buttons are added in order and removed only
 * all together, so an index stays valid.
 */
#include "KWFButtonCollection.h"

#include <afxwin.h>

#include "KWFTrace.h"

using namespace Gdiplus;

// An expression as well as a trace: its value is what the failing method returns, and __LINE__ is
// the line of the failure.
#define COLLECTION_FAIL(hr) TraceHResult(g_Trace, KWF_TRACE_ERRORS, "KWFButtonCollection", __LINE__, (hr))

namespace {
// Opaque magenta. DrawButton passes it as both the low and high colour key, so only this exact
// colour becomes transparent.
const ARGB kKey = 0xFFFF00FF;
}

void ButtonCollectionItem::FreeImages()
{
    for (Bitmap*& image : images) {
        delete image;
        image = nullptr;
    }
}

ButtonCollectionItem::~ButtonCollectionItem() { FreeImages(); }

CKWFButtonCollection::~CKWFButtonCollection() { RemoveAll(); }

// Appends a button; an alternate starts hidden and is tied to the button just before it. That
// button must not belong to a pair yet, so pairs are two adjacent entries and GetLinkedButton can
// step one index either way. Links are set only after the images load, so a failure leaves the
// list unchanged.
HRESULT CKWFButtonCollection::AddButton(UINT nPngId, BOOL bAlternate)
{
    ButtonCollectionItem* before = m_items.empty() ? nullptr : m_items.back();
    if (bAlternate && (!before || before->link != ButtonCollectionItem::LINK_NONE))
        return COLLECTION_FAIL(E_UNEXPECTED);
    auto* item = new ButtonCollectionItem;
    item->index = (int)m_items.size();
    HRESULT hr = LoadButtonImages(item, nPngId);
    if (FAILED(hr)) {
        delete item;
        return hr;
    }
    if (bAlternate) {
        item->visible = FALSE;
        item->link = ButtonCollectionItem::LINK_ALTERNATE;
        before->link = ButtonCollectionItem::LINK_PRIMARY;
    }
    m_items.push_back(item);
    return S_OK;
}

HRESULT CKWFButtonCollection::LoadButtonImages(ButtonCollectionItem* pItem, UINT nPngId)
{
    if (!pItem)
        return COLLECTION_FAIL(E_POINTER);
    ResBitmap strip;
    if (!strip.LoadFromResource(nPngId, "PNG", AfxGetResourceHandle()) || strip.GetLastStatus() != Ok ||
        strip.GetWidth() < 3 || strip.GetHeight() == 0)
        return COLLECTION_FAIL(E_UNEXPECTED);
    // The strip holds three equal pictures side by side: a width of 96 gives 32 each, while 100
    // gives 33 and drops the last column.
    const INT width = (INT)strip.GetWidth() / 3, height = (INT)strip.GetHeight();
    // Freed only once the new strip has loaded, so a bad resource leaves the old pictures in
    // place.
    pItem->FreeImages();
    for (int i = 0; i < 3; i++)
        pItem->images[i] = strip.Clone(Rect(i * width, 0, width, height), PixelFormat32bppARGB);
    pItem->images[3] = CreateGrayedBitmap(pItem->images[0], Color(kKey), Color(kKey));
    // Loading puts the button back at the origin, so it has to be positioned afterwards.
    pItem->rect = Rect(0, 0, width, height);
    pItem->state = ButtonCollectionItem::NORMAL;
    return S_OK;
}

void CKWFButtonCollection::RemoveAll()
{
    for (ButtonCollectionItem* item : m_items)
        delete item;
    m_items.clear();
    // It would otherwise point at a deleted item.
    m_pPressed = nullptr;
}

HRESULT CKWFButtonCollection::EnableButton(BOOL bEnable, int nIndex)
{
    ButtonCollectionItem* item = Item(nIndex);
    if (!item)
        return COLLECTION_FAIL(E_INVALIDARG);
    // Enabling also ends a hot or pressed look, since the state goes straight to NORMAL.
    item->state = bEnable ? ButtonCollectionItem::NORMAL : ButtonCollectionItem::DISABLED;
    return S_OK;
}

HRESULT CKWFButtonCollection::HideButton(int nIndex, BOOL bHide)
{
    ButtonCollectionItem* item = Item(nIndex);
    if (!item)
        return COLLECTION_FAIL(E_INVALIDARG);
    item->visible = !bHide;
    return S_OK;
}

Rect CKWFButtonCollection::GetButtonRect(int nIndex) const
{
    const ButtonCollectionItem* item = Item(nIndex);
    return item ? item->rect : Rect();
}

void CKWFButtonCollection::SetButtonRect(int nIndex, const Rect& rect)
{
    if (ButtonCollectionItem* item = Item(nIndex))
        item->rect = rect;
}

void CKWFButtonCollection::SyncAlternateRects()
{
    // The primary takes over the alternate's rectangle, not the reverse, so position the alternate
    // first. Testing i + 1 keeps an empty list from wrapping the unsigned size.
    for (size_t i = 0; i + 1 < m_items.size(); i++)
        if (m_items[i]->link == ButtonCollectionItem::LINK_PRIMARY &&
            m_items[i + 1]->link == ButtonCollectionItem::LINK_ALTERNATE)
            m_items[i]->rect = m_items[i + 1]->rect;
}

Status CKWFButtonCollection::Draw(Graphics* pGraphics)
{
    for (const ButtonCollectionItem* item : m_items) {
        if (!item->visible)
            continue;
        const Status status = DrawButton(pGraphics, item);
        if (status != Ok)
            return status;
    }
    return Ok;
}

Status CKWFButtonCollection::DrawButton(Graphics* pGraphics, const ButtonCollectionItem* pItem)
{
    if (!pGraphics || !pItem)
        return InvalidParameter;
    // The state doubles as the index into the four images.
    if (pItem->state < 0 || pItem->state > 3)
        return WrongState;
    Bitmap* image = pItem->images[pItem->state];
    if (!image)
        return GenericError;
    ImageAttributes attributes;
    attributes.SetColorKey(Color(kKey), Color(kKey));
    return pGraphics->DrawImage(image, pItem->rect, 0, 0, (INT)image->GetWidth(), (INT)image->GetHeight(), UnitPixel,
                                &attributes);
}

ButtonCollectionItem* CKWFButtonCollection::HitTest(const Point& pt) const
{
    // The first match in list order wins. Hidden buttons are skipped, so a pair sharing one
    // rectangle yields the one on show; disabled buttons still count as hit.
    for (ButtonCollectionItem* item : m_items)
        if (item->visible && item->rect.Contains(pt))
            return item;
    return nullptr;
}

ButtonCollectionItem* CKWFButtonCollection::GetLinkedButton(const ButtonCollectionItem* pItem) const
{
    if (!pItem)
        return nullptr;
    if (pItem->link == ButtonCollectionItem::LINK_ALTERNATE)
        return Item(pItem->index - 1);
    if (pItem->link == ButtonCollectionItem::LINK_PRIMARY)
        return Item(pItem->index + 1);
    return nullptr;
}

// Returns hot and pressed visible buttons, apart from the excepted one, to NORMAL and tells
// whether a redraw is due. releasedPressed is only ever set to true, so the caller must start it
// at false.
bool CKWFButtonCollection::CalmOthers(const ButtonCollectionItem* except, bool* releasedPressed)
{
    bool changed = false;
    for (ButtonCollectionItem* item : m_items) {
        if (item == except || !item->visible)
            continue;
        if (item->state == ButtonCollectionItem::HOT || item->state == ButtonCollectionItem::PRESSED) {
            if (releasedPressed && item->state == ButtonCollectionItem::PRESSED)
                *releasedPressed = true;
            item->state = ButtonCollectionItem::NORMAL;
            changed = true;
        }
    }
    return changed;
}

HRESULT CKWFButtonCollection::OnLButtonDown(const Point& pt, ButtonCollectionItem** pHit)
{
    ButtonCollectionItem* hit = HitTest(pt);
    if (pHit)
        *pHit = hit;
    const bool changed = CalmOthers(hit);
    // A disabled button is still reported through pHit but sends no PRESSED event.
    if (hit && hit->state != ButtonCollectionItem::DISABLED && hit->state != ButtonCollectionItem::PRESSED) {
        m_pPressed = hit;
        hit->state = ButtonCollectionItem::PRESSED;
        Notify(ButtonCollectionEvent::PRESSED, -1, 0);
        return Notify(ButtonCollectionEvent::REDRAW, -1, 1);
    }
    if (changed)
        return Notify(ButtonCollectionEvent::REDRAW, -1, 1);
    return hit ? S_OK : S_FALSE;
}

HRESULT CKWFButtonCollection::OnMouseMove(const Point& pt)
{
    ButtonCollectionItem* hit = HitTest(pt);
    bool changed = CalmOthers(hit);
    // Dragging off a pressed button calms it but keeps m_pPressed, so coming back presses it again
    // instead of making it hot.
    if (hit && hit == m_pPressed) {
        if (hit->state != ButtonCollectionItem::PRESSED) {
            hit->state = ButtonCollectionItem::PRESSED;
            changed = true;
        }
    } else if (hit && hit->state != ButtonCollectionItem::DISABLED && hit->state != ButtonCollectionItem::HOT) {
        hit->state = ButtonCollectionItem::HOT;
        changed = true;
    }
    if (changed)
        return Notify(ButtonCollectionEvent::REDRAW, -1, 1);
    return hit ? S_OK : S_FALSE;
}

HRESULT CKWFButtonCollection::OnLButtonUp(const Point& pt)
{
    ButtonCollectionItem* hit = HitTest(pt);
    HRESULT hr = hit ? S_OK : S_FALSE;
    bool releasedPressed = false;
    const bool changed = CalmOthers(hit, &releasedPressed);
    // Here the button was still pressed although the release landed elsewhere; it gets RELEASED
    // but no CLICKED.
    if (releasedPressed)
        hr = Notify(ButtonCollectionEvent::RELEASED, -1, 0);
    bool redrawn = false;
    if (hit && hit->state == ButtonCollectionItem::PRESSED) {
        hit->state = ButtonCollectionItem::HOT;
        // The callback must not remove the buttons here, because hit is still used below.
        Notify(ButtonCollectionEvent::RELEASED, -1, 0);
        // The partner appears in whatever state it already had; if that is NORMAL, the next mouse
        // move over it makes it hot.
        if (ButtonCollectionItem* partner = GetLinkedButton(hit)) {
            // The hidden one is not under the mouse any more.
            hit->state = ButtonCollectionItem::NORMAL;
            hit->visible = FALSE;
            partner->visible = TRUE;
        }
        // The index is that of the button pressed, not of the partner now showing, so the owner
        // can tell which half of a pair was clicked.
        hr = Notify(ButtonCollectionEvent::CLICKED, hit->index, 1);
        redrawn = true;
    } else if (hit && hit->state == ButtonCollectionItem::NORMAL) {
        hit->state = ButtonCollectionItem::HOT;
        hr = Notify(ButtonCollectionEvent::REDRAW, -1, 1);
        redrawn = true;
    }
    // A calmed button must be drawn again even when the release hit a disabled or hot one.
    if (changed && !redrawn)
        hr = Notify(ButtonCollectionEvent::REDRAW, -1, 1);
    m_pPressed = nullptr;
    return hr;
}

HRESULT CKWFButtonCollection::Notify(int nEvent, int nIndex, BYTE flag)
{
    // Without a callback the handlers return a failure, although the button states have already
    // changed.
    if (!m_callback)
        return COLLECTION_FAIL(E_UNEXPECTED);
    ButtonCollectionEvent event{nEvent, nIndex, flag};
    return m_callback(m_context, event);
}
