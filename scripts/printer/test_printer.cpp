// Installs a test printer in the Wine prefix: Wine's PostScript driver with one of our PPDs,
// its port a file, made the default printer. Run by test-printers.sh.
//   sv_test_printer <printer> <driver> <ppd, Linux path> <port file, Linux path>
// An existing printer of the name is replaced (its port may have moved with the build tree).
#include "test_printer.h"

#include <cstdio>
#include <string>

using test_printer::UnixToWindows;

int main(int argc, char** argv)
{
    if (argc != 5 || argv[3][0] != '/' || argv[4][0] != '/') {
        std::fprintf(stderr, "usage: sv_test_printer <printer> <driver> </path/to.ppd> </path/to/port-file>\n");
        return 2;
    }
    std::string printer = argv[1], driver = argv[2], ppd = UnixToWindows(argv[3]), port = argv[4];
    if (GetFileAttributesA(ppd.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "sv_test_printer: no PPD at %s\n", argv[3]);
        return 1;
    }
    DRIVER_INFO_3A di{};
    di.cVersion = 3;
    di.pName = driver.data();
    di.pDriverPath = const_cast<char*>("wineps.drv");
    di.pDataFile = ppd.data();
    di.pConfigFile = const_cast<char*>("wineps.drv");
    di.pDefaultDataType = const_cast<char*>("RAW");
    if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&di), APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY)) {
        std::fprintf(stderr, "sv_test_printer: AddPrinterDriverEx(%s) failed: %lu\n", driver.c_str(), GetLastError());
        return 1;
    }
    HANDLE h = nullptr;
    if (OpenPrinterA(printer.data(), &h, nullptr)) {
        DeletePrinter(h);
        ClosePrinter(h);
    }
    // A port name that is a Linux path: the spooler writes each job into that file.
    PRINTER_INFO_2A pi{};
    pi.pPrinterName = printer.data();
    pi.pPortName = port.data();
    pi.pDriverName = driver.data();
    pi.pPrintProcessor = const_cast<char*>("WinPrint");
    pi.pDatatype = const_cast<char*>("RAW");
    h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&pi));
    if (!h) {
        std::fprintf(stderr, "sv_test_printer: AddPrinter(%s) failed: %lu\n", printer.c_str(), GetLastError());
        return 1;
    }
    ClosePrinter(h);
    if (!SetDefaultPrinterA(printer.c_str())) {
        std::fprintf(stderr, "sv_test_printer: SetDefaultPrinter(%s) failed: %lu\n", printer.c_str(), GetLastError());
        return 1;
    }
    std::printf("test printer \"%s\" (%s) prints into %s\n", printer.c_str(), argv[3], port.c_str());
    return 0;
}
