// Builds short Ogg Vorbis streams in memory for the decoder tests.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// The page's pointers lead into libogg's own buffers, which the next call on the stream may
// overwrite, so the bytes are copied at once.
inline void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// One logical stream: a tone of the given length, with the given comments ("NAME=value").
inline std::vector<uint8_t> EncodeVorbis(int rate, int channels, long frames, int serial,
                                         const std::vector<std::string>& comments, double frequency = 440.0)
{
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // An empty vector tells the caller that libvorbis has no mode for this rate and channel count.
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.3f) != 0)
        return out;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    for (const std::string& c : comments)
        vorbis_comment_add(&vc, c.c_str());
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet h0, h1, h2;
    vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
    // The identification header alone on the first page, the other two on the next.
    ogg_page og;
    ogg_stream_packetin(&os, &h0);
    while (ogg_stream_flush(&os, &og))
        AppendPage(out, og);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    // Flush rather than pageout, which would wait for a fuller page. It also closes the header
    // page, so that audio starts on a new one, as Vorbis in Ogg requires.
    while (ogg_stream_flush(&os, &og))
        AppendPage(out, og);

    long done = 0;
    bool eos = false;
    while (!eos)
    {
        // 2500 frames go in as 1024, 1024 and 452; the next round gets 0 and ends the input.
        const long n = std::min<long>(1024, frames - done);
        if (n > 0)
        {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buf[c][i] = float(0.3 * std::sin(2 * 3.14159265358979 * frequency * (c + 1) * double(done + i) / rate));
            vorbis_analysis_wrote(&vd, int(n));
            done += n;
        }
        else
            vorbis_analysis_wrote(&vd, 0);
        while (vorbis_analysis_blockout(&vd, &vb) == 1)
        {
            // No packet is taken here because the bitrate manager collects the block and hands out
            // packets below.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op))
            {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og))
                {
                    AppendPage(out, og);
                    if (ogg_page_eos(&og))
                        eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    // The block and the analysis state go before vi, which the state still refers to.
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}
