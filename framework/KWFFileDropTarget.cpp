// File drop target and list drag image (see the header).
#include "KWFFileDropTarget.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "KWFDragSource.h"
#include "KWFDropFiles.h"
#include "KWFFileTool.h"

// Follows one drag over a window from entry to drop and passes the collected files on by message.
// OnDragEnter rebuilds m_files, CurrentEffect derives the effect from that list, and OnDrop posts
// the message and leaves the list as it is. Because the message is posted, its receiver runs after
// OnDrop has returned: the target object must still exist then, and the next drag enter replaces
// what it holds. The shell's drag image helper is optional and is used where it could be created.
// CreateListDragImage stands apart and paints selected list rows into an image list.
CKWFFileDropTarget::CKWFFileDropTarget(CWnd* pRegisteredWnd, CWnd* pNotifyWnd, UINT nMessage)
    : m_hRegisteredWnd(pRegisteredWnd ? pRegisteredWnd->GetSafeHwnd() : nullptr),
      m_hNotifyWnd(pNotifyWnd ? pNotifyWnd->GetSafeHwnd() : nullptr),
      m_nMessage(nMessage)
{
    if (pRegisteredWnd)
        Register(pRegisteredWnd);
    if (FAILED(::CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDropTargetHelper,
                                  (void**)&m_pDropTargetHelper)))
        m_pDropTargetHelper = nullptr;
}

CKWFFileDropTarget::~CKWFFileDropTarget()
{
    Revoke();
    FreeExtraData();
    if (m_pDropTargetHelper)
        m_pDropTargetHelper->Release();
}

void CKWFFileDropTarget::FreeExtraData()
{
    delete[] m_pExtraData;
    m_pExtraData = nullptr;
    m_nExtraDataLength = 0;
}

namespace {
// The system-code-page text of UTF-16 names.
CString Narrow(const std::u16string& w)
{
    // Both types hold 16-bit units on Windows, so the text can be handed over as it is. The length
    // is passed explicitly, so n counts no terminator; an empty name gives n = 0 and an empty
    // result.
    const wchar_t* p = reinterpret_cast<const wchar_t*>(w.c_str());
    int n = ::WideCharToMultiByte(CP_ACP, 0, p, (int)w.size(), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_ACP, 0, p, (int)w.size(), &s[0], n, nullptr, nullptr);
    return CString(s);
}

// The bytes of a global block, bounded by its size.
bool ReadGlobal(HGLOBAL h, std::vector<unsigned char>& out)
{
    out.clear();
    if (!h)
        return false;
    SIZE_T n = ::GlobalSize(h);
    const unsigned char* p = static_cast<const unsigned char*>(::GlobalLock(h));
    if (!p)
        return false;
    // GlobalSize may report more than was asked for at allocation, so the bytes can have a tail;
    // the parsers get the size as an upper bound only.
    out.assign(p, p + n);
    ::GlobalUnlock(h);
    return true;
}
}  // namespace

// Turns the drag's CF_HDROP block into names in m_files. It appends, so the caller empties the
// list first; when the format is absent or the block cannot be parsed, the list stays as it was.
void CKWFFileDropTarget::CollectFiles(COleDataObject* pDataObject)
{
    FORMATETC fmt{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (!pDataObject->IsDataAvailable(CF_HDROP, &fmt))
        return;
    HGLOBAL h = pDataObject->GetGlobalData(CF_HDROP, &fmt);
    std::vector<unsigned char> block;
    bool read = ReadGlobal(h, block);
    // GetGlobalData hands the block over to the caller, so it is freed here, also when reading it
    // failed.
    if (h)
        ::GlobalFree(h);
    if (!read)
        return;
    std::vector<std::string> narrow;
    std::vector<std::u16string> wide;
    bool isWide = false;
    if (!KWF::ParseDropFiles(block.data(), block.size(), narrow, wide, isWide))
        return;
    std::vector<CString> names;
    if (isWide)
        for (const auto& w : wide)
            names.push_back(Narrow(w));
    else
        for (const auto& s : narrow)
            names.push_back(CString(s));

    for (CString& name : names) {
        CString target = ResolveShortcut(name);
        // An empty target means that the shortcut leads to no file path; the shortcut's own name
        // is kept then.
        if (!target.IsEmpty())
            name = target;
        DWORD attr = ::GetFileAttributesA(name);
        if (attr == INVALID_FILE_ATTRIBUTES) {
            // Something dragged is gone: nothing of this drag is taken.
            m_files.RemoveAll();
            return;
        }
        if (attr & FILE_ATTRIBUTE_DIRECTORY)
            m_files.Add(name);
        else if (!m_pfnFilter || m_pfnFilter(m_pFilterUserData, name))
            m_files.Add(name);
    }
}

// Worked out anew on every call, so pressing or releasing Control in the middle of a drag switches
// between copy and move. An empty list refuses the drop, whatever the keys.
DROPEFFECT CKWFFileDropTarget::CurrentEffect(DWORD dwKeyState) const
{
    if (m_files.GetSize() == 0)
        return DROPEFFECT_NONE;
    // Control as the drag reports it (a drag from another program carries the source's
    // key state), or as the keyboard says now.
    const bool control = (dwKeyState & MK_CONTROL) || (::GetAsyncKeyState(VK_CONTROL) & 0x8000);
    return control ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

DROPEFFECT CKWFFileDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    m_files.RemoveAll();
    if (m_hNotifyWnd && m_nMessage && pDataObject) {
        CollectFiles(pDataObject);
        // The format is registered once per target. Windows returns the same id for the same
        // format name in every program, so source and target agree without exchanging it.
        if (!m_cfExtraData)
            m_cfExtraData = ::RegisterClipboardFormatA(KWF_DRAG_EXTRA_FORMAT);
        if (!m_cfExtraData)
            return DROPEFFECT_NONE;
        FreeExtraData();
        FORMATETC fe{(CLIPFORMAT)m_cfExtraData, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        if (pDataObject->IsDataAvailable((CLIPFORMAT)m_cfExtraData, &fe)) {
            HGLOBAL h = pDataObject->GetGlobalData((CLIPFORMAT)m_cfExtraData, &fe);
            std::vector<unsigned char> block;
            bool read = ReadGlobal(h, block);
            if (h)
                ::GlobalFree(h);
            const unsigned char* bytes = nullptr;
            uint32_t count = 0;
            // A count beyond the block (any program may offer this format) gives no extra data.
            if (read && KWF::ParseExtraData(block.data(), block.size(), bytes, count) && count > 0) {
                m_pExtraData = new (std::nothrow) BYTE[count];
                if (m_pExtraData) {
                    // The copy is needed because block ends with this scope, while the receiver
                    // reads the data after the drop.
                    std::memcpy(m_pExtraData, bytes, count);
                    m_nExtraDataLength = count;
                }
            }
        }
    }
    DROPEFFECT effect = CurrentEffect(dwKeyState);
    if (m_pDropTargetHelper && pDataObject) {
        // MFC passes client coordinates and the helper expects screen coordinates.
        POINT pt = point;
        ::ClientToScreen(pWnd->GetSafeHwnd(), &pt);
        // GetIDataObject(FALSE) adds no reference, so nothing is released here.
        m_pDropTargetHelper->DragEnter(m_hRegisteredWnd, pDataObject->GetIDataObject(FALSE), &pt, effect);
    }
    return effect;
}

DROPEFFECT CKWFFileDropTarget::OnDragOver(CWnd* pWnd, COleDataObject*, DWORD dwKeyState, CPoint point)
{
    DROPEFFECT effect = CurrentEffect(dwKeyState);
    if (m_pDropTargetHelper) {
        POINT pt = point;
        ::ClientToScreen(pWnd->GetSafeHwnd(), &pt);
        m_pDropTargetHelper->DragOver(&pt, effect);
    }
    return effect;
}

BOOL CKWFFileDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point)
{
    // The helper is told before the list is checked, so the drag image also ends when the drop is
    // refused below.
    if (m_pDropTargetHelper && pDataObject) {
        POINT pt = point;
        ::ClientToScreen(pWnd->GetSafeHwnd(), &pt);
        m_pDropTargetHelper->Drop(pDataObject->GetIDataObject(FALSE), &pt, dropEffect);
    }
    // Reset first, so that a refused drop does not leave the effect of an earlier one behind.
    m_dwLastDropEffect = DROPEFFECT_NONE;
    if (m_files.GetSize() == 0)
        return FALSE;
    m_dwLastDropEffect = dropEffect;
    ::PostMessage(m_hNotifyWnd, m_nMessage, (WPARAM)this, (LPARAM)m_hRegisteredWnd);
    return TRUE;
}

void CKWFFileDropTarget::OnDragLeave(CWnd*)
{
    if (m_pDropTargetHelper)
        m_pDropTargetHelper->DragLeave();
}

// ---- the drag image of a list's selection -------------------------------------------------------------
CImageList* CreateListDragImage(CListCtrl* pList, LPPOINT pTopLeft)
{
    if (!pList || !pList->GetSafeHwnd() || pList->GetSelectedCount() == 0)
        return nullptr;
    CRect client;
    pList->GetClientRect(&client);
    // Rows in view, cut at the end of the list: with top row 5, 10 rows per page and 12 items,
    // last is 14 at first and then 11.
    const int top = pList->GetTopIndex();
    int last = top + pList->GetCountPerPage() - 1;
    if (last > pList->GetItemCount() - 1)
        last = pList->GetItemCount() - 1;

    std::vector<std::pair<int, CRect>> rows;
    CRect all(0, 0, 0, 0);
    for (int row = top; row <= last; row++) {
        if (!(pList->GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED))
            continue;
        CRect rc;
        if (!pList->GetItemRect(row, &rc, LVIR_BOUNDS))
            continue;
        // A list scrolled sideways reports a negative left edge; the part outside the client area
        // is not pictured.
        if (rc.left < 0)
            rc.left = 0;
        if (rc.right > client.right)
            rc.right = client.right;
        if (rc.IsRectEmpty())
            continue;
        rows.emplace_back(row, rc);
        if (all.IsRectEmpty())
            all = rc;
        else
            all.UnionRect(&all, &rc);
    }
    if (rows.empty() || all.IsRectEmpty())
        return nullptr;

    HDC screen = ::GetDC(pList->m_hWnd);
    HDC mem = screen ? ::CreateCompatibleDC(screen) : nullptr;
    HBITMAP bmp = screen ? ::CreateCompatibleBitmap(screen, all.Width(), all.Height()) : nullptr;
    if (screen)
        ::ReleaseDC(pList->m_hWnd, screen);
    if (!mem || !bmp) {
        if (mem)
            ::DeleteDC(mem);
        if (bmp)
            ::DeleteObject(bmp);
        return nullptr;
    }
    const COLORREF kTransparent = RGB(255, 0, 255);
    // The previous bitmap is selected back before ImageList_AddMasked is called, because a bitmap
    // still selected into a device context cannot be used there.
    HGDIOBJ old = ::SelectObject(mem, bmp);
    RECT fill{0, 0, all.Width(), all.Height()};
    // The ground is filled with the mask colour, so gaps between selected rows come out
    // transparent. Row pixels of exactly this colour vanish as well.
    HBRUSH brush = ::CreateSolidBrush(kTransparent);
    ::FillRect(mem, &fill, brush);
    ::DeleteObject(brush);
    for (const auto& [row, rc] : rows) {
        POINT origin{};
        HIMAGELIST rowImage = ListView_CreateDragImage(pList->m_hWnd, row, &origin);
        if (!rowImage)
            continue;
        // Positions are relative to the common rectangle: a row at y 76 in a picture starting at y
        // 40 is drawn at y 36.
        ImageList_Draw(rowImage, 0, mem, rc.left - all.left, rc.top - all.top, ILD_NORMAL);
        ImageList_Destroy(rowImage);
    }
    ::SelectObject(mem, old);
    ::DeleteDC(mem);

    CImageList* pImages = new CImageList;
    if (!pImages->Create(all.Width(), all.Height(), ILC_COLOR24 | ILC_MASK, 1, 1) ||
        ImageList_AddMasked(pImages->m_hImageList, bmp, kTransparent) < 0) {
        // Deleting the object also destroys the image list it may already hold.
        delete pImages;
        ::DeleteObject(bmp);
        return nullptr;
    }
    ::DeleteObject(bmp);
    // Written on success only; after a nullptr result the caller's point is unchanged.
    if (pTopLeft) {
        pTopLeft->x = all.left;
        pTopLeft->y = all.top;
    }
    return pImages;
}
