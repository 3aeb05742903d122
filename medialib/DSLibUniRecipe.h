// The universal file source's choices: which chain recipe a container kind gets, which video
// decoders an AVI stream tries in order, and which decoders an ASF stream needs. Pure
// decisions on types and codes; the source builds the chosen chain.
#pragma once

#include "DSLibSystem.h"

enum class UniRecipe { Generic, Mpeg1, Mpeg2, Avi, Asf, Mp4 };

// The recipe for the kind the base source recorded; Generic for any other kind.
UniRecipe ChooseUniRecipe(REFGUID kind);

enum class UniVideoDecoder {
    None,
    AviMjpeg,      // "AVI MJPEG Decoder"
    Mpeg4,         // row 14, "KVR9 Video Decoder", with its two settings calls
    Divx,          // row 2, "DIVX VideoDecoder"
    AviDec,        // "AVI VideoDec"
    DmoMpeg43,     // "Mpeg43 DMO Video Decoder" on the MPEG-4 v3 object
    DmoMpeg4,      // "Mpeg43 DMO Video Decoder" on the MPEG-4 v1/v2 object
    DmoWmv,        // "WMF Video Decoder" on the Windows Media Video object
    DmoMpeg4s,     // "WMF Video Decoder" on the MPEG-4 simple profile object
};

// The decoders an AVI video stream (not DV) tries, in order, each only while none was made;
// the list ends with "AVI VideoDec". Returns the number written (at most 4).
int AviVideoDecoderCandidates(REFGUID subtype, DWORD fourcc, UniVideoDecoder out[4]);

// The decoder of an ASF video stream by its first media type; the result is S_OK with a
// decoder, or the failure that ends the recipe.
HRESULT ChooseAsfVideoDecoder(const AM_MEDIA_TYPE* type, UniVideoDecoder* decoder);

enum class UniAsfAudio { Direct, WmaDmo, Chosen };
// The ASF audio stream's decoder by its format tag.
UniAsfAudio ChooseAsfAudio(WORD formatTag);
