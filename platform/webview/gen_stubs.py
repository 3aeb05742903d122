#!/usr/bin/env python3
"""Writes ComStubs.h: for each large interface the control implements, a class that
answers E_NOTIMPL for every method above IDispatch, taken from the toolchain's own
headers. The control's classes derive from these and override what they implement.
Usage: gen_stubs.py <mingw include dir> <output>"""
import re
import sys

IFACES = [("exdisp.h", ["IWebBrowser", "IWebBrowserApp", "IWebBrowser2"], "StubWebBrowser2"),
          ("mshtml.h", ["IHTMLDocument", "IHTMLDocument2"], "StubHTMLDocument2"),
          ("mshtml.h", ["IHTMLDocument3"], "StubHTMLDocument3"),
          ("mshtml.h", ["IHTMLElement"], "StubHTMLElement"),
          ("mshtml.h", ["IHTMLLocation"], "StubHTMLLocation")]


def methods(text, iface):
    m = re.search(r"^%s : public \w+\n\{(.*?)^\};" % iface, text, re.S | re.M)
    if not m:
        sys.exit("interface %s not found" % iface)
    return re.findall(r"virtual HRESULT STDMETHODCALLTYPE (\w+)\((.*?)\) = 0;", m.group(1), re.S)


def main():
    inc, out = sys.argv[1], sys.argv[2]
    lines = ["// Written by gen_stubs.py from the toolchain's headers; do not edit.", "#pragma once",
             "#include <exdisp.h>", "#include <mshtml.h>", ""]
    for header, chain, name in IFACES:
        text = open("%s/%s" % (inc, header), encoding="latin-1").read()
        lines.append("class %s : public %s {" % (name, chain[-1]))
        lines.append("public:")
        for iface in chain:
            for meth, args in methods(text, iface):
                args = " ".join(args.split())
                # Default arguments are the interface's business, not the stub's.
                args = ", ".join(a.split("=")[0].strip() for a in args.split(",")) if args else args
                lines.append("    HRESULT STDMETHODCALLTYPE %s(%s) override { return E_NOTIMPL; }" % (meth, args))
        lines.append("};")
        lines.append("")
    open(out, "w").write("\n".join(lines))


main()
