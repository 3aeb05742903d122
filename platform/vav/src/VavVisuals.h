// The controls of the server.
#pragma once

#include "VavComponents.h"
#include "VavControl.h"

#include <vector>

namespace vav {

// Channel count and rate are properties here, so unlike the other two it overrides no SetFormat.
class DisplayControl : public VavControl {
public:
    DisplayControl();
    bool IsPutSlot(int s) const override;
    int DataSlot() const override { return VAV_DISP_SETDATA; }
    HRESULT SetData(SAFEARRAY* psa) override;
    void OnValueChanged(int) override { Invalidate(); }
    void Paint(HDC dc, const RECT& rc) override;

private:
    std::vector<short> m_samples;
};

// Keeps the raw samples and analyses them in each Paint, so a changed property shows without new
// data.
class VisualizationControl : public VavControl {
public:
    VisualizationControl();
    bool IsPutSlot(int s) const override;
    int DataSlot() const override { return VAV_VIS_SETDATA; }
    int FormatSlot() const override { return VAV_VIS_SETFORMAT; }
    HRESULT SetData(SAFEARRAY* psa) override;
    HRESULT SetFormat(long rate, long channels) override;
    void OnValueChanged(int) override { Invalidate(); }
    void Paint(HDC dc, const RECT& rc) override;
    void OnMouse(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    std::vector<short> m_samples;
    int m_rate = 44100, m_channels = 2;
};

// Keeps levels instead of samples: range, scale and decay take effect with the next SetData, while
// colours and bar shape are read in Paint.
class VisualizationExControl : public VavControl {
public:
    VisualizationExControl();
    bool IsPutSlot(int s) const override;
    int DataSlot() const override { return VAV_EX_SETDATA; }
    int FormatSlot() const override { return VAV_EX_SETFORMAT; }
    HRESULT SetData(SAFEARRAY* psa) override;
    HRESULT SetFormat(long rate, long channels) override;
    void OnValueChanged(int slot) override;
    void Paint(HDC dc, const RECT& rc) override;

private:
    struct Peak {
        // A share of the full height, like the entries of m_level.
        float level = 0;
        // Tick count, in milliseconds, when the bar last reached the peak.
        ULONGLONG since = 0;
    };
    // One entry per band, resized and cleared together with m_peak.
    std::vector<float> m_level;
    std::vector<Peak> m_peak;
    // Starts true, so empty blocks before the first data cause no drawing.
    bool m_empty = true;
    ULONGLONG m_lastData = 0;
    int m_rate = 44100, m_channels = 2;
};

}  // namespace vav
