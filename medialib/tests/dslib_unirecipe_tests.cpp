// The universal file source's choices of recipe and decoders, as tables.
#include <gtest/gtest.h>

#include "DSLibAudioFileSource.h"
#include "DSLibGuids.h"
#include "DSLibUniRecipe.h"
#include <dvdmedia.h>
#include <vector>

namespace {

// Holds the choosing functions to tables of inputs and expected answers, without building a graph.
// Code packs a four-letter tag into a DWORD with the first letter in the lowest byte, and
// FourccSubtype puts that number into a subtype GUID, so a row can name a media type by its tag.
// The container test needs just a GUID, the AVI test adds a fourcc beside the subtype, and the ASF
// test fills an AM_MEDIA_TYPE on the stack for each row.
constexpr DWORD Code(const char (&c)[5])
{
    return (DWORD)(BYTE)c[0] | ((DWORD)(BYTE)c[1] << 8) | ((DWORD)(BYTE)c[2] << 16) | ((DWORD)(BYTE)c[3] << 24);
}

GUID FourccSubtype(DWORD code)
{
    // Subtypes made from a FOURCC differ only in Data1, so YUY2 lends the fixed remainder of the
    // GUID.
    GUID g = MEDIASUBTYPE_YUY2;
    g.Data1 = code;
    return g;
}

using D = UniVideoDecoder;

TEST(UniRecipe, ContainerKindPicksRecipe)
{
    const struct {
        GUID kind;
        UniRecipe recipe;
    } cases[] = {
        {MEDIASUBTYPE_MPEG1System, UniRecipe::Mpeg1},    {MEDIASUBTYPE_MPEG1VideoCD, UniRecipe::Mpeg1},
        {MEDIASUBTYPE_MPEG2_TRANSPORT, UniRecipe::Mpeg2}, {MEDIASUBTYPE_MPEG2_VIDEO, UniRecipe::Mpeg2},
        {MEDIASUBTYPE_Avi, UniRecipe::Avi},              {MEDIASUBTYPE_Asf, UniRecipe::Asf},
        {MEDIASUBTYPE_DSLibAsfStream, UniRecipe::Asf},   {DSLIB_SOURCEKIND_MP4, UniRecipe::Mp4},
        {MEDIASUBTYPE_WAVE, UniRecipe::Generic},         {MEDIASUBTYPE_MPEG1Audio, UniRecipe::Generic},
        {GUID_NULL, UniRecipe::Generic},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.recipe, ChooseUniRecipe(c.kind)) << c.kind.Data1;
}

TEST(UniRecipe, AviVideoDecodersAreTriedInOrder)
{
    // Every list ends with AviDec as the last resort. The subtype and the fourcc are separate
    // inputs: the last row shows that an MJPG fourcc alone does not bring in AviMjpeg.
    const struct {
        GUID subtype;
        DWORD fourcc;
        std::vector<D> expected;
    } cases[] = {
        {FourccSubtype(Code("DIV1")), Code("DIV1"), {D::Divx, D::AviDec}},
        {FourccSubtype(Code("XVID")), Code("XVID"), {D::Mpeg4, D::AviDec}},
        {MEDIASUBTYPE_MJPG, Code("MJPG"), {D::AviMjpeg, D::AviDec}},
        {FourccSubtype(Code("DIVX")), Code("DIVX"), {D::Mpeg4, D::Divx, D::AviDec}},
        {FourccSubtype(Code("cvid")), Code("cvid"), {D::AviDec}},
        {FourccSubtype(Code("AVRn")), Code("MJPG"), {D::AviDec}},   // MJPG code on another subtype
    };
    for (const auto& c : cases) {
        UniVideoDecoder out[4] = {};
        int n = AviVideoDecoderCandidates(c.subtype, c.fourcc, out);
        // Only the first n slots go into the vector, so a wrong count fails as surely as a wrong
        // order.
        EXPECT_EQ(c.expected, std::vector<D>(out, out + n)) << std::hex << c.fourcc;
    }
}

TEST(UniRecipe, AsfVideoDecoderTable)
{
    VIDEOINFOHEADER vih = {};
    // 58 is more than the 40 bytes of a plain BITMAPINFOHEADER, which vih2 uses. The MP4S rows
    // expect DmoMpeg4s for the first block and Mpeg4 for the second.
    vih.bmiHeader.biSize = 58;
    VIDEOINFOHEADER2 vih2 = {};
    vih2.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    WAVEFORMATEX wfx = {};
    const struct {
        GUID subtype;
        GUID formattype;
        BYTE* format;
        ULONG size;
        HRESULT hr;
        D decoder;
    } cases[] = {
        {FourccSubtype(Code("MP43")), GUID_NULL, nullptr, 0, S_OK, D::DmoMpeg43},
        {FourccSubtype(Code("mp43")), GUID_NULL, nullptr, 0, S_OK, D::DmoMpeg43},
        {FourccSubtype(Code("MPG4")), GUID_NULL, nullptr, 0, S_OK, D::DmoMpeg4},
        {FourccSubtype(Code("WMV3")), GUID_NULL, nullptr, 0, S_OK, D::DmoWmv},
        {FourccSubtype(Code("cvid")), GUID_NULL, nullptr, 0, E_FAIL, D::None},
        {FourccSubtype(Code("XVID")), GUID_NULL, nullptr, 0, E_FAIL, D::None},
        {FourccSubtype(Code("MP4S")), FORMAT_VideoInfo, nullptr, 0, E_POINTER, D::None},
        {FourccSubtype(Code("MP4S")), FORMAT_WaveFormatEx, (BYTE*)&wfx, sizeof wfx, E_FAIL, D::None},
        {FourccSubtype(Code("MP4S")), FORMAT_VideoInfo, (BYTE*)&vih, sizeof vih, S_OK, D::DmoMpeg4s},
        {FourccSubtype(Code("MP4S")), FORMAT_VideoInfo2, (BYTE*)&vih2, sizeof vih2, S_OK, D::Mpeg4},
        // A format block too short for its header is refused, not read past its end.
        {FourccSubtype(Code("MP4S")), FORMAT_VideoInfo, (BYTE*)&vih, 16, E_FAIL, D::None},
    };
    for (const auto& c : cases) {
        AM_MEDIA_TYPE mt = {};
        mt.majortype = MEDIATYPE_Video;
        mt.subtype = c.subtype;
        mt.formattype = c.formattype;
        mt.pbFormat = c.format;
        mt.cbFormat = c.size;
        // Starts at a value that no row expects, so the D::None rows also prove that a failing
        // call still writes its output.
        D decoder = D::AviDec;
        EXPECT_EQ(c.hr, ChooseAsfVideoDecoder(&mt, &decoder)) << std::hex << c.subtype.Data1;
        EXPECT_EQ(c.decoder, decoder) << std::hex << c.subtype.Data1;
    }
    EXPECT_EQ(UniAsfAudio::Direct, ChooseAsfAudio(1));
    EXPECT_EQ(UniAsfAudio::WmaDmo, ChooseAsfAudio(0x162));
    EXPECT_EQ(UniAsfAudio::Chosen, ChooseAsfAudio(0x55));
}

} // namespace
