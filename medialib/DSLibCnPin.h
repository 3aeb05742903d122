// Connection pins: the final output pins of a source chain with the media types they offer,
// their kind (video, audio, text, sub-picture) and the preferred type, and the list of them
// that players and encoders ask for the n-th pin of a kind.
#pragma once

#include "DSLibSystem.h"

#include <afx.h>

#include <vector>

// Pin kinds.
enum {
    DSLIB_PINKIND_UNKNOWN = -1,
    DSLIB_PINKIND_VIDEO = 0,
    DSLIB_PINKIND_AUDIO = 1,
    DSLIB_PINKIND_TEXT = 2,
    DSLIB_PINKIND_SUBPICTURE = 3,
};

struct DSLibPreferredFormat {
    GUID subtype;
    GUID formattype;
    CString name;
};

// The media types one output pin offers, its kind and the selected (preferred) type.
class CDSLibConnectionFormats {
public:
    CDSLibConnectionFormats();
    CDSLibConnectionFormats(const CDSLibConnectionFormats& other);
    CDSLibConnectionFormats& operator=(const CDSLibConnectionFormats& other);
    virtual ~CDSLibConnectionFormats();

    // Records the types of an output pin: S_OK; S_FALSE (nothing recorded) for an input
    // pin; E_FAIL when the pin offers no type; E_POINTER for null.
    virtual HRESULT SetPin(IPin* pin);

    // The selected type (owned by this object), or null without types.
    const AM_MEDIA_TYPE* GetSelectedType();
    int GetKind();
    int GetSelectedIndex();
    int GetTypeCount();

    // The kind of a media type (DSLIB_PINKIND_*).
    static int KindOfMediaType(const AM_MEDIA_TYPE& mt);

protected:
    void EmptyTypes();                    // lock held
    void SelectPreferred();               // lock held
    void CopyFrom(const CDSLibConnectionFormats& other);   // both locks held

    std::vector<AM_MEDIA_TYPE*> m_types;
    CRITICAL_SECTION m_lock;
    int m_selected;
    int m_kind;
    std::vector<DSLibPreferredFormat> m_preferred;
};

// A connection pin: the pin itself, an enabled flag and a caller value.
class CDSLibCnPin : public CDSLibConnectionFormats {
public:
    CDSLibCnPin();
    CDSLibCnPin(const CDSLibCnPin& other);
    CDSLibCnPin& operator=(const CDSLibCnPin& other);
    ~CDSLibCnPin() override;

    HRESULT SetPin(IPin* pin) override;

    // Holds the pin (enabled) with the caller value and records its types; E_POINTER for null.
    HRESULT Attach(IPin* pin, LONG value);
    void Reset();
    // S_FALSE without a pin, else S_OK.
    HRESULT SetEnabled(bool enabled);

    IPin* GetPin() const { return m_pPin; }
    bool IsEnabled() const { return m_bEnabled; }
    LONG GetValue() const { return m_value; }

private:
    IPin* m_pPin;
    bool m_bEnabled;
    LONG m_value;
};

// The list of connection pins of a source (no IUnknown).
struct IDSLibCnManager {
    // The index-th pin of a kind (no reference added), or null.
    virtual IPin* GetPin(int kind, int index) = 0;
    // The selected media type of that pin, or null.
    virtual const AM_MEDIA_TYPE* GetMediaType(int kind, int index) = 0;
    virtual bool IsEnabled(int kind, int index) = 0;
    // Pins of a kind; -1 counts all; other kinds give 0.
    virtual int GetCount(int kind) = 0;
    virtual HRESULT Reserved(DWORD value1, DWORD value2) = 0;
    virtual ~IDSLibCnManager() {}
};

class CDSLibCnManager : public IDSLibCnManager {
public:
    CDSLibCnManager();
    ~CDSLibCnManager() override;
    CDSLibCnManager(const CDSLibCnManager&) = delete;
    CDSLibCnManager& operator=(const CDSLibCnManager&) = delete;

    IPin* GetPin(int kind, int index) override;
    const AM_MEDIA_TYPE* GetMediaType(int kind, int index) override;
    bool IsEnabled(int kind, int index) override;
    int GetCount(int kind) override;
    HRESULT Reserved(DWORD value1, DWORD value2) override;

    HRESULT AddPin(CDSLibCnPin entry);
    void Clear();
    // S_FALSE for an empty list or a kind other than 0 to 3; else the entry's SetEnabled
    // result, or S_OK when there is no such entry.
    HRESULT SetEnabled(int kind, bool enabled, int index);

private:
    CDSLibCnPin* Find(int kind, int index);   // lock held
    std::vector<CDSLibCnPin> m_pins;
    CRITICAL_SECTION m_lock;
};

// Deep copy of a media type into a new record (free with DSLibDeleteMediaType); null when
// out of memory.
AM_MEDIA_TYPE* DSLibCreateMediaTypeCopy(const AM_MEDIA_TYPE& source);
