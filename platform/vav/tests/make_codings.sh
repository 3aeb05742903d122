#!/usr/bin/env bash
# Makes in the current folder the WAV files of each coding the wave reader takes and chained Ogg
# Vorbis files (sox, ffmpeg, oggenc), for the tests of the readers, the editor control and the
# conversion page:
#   s16.wav f32.wav f64.wav f32ext.wav alaw.wav mulaw.wav mulawext.wav   2 s each; float above
#       full scale among them; 6 and 4 channels in the extensible format block
#   <name>.wav.s16   ffmpeg's decoding of each as 16 bits
#   chain.ogg        2.5 s of 440 Hz in stereo at 44.1 kHz, then 2.5 s of 1500 Hz in mono at
#                    22.05 kHz (the links' sources in links/)
#   badlink.ogg      the same first link, then one of 10 channels
set -euo pipefail
sox -q -n -r 44100 -c 2 -b 16 s16.wav synth 2 whitenoise vol 0.5
ffmpeg -nostdin -v error -y -f lavfi -i "sine=f=1000:r=48000:d=2" -af volume=12 -ac 2 -c:a pcm_f32le f32.wav
sox -q -n -r 22050 -c 1 -e floating-point -b 64 f64.wav synth 2 whitenoise vol 0.5
ffmpeg -nostdin -v error -y -f lavfi -i "anoisesrc=r=48000:d=2:a=0.9" \
  -af "pan=5.1|c0=c0|c1=0.8*c0|c2=0.5*c0|c3=0.25*c0|c4=0.1*c0|c5=0.05*c0" -c:a pcm_f32le f32ext.wav
sox -q -n -r 8000 -c 1 -e a-law alaw.wav synth 2 whitenoise vol 0.5
sox -q -n -r 8000 -c 1 -e u-law mulaw.wav synth 2 whitenoise vol 0.5
ffmpeg -nostdin -v error -y -f lavfi -i "anoisesrc=r=8000:d=2" -af "pan=4.0|c0=c0|c1=0.5*c0|c2=0.25*c0|c3=0.1*c0" \
  -c:a pcm_mulaw mulawext.wav
for f in s16 f32 f64 f32ext alaw mulaw mulawext; do
  ffmpeg -nostdin -v error -y -i $f.wav -f s16le -acodec pcm_s16le $f.wav.s16
done
mkdir -p links
sox -q -n -r 44100 -c 2 -b 16 links/1.wav synth 2.5 sine 440 vol 0.5
sox -q -n -r 22050 -c 1 -b 16 links/2.wav synth 2.5 sine 1500 vol 0.5
sox -q -n -r 44100 -c 10 -b 16 links/10.wav synth 1 sine 440 vol 0.5
for l in 1 2 10; do oggenc -Q -o links/$l.ogg links/$l.wav 2>/dev/null; done
cat links/1.ogg links/2.ogg > chain.ogg
cat links/1.ogg links/10.ogg > badlink.ogg
