// Shared argument block, process image path, single-instance mutex and version blocks.
#include "KWFSharedMem.h"
#include "kwf_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kwftest;

// The block starts with a LONG counter, followed by five argument slots of 260 bytes: 4 + 5 x 260
// = 1304 bytes. The helper program opens the same block by its name and reports what it finds
// there.
TEST(KwfSharedMem, MapRulesAndASecondProcessSeesTheBlock)
{
    // An empty name and a size of zero are accepted by the constructor and refused only by Map.
    CKWFSharedMemBase unnamed("", KWF_SMEM_SIZE), empty("KwfEmpty", 0);
    EXPECT_EQ(unnamed.Map(), E_FAIL);
    EXPECT_EQ(empty.Map(), E_FAIL);
    EXPECT_EQ(unnamed.Unmap(), E_FAIL);

    // The process id keeps test runs that happen at the same time out of each other's block.
    std::string name = "KwfTestBlock" + std::to_string(GetCurrentProcessId());
    CKWFSharedMemBase block(name.c_str(), KWF_SMEM_SIZE);
    ASSERT_EQ(block.Map(), S_OK);
    EXPECT_EQ(block.Map(), E_FAIL);
    BYTE* view = block.GetView();
    ASSERT_NE(view, nullptr);
    for (DWORD i = 0; i < KWF_SMEM_SIZE; ++i)
        ASSERT_EQ(view[i], 0) << "not zero-filled at " << i;

    *reinterpret_cast<LONG*>(view) = 7;
    StoreArgument(0, block, "C:\\Programme\\Sonvix2.exe");
    StoreArgument(1, block, "C:\\Musik\\Größe.wav");
    // Too long for a slot: 259 characters are kept and the last byte remains for the terminator.
    std::string longArg(300, 'L');
    StoreArgument(4, block, longArg.c_str());
    // Only the slots 0 to 4 exist. Calls with 5 or -1 must do nothing, or they would write behind
    // the block or over the counter.
    StoreArgument(5, block, "ignoriert");
    StoreArgument(-1, block, "ignoriert");
    EXPECT_EQ(strlen(reinterpret_cast<char*>(view + 4 + 4 * 260)), 259u);
    // The last byte, 4 + 4 x 260 + 259 = 1303, is the terminator of slot 4.
    EXPECT_EQ(view[KWF_SMEM_SIZE - 1], 0);

    // A second mapping of the same name keeps the content (the counter included).
    std::string out;
    // The helper has to run while the block is still mapped here, because Windows drops a named
    // mapping with its last handle and view.
    ASSERT_EQ(runHelper("shm " + name, out), 0) << out;
    EXPECT_NE(out.find("counter=7\n"), std::string::npos) << out;
    EXPECT_NE(out.find("slot1=[C:\\Musik\\Größe.wav]"), std::string::npos) << out;
    EXPECT_NE(out.find("slot2=[]"), std::string::npos) << out;
    EXPECT_NE(out.find("slot4=[" + std::string(259, 'L') + "]"), std::string::npos);
    EXPECT_NE(out.find("global=kwf_test_helper.exe_KWF_MMF_SMEM_GLOBAL mapped=1"), std::string::npos) << out;
    // Read as volatile because another process changed the value, from 7 to 8.
    EXPECT_EQ(*reinterpret_cast<volatile LONG*>(view), 8) << "the helper's increment is visible here";

    // Clearing the arguments keeps the counter.
    ClearArgumentBlock(block);
    EXPECT_EQ(*reinterpret_cast<LONG*>(view), 8);
    for (DWORD i = 4; i < KWF_SMEM_SIZE; ++i)
        ASSERT_EQ(view[i], 0);
    EXPECT_EQ(block.Unmap(), S_OK);
    EXPECT_EQ(block.Unmap(), E_FAIL);
    ClearArgumentBlock(block);  // without a view: nothing
}

TEST(KwfSharedMem, GlobalBlockAndProcessPath)
{
    char path[MAX_PATH], longPath[MAX_PATH];
    // The module name may contain short 8.3 parts, so it is expanded to the long form before the
    // comparison.
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    GetLongPathNameA(path, longPath, MAX_PATH);
    EXPECT_EQ(GetProcessImagePath().CompareNoCase(longPath), 0) << (LPCSTR)GetProcessImagePath();
    // The name starts with the program's own file name, so different programs get separate blocks;
    // the helper above reported its own name in the same way.
    EXPECT_EQ(g_GlobalSharedMem.GetName(), "kwf_sharedmem_tests.exe_KWF_MMF_SMEM_GLOBAL");
    // The test never calls Map on this object, so its view has to exist already.
    EXPECT_NE(g_GlobalSharedMem.GetView(), nullptr);
    EXPECT_EQ(g_GlobalSharedMem.GetSize(), 1304u);
}

TEST(KwfSharedMem, SingleInstanceMutex)
{
    std::string name = "KwfSingle" + std::to_string(GetCurrentProcessId());
    // Starts as a non-null value, so the null checked below proves that the failing call wrote to
    // it.
    HANDLE first = nullptr, second = reinterpret_cast<HANDLE>(1);
    ASSERT_TRUE(CreateSingleInstanceMutex(&first, name.c_str()));
    EXPECT_NE(first, nullptr);
    EXPECT_FALSE(CreateSingleInstanceMutex(&second, name.c_str()));
    EXPECT_EQ(second, nullptr);
    // The name disappears with its last handle. If the refused call had kept one open, the next
    // creation would fail.
    CloseHandle(first);
    ASSERT_TRUE(CreateSingleInstanceMutex(&first, name.c_str()));
    CloseHandle(first);
}

TEST(KwfSharedMem, VersionBlockOfTheBuiltProgram)
{
    std::string program = binDir() + "Sonvix2.exe";
    CKWFVersionResource v;
    ASSERT_TRUE(v.Load(program.c_str())) << program;
    EXPECT_EQ(v.GetVersionText(true), "2.0.0.1");
    EXPECT_EQ(v.GetVersionText(false), "2.0.0.1");
    EXPECT_EQ(v.GetString("CompanyName"), "Morvent");
    EXPECT_EQ(v.GetString("gibtsnicht"), "");
    EXPECT_EQ(v.GetLanguage(), 0x0407);
    EXPECT_EQ(v.GetCodePage(), 1252);
    EXPECT_EQ(v.GetFixedInfo().dwSignature, 0xFEEF04BDu);
    const WORD* parts = v.GetProductVersionParts();
    EXPECT_EQ(parts[0], 2);
    EXPECT_EQ(parts[1], 0);
    // The parts come as high, low, low, high: the version words 0x00020000 and 0x00000001 give 2,
    // 0, 1, 0, although the text reads 2.0.0.1. The 64-bit numbers below keep the usual order.
    EXPECT_EQ(parts[2], 1);  // low word of the second version word
    EXPECT_EQ(parts[3], 0);
    EXPECT_EQ(v.GetProductVersion(), 0x0002000000000001ull);
    EXPECT_EQ(v.GetFileVersion(), 0x0002000000000001ull);

    // This test program has no version block.
    EXPECT_FALSE(v.LoadOwn());
    EXPECT_EQ(v.GetVersionText(true), "");
    EXPECT_FALSE(v.LoadFromModule("gibtsnicht.dll"));
    // kernel32.dll is loaded in any Win32 process, so this module is found without being loaded
    // first.
    EXPECT_TRUE(v.LoadFromModule("kernel32.dll"));

    // A program reading its own block.
    std::string out;
    ASSERT_EQ(runHelper("version", out), 0) << out;
    EXPECT_NE(out.find("product=5.6.7.8 file=1.2.3.4 buildtime=2026-12-14 09:00 lang=0407 cp=1252"), std::string::npos)
        << out;
}

TEST(KwfSharedMem, ArraysWithDynamicCreation)
{
    // Creation by runtime class returns an object owned by the caller. Deleting it through CObject
    // works because that class has a virtual destructor.
    CObject* a = RUNTIME_CLASS(CDWordArrayEx)->CreateObject();
    CObject* s = RUNTIME_CLASS(CStringArrayEx)->CreateObject();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(a->IsKindOf(RUNTIME_CLASS(CDWordArray)));
    EXPECT_TRUE(s->IsKindOf(RUNTIME_CLASS(CStringArray)));
    EXPECT_FALSE(s->IsKindOf(RUNTIME_CLASS(CDWordArray)));
    static_cast<CStringArrayEx*>(s)->Add("x");
    EXPECT_EQ(static_cast<CStringArrayEx*>(s)->GetSize(), 1);
    delete a;
    delete s;
}
