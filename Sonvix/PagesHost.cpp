// Page host record and its fallbacks (see PagesHost.h).
#include "PagesHost.h"

#include <afxwin.h>

#include "KWFApp.h"
#include "ProjectTypeTable.h"

namespace sonvix {

PagesHost& ProgramPagesHost()
{
    static PagesHost host;
    return host;
}

bool PageHelpFileExists()
{
    PagesHost& host = ProgramPagesHost();
    if (host.helpFileExists)
        return host.helpFileExists();
    if (CKWFWinApp* app = dynamic_cast<CKWFWinApp*>(AfxGetApp())) {
        CString path;
        return app->FindHelpFile(path);
    }
    return false;
}

bool PageTaskHidden(int type)
{
    PagesHost& host = ProgramPagesHost();
    if (host.isTaskHidden)
        return host.isTaskHidden(type);
    const ProjectTypeInfo* info = FindProjectType(type);
    std::optional<int> value;
    if (info && info->hideKey && AfxGetApp())
        value = static_cast<int>(AfxGetApp()->GetProfileInt("", info->hideKey, 0));
    return IsTaskHiddenBy(type, value, PageHelpFileExists());
}

void PageSetTaskHidden(int type, bool hidden)
{
    PagesHost& host = ProgramPagesHost();
    if (host.setTaskHidden) {
        host.setTaskHidden(type, hidden);
        return;
    }
    const ProjectTypeInfo* info = FindProjectType(type);
    if (info && info->hideKey && AfxGetApp())
        AfxGetApp()->WriteProfileInt("", info->hideKey, hidden ? 1 : 0);
}

} // namespace sonvix
