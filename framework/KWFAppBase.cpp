// Which framework application object is the running application. Kept apart from the
// application class: a program without one (a console tool) then links neither that class
// nor what it brings along (the global drive list, whose worker thread enters a COM
// apartment at start-up, which makes Wine start its desktop process for the tool).
#include "KWFApp.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex& AppBaseLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<CKWFWinAppBase*>& AppBases()
{
    static std::vector<CKWFWinAppBase*> bases;
    return bases;
}

} // namespace

void KwfRegisterAppBase(CKWFWinAppBase* app, bool alive)
{
    std::lock_guard<std::mutex> guard(AppBaseLock());
    auto& bases = AppBases();
    bases.erase(std::remove(bases.begin(), bases.end(), app), bases.end());
    if (alive)
        bases.push_back(app);
}

CKWFWinAppBase* KwfGetAppBase()
{
    CWinApp* current = AfxGetApp();
    if (!current)
        return nullptr;
    std::lock_guard<std::mutex> guard(AppBaseLock());
    for (CKWFWinAppBase* app : AppBases())
        if (static_cast<CWinApp*>(app) == current)
            return app;
    return nullptr;
}

CString CKWFWinAppBase::GetAppTitle() const { return m_strAppTitle.IsEmpty() ? m_strProfileName : m_strAppTitle; }
