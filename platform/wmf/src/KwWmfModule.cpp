// kwwmf.dll: the entry points of the Windows Media Format stand-in.
#include <initguid.h>

#include "WmfStandIn.h"

extern "C" {

HRESULT WINAPI WMCreateProfileManager(IWMProfileManager** ppProfileManager)
{
    return kwwmf::CreateProfileManager(ppProfileManager);
}

HRESULT WINAPI WMCreateWriter(IUnknown* /*pUnkCert*/, IWMWriter** ppWriter) { return kwwmf::CreateWriter(ppWriter); }

HRESULT WINAPI WMCreateWriterFileSink(IWMWriterFileSink** ppSink) { return kwwmf::CreateFileSink(ppSink); }

} // extern "C"
