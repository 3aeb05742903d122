#!/usr/bin/env bash
# svdiag's report is well-formed and shows the runtime parts the system is built on.
set -u
run="$SV_SOURCE_DIR/scripts/wine-run.sh"
exe="$SV_BIN_DIR/svdiag.exe"
out=$("$run" "$exe" | tr -d '\r') || { echo "FAIL: svdiag exit code"; echo "$out"; exit 1; }
fail=0
bad=$(grep -vE '^(system|class|acm|dll) ' <<<"$out")
[ -z "$bad" ] || { echo "FAIL: unexpected lines:"; echo "$bad"; fail=1; }
for c in FilterGraph CaptureGraphBuilder2 SystemDeviceEnum AsyncReader WAVEParser MPEG1Splitter AviSplitter \
         ACMWrapper AVIDec SampleGrabber NullRenderer DSoundRender AviDest FileWriter SmartTee WMAsfReader; do
  grep -q "^class $c ok " <<<"$out" || { echo "FAIL: class $c not available"; fail=1; }
done
grep -qE '^acm .*MPEG.*Layer-3.* ok ' <<<"$out" || { echo "FAIL: no MPEG Layer-3 ACM driver"; fail=1; }
for d in quartz.dll qcap.dll qedit.dll dsound.dll msacm32.dll wininet.dll gdiplus.dll; do
  grep -q "^dll $d ok " <<<"$out" || { echo "FAIL: $d missing"; fail=1; }
done
# The probe of the parts the tests stand on: one line a part, every part working here.
probe=$("$run" "$exe" probe | tr -d '\r') || { echo "FAIL: svdiag probe: $probe"; fail=1; }
for p in wave-parser mpeg1-splitter avi-splitter mp3-decoder directsound-alsa gdiplus-fonts; do
  grep -q "^probe $p ok$" <<<"$probe" || { echo "FAIL: probe $p: $(grep "^probe $p " <<<"$probe")"; fail=1; }
done
# Single checks answer by exit code.
"$run" "$exe" class FilterGraph >/dev/null || { echo "FAIL: class check of FilterGraph"; fail=1; }
"$run" "$exe" dll no_such_module.dll >/dev/null; [ $? = 1 ] || { echo "FAIL: dll check of a missing module"; fail=1; }
[ $fail = 0 ] && echo "svdiag report complete"
[ $fail = 0 ] || echo "$out"
exit $fail
