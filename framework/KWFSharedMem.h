// Named shared memory (the argument hand-over block of the running instances), the full
// path of the running executable, version resources, the single-instance mutex and the
// dynamically creatable arrays.
#pragma once

#include <afxcoll.h>

class CKWFSharedMemBase {
public:
    CKWFSharedMemBase(LPCSTR name, DWORD size) : m_name(name), m_size(size) {}
    virtual ~CKWFSharedMemBase();
    CKWFSharedMemBase(const CKWFSharedMemBase&) = delete;
    CKWFSharedMemBase& operator=(const CKWFSharedMemBase&) = delete;

    // Creates or opens the page-file backed mapping and maps it; the creator zero-fills it.
    HRESULT Map();
    HRESULT Unmap();
    BYTE* GetView() const { return static_cast<BYTE*>(m_view); }
    DWORD GetSize() const { return m_size; }
    const CString& GetName() const { return m_name; }

protected:
    CString m_name;
    HANDLE m_mapping = nullptr;
    void* m_view = nullptr;
    DWORD m_size = 0;
};

// Layout of the shared argument block.
enum : DWORD {
    KWF_SMEM_SIZE = 1304,
    KWF_SMEM_COUNTER_OFFSET = 0,
    KWF_SMEM_SLOT_OFFSET = 4,
    KWF_SMEM_SLOT_SIZE = 260,
    KWF_SMEM_SLOTS = 5,
};
static_assert(KWF_SMEM_SLOT_OFFSET + KWF_SMEM_SLOTS * KWF_SMEM_SLOT_SIZE == KWF_SMEM_SIZE);

// The block shared by all running instances of this program: named after the lower-cased
// program file name with "_KWF_MMF_SMEM_GLOBAL"; mapped during static construction.
class CKWFGlobalSharedMem : public CKWFSharedMemBase {
public:
    CKWFGlobalSharedMem();
    static CString GetGlobalName();
    // The trace rotation counter at offset 0 (null without a view).
    volatile LONG* GetRotationCounter() const;
    // Slot i (0 to 4) as text; empty without a view.
    CString GetArgument(int slot) const;
};

extern CKWFGlobalSharedMem g_GlobalSharedMem;

void ClearArgumentBlock(CKWFSharedMemBase& block);
void StoreArgument(int slot, CKWFSharedMemBase& block, LPCSTR text);

// true when the mutex was newly created (initially owned); false when it already existed
// (the handle is then closed and cleared) or could not be created.
bool CreateSingleInstanceMutex(HANDLE* handle, LPCSTR name);

// Long path of the running executable, computed once.
CString GetProcessImagePath();

class CKWFVersionResource {
public:
    CKWFVersionResource();
    ~CKWFVersionResource();
    CKWFVersionResource(const CKWFVersionResource&) = delete;
    CKWFVersionResource& operator=(const CKWFVersionResource&) = delete;

    bool Load(LPCSTR filePath);
    bool LoadFromModule(LPCSTR moduleName);
    bool LoadOwn();
    CString GetString(LPCSTR key) const;
    CString GetVersionText(bool product) const;

    const VS_FIXEDFILEINFO& GetFixedInfo() const { return m_fixed; }
    WORD GetLanguage() const { return m_language; }
    WORD GetCodePage() const { return m_codePage; }
    // Product version as major, minor, then the low and high word of the second version word.
    const WORD* GetProductVersionParts() const { return m_productParts; }
    ULONGLONG GetProductVersion() const { return m_productVersion; }
    ULONGLONG GetFileVersion() const { return m_fileVersion; }
    const CString& GetBuildTime() const { return m_buildTime; }

private:
    BYTE* m_block = nullptr;
    VS_FIXEDFILEINFO m_fixed{};
    WORD m_language = 0;
    WORD m_codePage = 1252;
    WORD m_productParts[4] = {};
    ULONGLONG m_productVersion = 0;
    ULONGLONG m_fileVersion = 0;
    CString m_buildTime;
};

class CDWordArrayEx : public CDWordArray {
    DECLARE_DYNCREATE(CDWordArrayEx)
};

class CStringArrayEx : public CStringArray {
    DECLARE_DYNCREATE(CStringArrayEx)
};
