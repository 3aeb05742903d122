#include "BCGShellManager.h"

#include <cstring>

namespace {

const SHITEMID* NextId(const SHITEMID* p)
{
    return reinterpret_cast<const SHITEMID*>(reinterpret_cast<const BYTE*>(p) + p->cb);
}

}  // namespace

UINT CBCGShellManager::GetItemCount(LPCITEMIDLIST pidl)
{
    if (!pidl)
        return 0;
    UINT n = 0;
    for (const SHITEMID* p = &pidl->mkid; p->cb; p = NextId(p))
        ++n;
    return n;
}

UINT CBCGShellManager::GetItemSize(LPCITEMIDLIST pidl)
{
    if (!pidl)
        return 0;
    UINT size = sizeof(USHORT);
    for (const SHITEMID* p = &pidl->mkid; p->cb; p = NextId(p))
        size += p->cb;
    return size;
}

void CBCGShellManager::FreeItem(LPITEMIDLIST pidl)
{
    if (pidl)
        ::CoTaskMemFree(pidl);
}

LPITEMIDLIST CBCGShellManager::CopyItem(LPCITEMIDLIST pidlSource)
{
    if (!pidlSource)
        return nullptr;
    UINT cb = GetItemSize(pidlSource);
    auto* pidl = static_cast<LPITEMIDLIST>(::CoTaskMemAlloc(cb));
    if (pidl)
        std::memcpy(pidl, pidlSource, cb);
    return pidl;
}

LPITEMIDLIST CBCGShellManager::ConcatenateItem(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2)
{
    if (!pidl1)
        return CopyItem(pidl2);
    if (!pidl2)
        return CopyItem(pidl1);
    UINT cb1 = GetItemSize(pidl1) - sizeof(USHORT);
    UINT cb2 = GetItemSize(pidl2);
    auto* pidl = static_cast<BYTE*>(::CoTaskMemAlloc(cb1 + cb2));
    if (!pidl)
        return nullptr;
    std::memcpy(pidl, pidl1, cb1);
    std::memcpy(pidl + cb1, pidl2, cb2);
    return reinterpret_cast<LPITEMIDLIST>(pidl);
}

int CBCGShellManager::GetParentItem(LPCITEMIDLIST lpidl, LPITEMIDLIST& lpidlParent)
{
    lpidlParent = nullptr;
    UINT n = GetItemCount(lpidl);
    if (n == 0)
        return -1;
    // The parent is the first n - 1 ids.
    UINT cb = 0;
    const SHITEMID* p = &lpidl->mkid;
    for (UINT i = 0; i + 1 < n; ++i) {
        cb += p->cb;
        p = NextId(p);
    }
    auto* pidl = static_cast<BYTE*>(::CoTaskMemAlloc(cb + sizeof(USHORT)));
    if (!pidl)
        return -1;
    std::memcpy(pidl, lpidl, cb);
    pidl[cb] = pidl[cb + 1] = 0;
    lpidlParent = reinterpret_cast<LPITEMIDLIST>(pidl);
    return static_cast<int>(n - 1);
}

HRESULT CBCGShellManager::ItemFromPath(LPCSTR lpszPath, LPITEMIDLIST& pidl)
{
    pidl = nullptr;
    if (!lpszPath || !*lpszPath)
        return E_INVALIDARG;
    WCHAR wide[MAX_PATH * 2];
    if (!::MultiByteToWideChar(CP_ACP, 0, lpszPath, -1, wide, (int)(sizeof(wide) / sizeof(wide[0]))))
        return E_INVALIDARG;
    IShellFolder* desktop = nullptr;
    HRESULT hr = ::SHGetDesktopFolder(&desktop);
    if (FAILED(hr))
        return hr;
    ULONG eaten = 0;
    hr = desktop->ParseDisplayName(nullptr, nullptr, wide, &eaten, &pidl, nullptr);
    desktop->Release();
    if (FAILED(hr))
        pidl = nullptr;
    return hr;
}
