#!/usr/bin/python3
"""Write the schema set that validate-body.sh compiles into OUTDIR (run time only).

    derive.py OUTDIR

validate-body.sh runs this at every call with OUTDIR in a fresh mktemp directory that
is removed when it exits; nothing written here is ever stored in the repository.  The
stored files (third_party/onvif-schemas/onvif-specs/ and python-onvif/) are read, never
changed.  OUTDIR
mirrors the layout of onvif-specs/, so the relative schemaLocations of the official
files resolve exactly as published:

  OUTDIR/all.xsd
      umbrella schema (no target namespace) importing the namespaces whose global
      elements can be a SOAP Body child of the five services: the ONVIF ones (files
      below), WS-BaseNotification b-2 and WSRF r-2 at their official absolute URLs,
      which catalog.xml maps to python-onvif/wsdl/.  WS-Addressing, WS-Topics t-1 and
      WSRF bf-2 come in through b-2.xsd (python-onvif's copy imports them as ./x);
      importing them here again under other locations would only make libxml2 print
      "Skipping import" warnings.
  OUTDIR/onvif-specs/wsdl/ver10/schema/onvif.xsd
      copy of the stored onvif.xsd with ONE text change, made within one line (line
      numbers stay those of the stored file): in the complexType
      VideoSourceConfigurationOptionsExtension2 the wildcard
          <xs:any namespace="##targetNamespace" processContents="lax" minOccurs="0" maxOccurs="unbounded"/>
      is wrapped in an XML comment.  Reason: libxml2 (xmllint) refuses to compile the
      official schema ("The content model is not determinist"): the optional, repeatable
      tt:SceneOrientationMode followed by that optional, repeatable ##targetNamespace
      wildcard violates XSD 1.0 Unique Particle Attribution.  Without the wildcard the
      type accepts a subset of what the official schema accepts (unknown tt:* elements
      after SceneOrientationMode are rejected).  If the text is not found exactly once
      inside that complexType, this script stops (exit 1) instead of guessing.
  OUTDIR/onvif-specs/wsdl/ver10/schema/common.xsd
      unchanged copy (onvif.xsd includes it as "common.xsd").
  OUTDIR/onvif-specs/wsdl/<service>/wsdl/<name>.xsd   (one per WSDL, next to where the WSDL is)
      the xs:schema element inside the WSDL's wsdl:types, byte-for-byte, with the
      namespace declarations that are in scope for it in the WSDL (declared on
      wsdl:definitions / wsdl:types and not redeclared on xs:schema) added to its start
      tag, so prefixes in element names and QName values (type="tt:...") mean the same.
      It is preceded by the WSDL's prolog (XML declaration, stylesheet PI, ONVIF notice)
      and a one-line note, and padded with empty lines so that every line of the schema
      has the same line number as in the WSDL.  Its relative import
      ../../../ver10/schema/onvif.xsd therefore reaches the patched copy above.  A
      self-check compares the extracted element tree with the one embedded in the WSDL.

Exit status 0 on success, 1 (message on stderr) if a source file is missing or does
not have the expected shape.  Python standard library only.
"""
import os
import sys
import xml.etree.ElementTree as ET
import xml.parsers.expat as expat

# The repository's copy of the official files (third_party/onvif-schemas, see its README).
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "third_party", "onvif-schemas")
SPECS = "onvif-specs"            # stored, unmodified copy of github.com/onvif/specs (tag 26.06)
SCHEMA_DIR = "wsdl/ver10/schema"

WSDL_NS = "http://schemas.xmlsoap.org/wsdl/"
XS_NS = "http://www.w3.org/2001/XMLSchema"

# service WSDL (path inside onvif-specs/) -> target namespace of its embedded schema
WSDLS = [
    ("wsdl/ver10/device/wsdl/devicemgmt.wsdl", "http://www.onvif.org/ver10/device/wsdl"),
    ("wsdl/ver10/media/wsdl/media.wsdl", "http://www.onvif.org/ver10/media/wsdl"),
    ("wsdl/ver10/events/wsdl/event.wsdl", "http://www.onvif.org/ver10/events/wsdl"),
    ("wsdl/ver20/imaging/wsdl/imaging.wsdl", "http://www.onvif.org/ver20/imaging/wsdl"),
    ("wsdl/ver20/ptz/wsdl/ptz.wsdl", "http://www.onvif.org/ver20/ptz/wsdl"),
]

# OASIS namespaces imported by the umbrella: b-2 at the same absolute location onvif.xsd and
# event.wsdl use (so libxml2 sees one location), r-2 (imported by nothing else) at its
# OASIS location; both mapped by catalog.xml.
EXTERNAL = [
    ("http://docs.oasis-open.org/wsn/b-2", "http://docs.oasis-open.org/wsn/b-2.xsd"),
    ("http://docs.oasis-open.org/wsrf/r-2", "http://docs.oasis-open.org/wsrf/r-2.xsd"),
]

# The one run-time change to onvif.xsd (see the docstring).
UPA_TYPE = b'<xs:complexType name="VideoSourceConfigurationOptionsExtension2">'
UPA_WILDCARD = (b'<xs:any namespace="##targetNamespace" processContents="lax" '
                b'minOccurs="0" maxOccurs="unbounded"/>')
UPA_DISABLED = (b"<!-- disabled at run time by derive.py (libxml2: content model not "
                b"determinist, XSD 1.0 UPA): " + UPA_WILDCARD + b" -->")


class DeriveError(Exception):
    pass


def read(rel):
    path = os.path.join(ROOT, SPECS, rel)
    try:
        with open(path, "rb") as fh:
            return fh.read()
    except OSError as e:
        raise DeriveError(f"{SPECS}/{rel}: {e.strerror}")


def write(out, rel, data):
    path = os.path.join(out, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as fh:
        fh.write(data)


def disable_upa_wildcard(data):
    name = f"{SPECS}/{SCHEMA_DIR}/onvif.xsd"
    if data.count(UPA_TYPE) != 1:
        raise DeriveError(f"{name}: {UPA_TYPE.decode()} not found exactly once")
    a = data.index(UPA_TYPE)
    e = data.find(b"</xs:complexType>", a)
    if e < 0 or data.count(UPA_WILDCARD, a, e) != 1:
        raise DeriveError(f"{name}: the ##targetNamespace wildcard is not found exactly once in "
                          "VideoSourceConfigurationOptionsExtension2 (update derive.py)")
    i = data.index(UPA_WILDCARD, a, e)
    return data[:i] + UPA_DISABLED + data[i + len(UPA_WILDCARD):]


def locate_schema(rel, data):
    """Byte range, line and needed namespace declarations of wsdl:definitions/wsdl:types/xs:schema."""
    p = expat.ParserCreate()        # no namespace processing: xmlns attributes stay visible
    stack = []                      # per open element: (qname, {ns attr: uri} in scope, (ns, local))
    found = []
    st = {"root": None}

    def resolve(qname, scope):
        prefix, _, local = qname.rpartition(":")
        return scope.get("xmlns:" + prefix if prefix else "xmlns"), local

    def start(qname, attrs):
        inherited = stack[-1][1] if stack else {}
        scope = dict(inherited)
        scope.update({k: v for k, v in attrs.items() if k == "xmlns" or k.startswith("xmlns:")})
        name = resolve(qname, scope)
        if not stack:
            st["root"] = p.CurrentByteIndex
        path = [s[2] for s in stack] + [name]
        if path == [(WSDL_NS, "definitions"), (WSDL_NS, "types"), (XS_NS, "schema")]:
            found.append({"qname": qname, "start": p.CurrentByteIndex, "line": p.CurrentLineNumber,
                          "add": {k: v for k, v in sorted(inherited.items()) if k not in attrs},
                          "depth": len(stack), "end": None})
        stack.append((qname, scope, name))

    def end(qname):
        stack.pop()
        if found and found[-1]["end"] is None and len(stack) == found[-1]["depth"]:
            found[-1]["end"] = data.index(b">", p.CurrentByteIndex) + 1

    p.StartElementHandler = start
    p.EndElementHandler = end
    try:
        p.Parse(data, True)
    except expat.ExpatError as e:
        raise DeriveError(f"{SPECS}/{rel}: not well-formed: {e}")
    if len(found) != 1 or found[0]["end"] is None:
        raise DeriveError(f"{SPECS}/{rel}: expected exactly one wsdl:types/xs:schema, found {len(found)}")
    return st["root"], found[0]


def esc(v):
    return v.replace("&", "&amp;").replace("<", "&lt;").replace('"', "&quot;")


def extract_schema(rel, data):
    root, s = locate_schema(rel, data)
    qn = s["qname"].encode()
    frag = data[s["start"]:s["end"]]
    if not frag.startswith(b"<" + qn):
        raise DeriveError(f"{SPECS}/{rel}: cannot locate the xs:schema start tag (UTF-8 only)")
    decls = "".join(f' {k}="{esc(v)}"' for k, v in s["add"].items()).encode()
    frag = frag[:1 + len(qn)] + decls + frag[1 + len(qn):]
    prolog = data[:root].rstrip(b"\r\n \t") + b"\n"
    added = ", ".join(s["add"]) or "none"
    note = (f"<!-- Derived at run time by derive.py from {SPECS}/{rel} (not stored): its "
            f"wsdl:types/xs:schema, with the in-scope namespace declarations added ({added}). "
            f"Line numbers are those of the WSDL. -->\n").encode()
    pad = s["line"] - 1 - prolog.count(b"\n") - note.count(b"\n")
    out = prolog + note + b"\n" * max(pad, 0) + frag + b"\n"

    # self-check: same element tree (names, attributes, text, children) as in the WSDL
    emb = ET.fromstring(data).find(f"{{{WSDL_NS}}}types/{{{XS_NS}}}schema")
    got = ET.fromstring(out)

    def same(a, b, top=False):
        return (a.tag == b.tag and a.attrib == b.attrib and a.text == b.text
                and (top or a.tail == b.tail) and len(a) == len(b)
                and all(same(x, y) for x, y in zip(a, b)))
    if emb is None or not same(emb, got, top=True):
        raise DeriveError(f"{SPECS}/{rel}: extracted schema differs from the embedded one")
    return out


def umbrella(schemas):
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        "<!-- Umbrella schema generated at run time by derive.py (not stored).",
        "     Imports the namespaces whose global elements can be a SOAP Body child of the",
        "     ONVIF device, media (ver10), event, imaging (ver20) and PTZ (ver20) services;",
        "     WS-Addressing, WS-Topics and WSRF BaseFaults come in through b-2.xsd.",
        "     Absolute locations are mapped to local files by catalog.xml. -->",
        '<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" elementFormDefault="qualified">',
    ]
    for ns, loc in schemas + EXTERNAL:
        lines.append(f'  <xs:import namespace="{ns}" schemaLocation="{loc}"/>')
    lines.append("</xs:schema>")
    return ("\n".join(lines) + "\n").encode()


def derive(out):
    onvif = disable_upa_wildcard(read(f"{SCHEMA_DIR}/onvif.xsd"))
    files = {f"{SPECS}/{SCHEMA_DIR}/onvif.xsd": onvif,
             f"{SPECS}/{SCHEMA_DIR}/common.xsd": read(f"{SCHEMA_DIR}/common.xsd")}
    schemas = [("http://www.onvif.org/ver10/schema", f"{SPECS}/{SCHEMA_DIR}/onvif.xsd")]
    for rel, ns in WSDLS:
        xsd = f"{SPECS}/{os.path.splitext(rel)[0]}.xsd"
        files[xsd] = extract_schema(rel, read(rel))
        schemas.append((ns, xsd))
    files["all.xsd"] = umbrella(schemas)
    for rel, data in files.items():
        write(out, rel, data)


def main():
    if sys.argv[1:] in (["-h"], ["--help"]):
        print(__doc__)
        return
    if len(sys.argv) != 2 or sys.argv[1].startswith("-"):
        sys.exit(f"usage: {os.path.basename(sys.argv[0])} OUTDIR   (-h for help)")
    try:
        derive(sys.argv[1])
    except (DeriveError, OSError) as e:
        sys.exit(f"derive.py: {e}")


if __name__ == "__main__":
    main()
