// Failure hook of the delay-load helper, linked into every module that loads system modules
// at their first use (cmake/DelayLoad.cmake): when such a module or one of its functions
// cannot be found, the user is told which and the program ends, instead of the helper's
// exception ending it without a word.
#include <windows.h>

#include <delayimp.h>

#include <cstdio>
#include <cstring>

namespace {

FARPROC WINAPI DelayLoadFailed(unsigned notify, PDelayLoadInfo info)
{
    if (notify != dliFailLoadLib && notify != dliFailGetProc)
        return nullptr;
    const char* module = info && info->szDll ? info->szDll : "?";
    char function[64] = "?";
    if (notify == dliFailGetProc && info) {
        if (info->dlp.fImportByName)
            lstrcpynA(function, info->dlp.szProcName, sizeof function);
        else
            std::snprintf(function, sizeof function, "#%lu", (unsigned long)info->dlp.dwOrdinal);
    }
    char text[512];
    if (notify == dliFailLoadLib)
        std::snprintf(text, sizeof text,
                      "Die Systemdatei \"%s\" konnte nicht geladen werden (Fehler %lu).\n\nDas Programm wird beendet.",
                      module, info ? (unsigned long)info->dwLastError : 0ul);
    else
        std::snprintf(text, sizeof text,
                      "Die Funktion \"%s\" fehlt in der Systemdatei \"%s\".\n\nDas Programm wird beendet.", function,
                      module);
    // The caption: the program's file name without its folder and extension.
    char caption[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, caption, MAX_PATH);
    const char* name = caption;
    for (const char* p = caption; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    char title[MAX_PATH];
    lstrcpynA(title, name, MAX_PATH);
    if (char* dot = std::strrchr(title, '.'))
        *dot = '\0';
    ::OutputDebugStringA(text);
    std::fprintf(stderr, "%s: %s\n", title, text);
    ::MessageBoxA(nullptr, text, title, MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
    ::ExitProcess(notify == dliFailLoadLib ? ERROR_MOD_NOT_FOUND : ERROR_PROC_NOT_FOUND);
}

}  // namespace

extern "C" {
PfnDliHook __pfnDliNotifyHook2 = nullptr;
PfnDliHook __pfnDliFailureHook2 = DelayLoadFailed;
}
