// The page's output choice (see DvdOutputFormat.h).
#include "DvdOutputFormat.h"

#include <KwAudioFilters.h>

#include <algorithm>

#include "ConvertDvdCommon.h"
#include "ConvertDvdResource.h"

namespace {

// Turns a format list entry and a slider step into encoding parameters, a description and a file
// extension. The MP3 encoders present decide which entries the list gets and, for MP3, how far the
// slider goes. DvdComputeOutputFormat then picks a row from one of the tables below; its result
// feeds DvdQualityDescription, and its output kind selects the extension. Nothing is kept between
// calls, so a new entry or step needs a new computation.
struct Step {
    int channels, rate, bitrate;
};

// Steps 0-4 of the bitrate formats, per family.
constexpr Step kMp3Steps[5] = {{1, 8000, 8}, {2, 32000, 96}, {2, 44100, 128}, {2, 44100, 192}, {2, 48000, 256}};
constexpr Step kOggSteps[5] = {{1, 8000, 8}, {2, 32000, 64}, {2, 44100, 96}, {2, 44100, 160}, {2, 48000, 224}};
constexpr Step kWmaSteps[5] = {{1, 8000, 8}, {2, 32000, 32}, {2, 44100, 64}, {2, 44100, 96}, {2, 48000, 192}};
// DvdQualityRange raises the step to at least 1 for this entry; row 0 keeps the index equal to the
// step.
constexpr Step kWmaVariableSteps[5] = {{1, 8000, 8}, {2, 44100, 32}, {2, 44100, 64}, {2, 44100, 96}, {2, 48000, 192}};
// Only the basic ACM codec: its second step.
constexpr Step kMp3BasicStep1 = {2, 22050, 56};

} // namespace

DvdMp3Availability DvdMp3Availability::Normalised(bool basic, bool advanced, bool lameFound)
{
    // Callers test basicAcm by itself to mean that nothing better exists, so the flags must
    // exclude each other.
    DvdMp3Availability a;
    a.lame = lameFound;
    a.advancedAcm = advanced && !lameFound;
    a.basicAcm = basic && !lameFound && !advanced;
    return a;
}

int DvdFormatEntries(const DvdMp3Availability& mp3, DvdFormatEntry entries[7])
{
    // Gives 5 entries without an MP3 encoder, 6 with an ACM codec and 7 with LAME; slots past the
    // returned count stay untouched.
    int n = 0;
    if (mp3.Any())
        entries[n++] = {IDS_DVD_FORMAT_MP3, kDvdItemMp3};
    if (mp3.lame)
        entries[n++] = {IDS_DVD_FORMAT_MP3_VBR, kDvdItemMp3Variable};
    entries[n++] = {IDS_DVD_FORMAT_OGG, kDvdItemOgg};
    entries[n++] = {IDS_DVD_FORMAT_OGG_VBR, kDvdItemOggVariable};
    entries[n++] = {IDS_DVD_FORMAT_WMA, kDvdItemWma};
    entries[n++] = {IDS_DVD_FORMAT_WMA_VBR, kDvdItemWmaVariable};
    entries[n++] = {IDS_DVD_FORMAT_WAV, kDvdItemWav};
    return n;
}

void DvdQualityRange(int itemData, const DvdMp3Availability& mp3, int* low, int* high, int* step)
{
    *low = 0;
    *high = 4;
    switch (itemData) {
    case kDvdItemMp3:
    case kDvdItemMp3Variable:
        // The slider keeps its position inside the range; the step follows it later.
        *high = mp3.basicAcm ? 1 : 4;
        return;
    case kDvdItemWmaVariable:
        *low = 1;
        if (*step <= 0)
            *step = 1;
        return;
    case kDvdItemWav:
        *high = 1;
        if (*step > 1)
            *step = 1;
        return;
    default:
        return;
    }
}

DvdOutputFormat DvdComputeOutputFormat(int itemData, int step, const DvdMp3Availability& mp3)
{
    DvdOutputFormat f;
    // The step indexes five-row tables, so it has to be between 0 and 4 before any lookup.
    step = std::clamp(step, 0, 4);
    // The two OGG cases set no table of their own and rely on this start value.
    const Step* steps = kOggSteps;
    bool variableKind = false;
    switch (itemData) {
    case kDvdItemMp3Variable:
        variableKind = true;
        [[fallthrough]];
    case kDvdItemMp3:
        steps = kMp3Steps;
        f.outputKind = OutputFormatMp3;
        break;
    case kDvdItemOggVariable:
        variableKind = true;
        [[fallthrough]];
    case kDvdItemOgg:
        f.outputKind = OutputFormatOgg;
        break;
    case kDvdItemWmaVariable:
        variableKind = true;
        steps = kWmaVariableSteps;
        f.outputKind = OutputFormatWma;
        break;
    case kDvdItemWma:
        steps = kWmaSteps;
        f.outputKind = OutputFormatWma;
        break;
    case kDvdItemWav:
    default:
        f.outputKind = OutputFormatWav;
        f.channels = 2;
        f.sampleRate = step >= 1 ? 48000 : 44100;
        f.bitrate = 0;
        return f;
    }
    Step s = steps[step];
    // Comparing the table pointer catches both MP3 entries at once; with the basic codec, step 1
    // becomes 22050 Hz at 56 kbit/s instead of 32000 Hz at 96.
    if (steps == kMp3Steps && step == 1 && mp3.basicAcm)
        s = kMp3BasicStep1;
    f.channels = s.channels;
    f.sampleRate = s.rate;
    f.bitrate = s.bitrate;
    // Step 0 stays at a constant bitrate even for a variable entry. Step 3 of a variable entry
    // gives quality (3 + 1) * 200 = 800.
    f.variable = variableKind && step >= 1;
    f.quality = f.variable ? (step + 1) * 200 : 0;
    return f;
}

CString DvdQualityDescription(int itemData, int step, const DvdOutputFormat& format)
{
    CString text;
    if (itemData == kDvdItemWav) {
        // Whole-number division: 44100 Hz is shown as 44 kHz.
        text.Format(LoadText(step >= 1 ? IDS_DVD_WAV_ARCHIVE : IDS_DVD_WAV_CD), format.sampleRate / 1000);
        return text;
    }
    static const UINT kSteps[5] = {IDS_DVD_QUALITY_PHONE, IDS_DVD_QUALITY_RADIO, IDS_DVD_QUALITY_CD,
                                   IDS_DVD_QUALITY_HIGH, IDS_DVD_QUALITY_ARCHIVE};
    const CString average = format.variable ? LoadText(IDS_DVD_AVERAGE) : CString();
    // The arguments must match the resource text's placeholders in this order: the average word
    // (empty at a constant bitrate), kbit/s, kHz.
    text.Format(LoadText(kSteps[std::clamp(step, 0, 4)]), static_cast<LPCSTR>(average), format.bitrate,
                format.sampleRate / 1000);
    return text;
}

LPCSTR DvdExtensionOf(const GUID& outputKind)
{
    if (IsEqualGUID(outputKind, OutputFormatOgg))
        return ".ogg";
    if (IsEqualGUID(outputKind, OutputFormatWma))
        return ".wma";
    if (IsEqualGUID(outputKind, OutputFormatWav))
        return ".wav";
    return ".mp3";
}
