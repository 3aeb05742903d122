// Calls one delay-loaded function and ends with exit code 7 once the call came back:
//   delayload_probe present    a function of comdlg32, which is there
//   delayload_probe module     the function of svmissing.dll, a module that is nowhere
//   delayload_probe function   a function version.dll does not have
#include <windows.h>

#include <commdlg.h>

#include <cstring>

extern "C" int SvMissingFunction(void);
extern "C" int SvVersionFunctionThatIsNot(void);

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR cmdLine, int)
{
    if (std::strcmp(cmdLine, "present") == 0)
        return CommDlgExtendedError() == 0 ? 7 : 1;
    if (std::strcmp(cmdLine, "module") == 0) {
        SvMissingFunction();
        return 7;
    }
    if (std::strcmp(cmdLine, "function") == 0) {
        SvVersionFunctionThatIsNot();
        return 7;
    }
    return 2;
}
