// The label test printer of the tests and the benchmark: Wine's PostScript driver with the PPD
// of scripts/printer (A4 and 150 x 150 mm, 300 dpi, colour), its port a file in the build's
// artifacts folder.
#pragma once

#include <afxwin.h>

#include <winspool.h>

#include <string>

namespace {

const char kPrinter[] = "Sonvix Etikettendrucker";
const char kDriver[] = "Sonvix Label Test PostScript";

std::string Env(const char* name)
{
    char buf[MAX_PATH * 2] = {};
    return GetEnvironmentVariableA(name, buf, sizeof buf) ? std::string(buf) : std::string();
}

std::string UnixToWindows(const std::string& unix)
{
    std::string w = "Z:" + unix;
    for (char& c : w)
        if (c == '/')
            c = '\\';
    return w;
}

std::string Artifacts() { return Env("SV_BINARY_DIR") + "/artifacts"; }
std::string PortFile() { return Artifacts() + "/plakdor_print_port.ps"; }

// The label test printer: Wine's PostScript driver with the PPD of scripts/printer.
bool InstallPrinter()
{
    std::string ppd = UnixToWindows(Env("SV_SOURCE_DIR") + "/scripts/printer/sonvix_label_test.ppd");
    DRIVER_INFO_3A di{};
    di.cVersion = 3;
    di.pName = const_cast<char*>(kDriver);
    di.pDriverPath = const_cast<char*>("wineps.drv");
    di.pDataFile = ppd.data();
    di.pConfigFile = const_cast<char*>("wineps.drv");
    di.pDefaultDataType = const_cast<char*>("RAW");
    if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&di), APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY))
        return false;
    HANDLE h = nullptr;
    if (OpenPrinterA(const_cast<char*>(kPrinter), &h, nullptr)) {
        DeletePrinter(h);
        ClosePrinter(h);
    }
    std::string port = PortFile();
    PRINTER_INFO_2A pi{};
    pi.pPrinterName = const_cast<char*>(kPrinter);
    pi.pPortName = port.data();
    pi.pDriverName = const_cast<char*>(kDriver);
    pi.pPrintProcessor = const_cast<char*>("WinPrint");
    pi.pDatatype = const_cast<char*>("RAW");
    h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&pi));
    if (!h)
        return false;
    ClosePrinter(h);
    return SetDefaultPrinterA(kPrinter) != FALSE;
}

}  // namespace
