// The program's task pages (see TaskPages.h): the one place that knows every page.
#include "TaskPages.h"

#include <map>

#include "AboutForm.h"
#include "BlankDiscForm.h"
#include "CDBurnForm.h"
#include "CDCopyForm.h"
#include "CaptureForm.h"
#include "ConvertDvdForm2.h"
#include "ConvertForm.h"
#include "EditForm.h"
#include "GeneralSettingsForm.h"
#include "IRadioForm.h"
#include "ManageViewsForm.h"
#include "UpdateForm.h"

namespace sonvix {
namespace {

// Each entry is a copy of the page's run-time class that can make the page, so the view stack
// can create it whatever the page's own declaration.
template <class T>
CObject* PASCAL MakePage()
{
    return new T;
}

template <class T>
CRuntimeClass MakePageClass()
{
    CRuntimeClass c = *RUNTIME_CLASS(T);
    c.m_pfnCreateObject = &MakePage<T>;
    c.m_pfnGetBaseClass = nullptr;
    c.m_pBaseClass = RUNTIME_CLASS(T);
    return c;
}

struct PageClasses {
    std::map<int, CRuntimeClass> byType;
    PageClasses()
    {
        byType[0] = MakePageClass<CIRadioForm>();
        byType[1] = MakePageClass<CCaptureForm>();
        byType[2] = MakePageClass<CEditForm>();
        byType[3] = MakePageClass<CCDCopyForm>();
        byType[4] = MakePageClass<CConvertForm>();
        byType[6] = MakePageClass<CCDBurnForm>();
        byType[10] = MakePageClass<CBlankDiscForm>();
        byType[12] = MakePageClass<CConvertDvdForm2>();
        byType[13] = MakePageClass<CGeneralSettingsForm>();
        byType[14] = MakePageClass<CManageViewsForm>();
        byType[16] = MakePageClass<CUpdateForm>();
        byType[19] = MakePageClass<CAboutForm>();
    }
};

// Filled by a static initialiser of the program.
PageClasses g_pageClasses;

} // namespace

CRuntimeClass* TaskPageClass(int type)
{
    auto it = g_pageClasses.byType.find(type);
    return it == g_pageClasses.byType.end() ? nullptr : &it->second;
}

} // namespace sonvix
