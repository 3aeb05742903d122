// The program's filters manager creates the writer from the program folder by its table row,
// with nothing registered.
#include <gtest/gtest.h>

#include "DSLibFiltersManager.h"
#include "DSLibGuidList.h"

// Shows that the manager can create the writer without COM registration. It first expects COM to
// refuse the class, since a registered copy would make the rest prove nothing, then looks up the
// table row, creates the filter and checks its class id and its file sink interface.
TEST(AviWriterManager, CreatedFromTheProgramFolderWithoutRegistration)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(NULL, COINIT_MULTITHREADED)));
    {
        IBaseFilter* viaCom = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_KwAviWriterMS, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&viaCom)),
                  REGDB_E_CLASSNOTREG)
            << "the class must not be registered for this test";
        if (viaCom)
            viaCom->Release();

        CDSLibFiltersManager manager;
        // Starts at a value that cannot pass the check below, so FindEntry has to write the row
        // itself.
        size_t row = 99;
        ASSERT_EQ(manager.FindEntry(CLSID_KwAviWriterMS, &row), S_OK);
        EXPECT_EQ(row, 3u);   // the fourth row
        EXPECT_STREQ(manager.GetFriendlyName(CLSID_KwAviWriterMS), L"KW AVI WriterMs");
        IBaseFilter* filter = nullptr;
        // An assertion, because the lines below use the pointer.
        ASSERT_EQ(manager.CreateFilter(CLSID_KwAviWriterMS, &filter), S_OK);
        CLSID clsid = GUID_NULL;
        filter->GetClassID(&clsid);
        EXPECT_TRUE(IsEqualGUID(clsid, CLSID_KwAviWriterMS));
        HMODULE module = GetModuleHandleA("KwAviWriterMS.ax");
        ASSERT_NE(module, nullptr);
        char path[MAX_PATH];
        GetModuleFileNameA(module, path, MAX_PATH);
        // Compared without case, as Windows paths are; a module of the same name loaded from
        // another folder fails here.
        EXPECT_STRCASEEQ(path, CDSLibFiltersManager::GetProgramFolder() + "KwAviWriterMS.ax");
        IFileSinkFilter* sink = nullptr;
        EXPECT_EQ(filter->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink)), S_OK);
        if (sink)
            sink->Release();
        filter->Release();
    }
    CoUninitialize();
}
