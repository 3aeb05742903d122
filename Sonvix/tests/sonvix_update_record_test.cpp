// The update file scan: a table of server texts and what the check makes of them, and every
// truncation of every text scanned from an exactly sized buffer (run natively under
// AddressSanitizer by update_record_native.sh, and under Wine with the program's build).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UpdateRecord.h"

using sonvix::ScanUpdateText;
using sonvix::UpdateVerdict;

namespace {

// Comes out as "[sonvix_2_1031]", which the last test pins. The texts in Cases() spell the section
// out by hand, so a change to the name format turns the rows that expect a record into NoRecord.
const std::string kSection = sonvix::UpdateSectionName("1031");
const char* const kVersion = "2.0.0.1";

// One server text with its expected result. The address stays "" unless the verdict is Available.
struct Case {
    const char* name;
    std::string text;
    UpdateVerdict verdict;
    const char* address;
};

std::vector<Case> Cases()
{
    const std::string pad(5000, '#');
    // Leaves 20 bytes below the read limit: the section name takes 15 and ";2.0." the other 5, so
    // the rest of the version and the address lie behind the limit and the record is incomplete.
    const std::string nearEnd(sonvix::kUpdateTextLimit - 20, ' ');
    return {
        {"current", "[sonvix_2_1031];2.0.0.1;http://dl.example.com/a;\r\n", UpdateVerdict::Current, ""},
        {"current among others",
         "[sonvix_2_1033];1.0;http://x.example.com/;\r\n[sonvix_2_1031];2.0.0.1;http://dl.example.com/a;\r\n",
         UpdateVerdict::Current, ""},
        {"newer", "[sonvix_2_1031];2.0.0.2;http://dl.example.com/neu;\r\n", UpdateVerdict::Available,
         "http://dl.example.com/neu"},
        {"version with the current one as prefix", "[sonvix_2_1031];2.0.0.10;https://dl.example.com/x;",
         UpdateVerdict::Available, "https://dl.example.com/x"},
        {"scheme in capitals, blanks around", "[sonvix_2_1031];2.1; HTTPS://DL.example.com/x ;", UpdateVerdict::Available,
         "HTTPS://DL.example.com/x"},
        {"other language", "[sonvix_2_1033];2.0.0.2;http://dl.example.com/en;\r\n", UpdateVerdict::NoRecord, ""},
        {"empty text", "", UpdateVerdict::NoRecord, ""},
        {"record behind 5000 bytes of padding", pad + "[sonvix_2_1031];2.0.0.1;http://dl.example.com/a;",
         UpdateVerdict::NoRecord, ""},
        {"record cut by the read limit", nearEnd + "[sonvix_2_1031];2.0.0.1;http://dl.example.com/a;",
         UpdateVerdict::NoRecord, ""},
        {"no final semicolon: the rest of the text", "[sonvix_2_1031];2.0.0.2;http://dl.example.com/rest\r\n",
         UpdateVerdict::Available, "http://dl.example.com/rest"},
        {"no address", "[sonvix_2_1031];2.0.0.2", UpdateVerdict::NoRecord, ""},
        {"one semicolon only", "[sonvix_2_1031];", UpdateVerdict::NoRecord, ""},
        {"empty address", "[sonvix_2_1031];2.0.0.2;;", UpdateVerdict::NoRecord, ""},
        {"file address", "[sonvix_2_1031];2.0.0.2;file:///C:/windows/system32/calc.exe;", UpdateVerdict::NoRecord, ""},
        {"program path", "[sonvix_2_1031];2.0.0.2;C:\\windows\\notepad.exe;", UpdateVerdict::NoRecord, ""},
        {"scheme only", "[sonvix_2_1031];2.0.0.2;http://;", UpdateVerdict::NoRecord, ""},
        {"address with a blank inside", "[sonvix_2_1031];2.0.0.2;http://a.example.com/ x.exe;",
         UpdateVerdict::NoRecord, ""},
        {"address with a quote", "[sonvix_2_1031];2.0.0.2;http://a.example.com/\" /x;", UpdateVerdict::NoRecord, ""},
        {"address with a line break before its end", "[sonvix_2_1031];2.0.0.2;http://a.example.com/\nnext",
         UpdateVerdict::NoRecord, ""},
    };
}

} // namespace

TEST(UpdateRecord, ServerTexts)
{
    for (const Case& c : Cases()) {
        const sonvix::UpdateScan scan = ScanUpdateText(c.text, kSection, kVersion);
        EXPECT_EQ(scan.verdict, c.verdict) << c.name;
        EXPECT_EQ(scan.address, c.address) << c.name;
    }
}

TEST(UpdateRecord, EveryTruncationStaysInsideTheText)
{
    // Each prefix of each text lies in a buffer of exactly its size, so a read past its end
    // is a heap overflow that the sanitizer reports. The scan must also never find an
    // address that the whole text does not have.
    for (const Case& c : Cases()) {
        // Runs from the empty text up to and including the whole one, hence <= and not <.
        for (std::size_t n = 0; n <= c.text.size(); ++n) {
            // The buffer has no terminating zero, so the scan has to go by the view's length. For
            // n = 0 one byte is allocated, but the view over it is still empty.
            std::unique_ptr<char[]> buf(new char[n ? n : 1]);
            std::copy(c.text.data(), c.text.data() + n, buf.get());
            const sonvix::UpdateScan scan = ScanUpdateText(std::string_view(buf.get(), n), kSection, kVersion);
            if (scan.verdict == UpdateVerdict::Available) {
                ASSERT_TRUE(sonvix::IsWebAddress(scan.address)) << c.name << " cut at " << n;
                ASSERT_NE(c.text.find(scan.address), std::string::npos) << c.name << " cut at " << n;
            } else {
                ASSERT_TRUE(scan.address.empty()) << c.name << " cut at " << n;
            }
        }
    }
}

TEST(UpdateRecord, SectionAndFileAddress)
{
    EXPECT_EQ(sonvix::UpdateSectionName("1031"), "[sonvix_2_1031]");
    EXPECT_EQ(sonvix::UpdateFileUrl("http://127.0.0.1:8080"), "http://127.0.0.1:8080/software/sonvix.ini");
    // Slashes at the end of the server address are dropped before the path is added, so the result
    // has no doubled slash.
    EXPECT_EQ(sonvix::UpdateFileUrl("http://updates.example.com//"), "http://updates.example.com/software/sonvix.ini");
}
