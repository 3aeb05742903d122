// The format object: the component's slots over the decoding and encoding engines. One
// instance opens either a source (and hands out its blocks) or a target (and writes the
// blocks it gets); the target's kind is the last one configured, else the one its file
// name's extension asks for.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "VavDecoder.h"
#include "VavEncoder.h"
#include "VavObject.h"
#include "VavTargetFormat.h"

namespace vav {

class FormatObject : public VavObject {
public:
    FormatObject();
    ~FormatObject() override;

    bool IsPutSlot(int n) const override;
    void* SlotEntry(int n) const override;

    // The slots' work (called from the table's entries).
    HRESULT OpenSource(BSTR path);
    HRESULT OpenTarget(BSTR path);
    HRESULT Close();
    HRESULT Write(SAFEARRAY* samples);
    HRESULT Read(long count, SAFEARRAY** out);
    HRESULT SetLayout(long rate, long channels);
    HRESULT Configure(const TargetFormat& target, bool check);
    HRESULT SelectProfile(long profile);
    // A tag of the targets opened from now on; an empty key clears them.
    HRESULT SetTag(BSTR key, BSTR value);
    long LengthInBlocks() const;
    long BlockSamples() const;
    PcmLayout CurrentLayout() const;
    std::string Name() const;
    long State() const { return m_state; }

private:
    enum class Role { None, Input, Output };

    Role m_role = Role::None;
    long m_state = 0;
    AudioDecoder m_decoder;
    AudioEncoder m_encoder;
    TargetFormat m_target;           // the configured target
    bool m_configured = false;       // false: the next target's kind comes from its name
    TargetFormat m_opened;           // the target of the open file
    PcmLayout m_input;               // what the output gets, as set before the open
    std::vector<std::pair<std::string, std::string>> m_tags;   // code page 1252
};

}  // namespace vav
