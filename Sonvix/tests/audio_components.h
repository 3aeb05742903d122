// The audio components (kwvav.dll) registered as the program's installation leaves them: a
// test before may have taken the registration back.
#pragma once

#include <windows.h>

#include <string>

namespace testaudio {

// Registers the kwvav.dll that lies beside `file` (a program or a test's own executable).
inline HRESULT RegisterComponentsBeside(const std::string& file)
{
    const std::string dll = file.substr(0, file.find_last_of('\\') + 1) + "kwvav.dll";
    HMODULE m = LoadLibraryA(dll.c_str());
    if (!m)
        return HRESULT_FROM_WIN32(GetLastError());
    auto reg = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(m, "DllRegisterServer"));
    const HRESULT hr = reg ? reg() : E_FAIL;
    FreeLibrary(m);
    return hr;
}

// The same beside this process's executable.
inline HRESULT RegisterComponentsBesideThisProgram()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return RegisterComponentsBeside(path);
}

}  // namespace testaudio
