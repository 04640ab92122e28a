#!/usr/bin/env bash
# validate-body.sh - check a SOAP body element against the official ONVIF schemas, offline.
#
# Usage: validate-body.sh [--show] FILE        (FILE may be - for standard input)
#
# FILE holds either a whole SOAP envelope (SOAP 1.2, or SOAP 1.1) or just the body
# element.  For an envelope, the first child element of the SOAP Body is taken out
# as a standalone document: its own text is kept byte-for-byte, the namespace
# declarations in scope for it (usually on the Envelope) are added to its start
# tag, and it is placed on the same line as in FILE, so xmllint's line numbers
# point into FILE.  That document is validated with
#     XML_CATALOG_FILES=catalog.xml xmllint --noout --nonet --schema TMP/schema/all.xsd
#
# The stored schema files (third_party/onvif-schemas) are unmodified copies of the
# official ones.  At every run derive.py writes, into a temporary directory (mktemp,
# removed at exit), the files xmllint needs that are not stored: the xs:schema of each
# service WSDL, a copy of onvif.xsd with its one non-deterministic wildcard commented
# out (libxml2 cannot compile it otherwise), and the umbrella schema all.xsd.
# catalog.xml maps the absolute schema URLs in the official files to the local copies.
# See README.md beside this script.
#
#   --show   also print the standalone document that was validated
#
# Output and exit status:
#   0  prints "valid"
#   1  not valid: prints xmllint's errors (the temporary file name is replaced by FILE)
#   2  usage error, unreadable or not well-formed FILE, no Body / empty Body
#   3  the schema could not be built or loaded (prints the messages)
# In messages, "[derived]/" stands for the temporary directory of derived files; their
# line numbers are those of the stored file they come from (an extracted X.xsd has
# the line numbers of X.wsdl).  libxml2's warnings "Skipping import of schema located
# at A ..., since this namespace was already imported with the schema located at B"
# are dropped when A and B are the same local file (see README.md).
#
# Needs only bash, xmllint (libxml2-utils) and /usr/bin/python3 (standard library).
# ONVIF_SCHEMA=/path/to/other.xsd validates against that schema instead (nothing is
# derived; catalog.xml is still used).
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
catalog=$here/catalog.xml
python=/usr/bin/python3
[ -x "$python" ] || python=python3

show=0
case "${1-}" in
  --show) show=1; shift ;;
  -h|--help) sed -n '2,/^set -u/{/^set -u/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
esac
if [ $# -ne 1 ]; then
  echo "usage: $(basename "$0") [--show] FILE|-" >&2
  exit 2
fi
input=$1
if [ "$input" != - ] && [ ! -r "$input" ]; then
  echo "$input: cannot read" >&2
  exit 2
fi
if [ -n "${ONVIF_SCHEMA-}" ] && [ ! -r "$ONVIF_SCHEMA" ]; then
  echo "$ONVIF_SCHEMA: schema not found" >&2
  exit 3
fi
for f in "$catalog" "$here/derive.py"; do
  [ -r "$f" ] || { echo "$f: not found" >&2; exit 3; }
done
command -v xmllint >/dev/null || { echo "xmllint not found (package libxml2-utils)" >&2; exit 3; }

# temporary directory for the body document and the derived schema set, removed at
# exit (also on HUP/INT/TERM: those exit through the EXIT trap)
tmp=
trap '[ -n "$tmp" ] && rm -rf "$tmp"' EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM
tmp=$(mktemp -d "${TMPDIR:-/tmp}/validate-body.XXXXXX") || exit 2
doc=$tmp/body.xml
label=$input
src=$input
if [ "$input" = - ]; then
  label="<stdin>"
  src=$tmp/stdin.xml
  cat > "$src" || exit 2
fi

"$python" - "$src" "$doc" "$label" <<'PY' || exit 2
import sys
import xml.parsers.expat as expat

SOAP_NS = ("http://www.w3.org/2003/05/soap-envelope",   # SOAP 1.2
           "http://schemas.xmlsoap.org/soap/envelope/")  # SOAP 1.1
src, dst, name = sys.argv[1], sys.argv[2], sys.argv[3]
with open(src, "rb") as fh:
    data = fh.read()


def fail(msg):
    sys.stderr.write(f"{name}: {msg}\n")
    sys.exit(2)


def esc(v):
    return v.replace("&", "&amp;").replace("<", "&lt;").replace('"', "&quot;")


p = expat.ParserCreate()          # no namespace processing: xmlns attributes stay visible
p.buffer_text = False
stack = []                        # per open element: (qname, in-scope {attr name: uri})
st = {"mode": None, "body_depth": None, "target": None, "end": None,
      "closing": False, "extra_children": 0}


def resolve(qname, scope):
    prefix, _, local = qname.rpartition(":")
    return scope.get("xmlns:" + prefix if prefix else "xmlns"), local


def seen_event(*_):
    # first parser event after the target's end tag: its byte index is the target's end
    if st["closing"]:
        st["end"] = p.CurrentByteIndex
        st["closing"] = False


def start(qname, attrs):
    seen_event()
    inherited = stack[-1][1] if stack else {}
    scope = dict(inherited)
    scope.update({k: v for k, v in attrs.items() if k == "xmlns" or k.startswith("xmlns:")})
    depth = len(stack)
    ns, local = resolve(qname, scope)
    if depth == 0:
        if ns in SOAP_NS and local == "Envelope":
            st["mode"] = "envelope"
        elif ns in SOAP_NS and local == "Body":
            st["mode"], st["body_depth"] = "envelope", 0
        else:
            st["mode"] = "bare"
    elif st["mode"] == "envelope":
        if depth == 1 and st["body_depth"] is None and ns in SOAP_NS and local == "Body":
            st["body_depth"] = 1
        elif st["body_depth"] is not None and depth == st["body_depth"] + 1:
            if st["target"] is None:
                st["target"] = {"qname": qname, "start": p.CurrentByteIndex,
                                "line": p.CurrentLineNumber, "depth": depth,
                                "inherited": {k: v for k, v in inherited.items() if k not in attrs}}
            else:
                st["extra_children"] += 1
    stack.append((qname, scope))


def end(qname):
    seen_event()
    stack.pop()
    t = st["target"]
    if t is not None and st["end"] is None and len(stack) == t["depth"]:
        st["closing"] = True


p.StartElementHandler = start
p.EndElementHandler = end
p.CharacterDataHandler = seen_event
p.CommentHandler = seen_event
p.ProcessingInstructionHandler = seen_event
p.StartCdataSectionHandler = seen_event
try:
    p.Parse(data, True)
except expat.ExpatError as e:
    fail(f"not well-formed XML: {e}")

if st["mode"] == "bare":
    out = data                     # already a standalone body element
else:
    t = st["target"]
    if st["body_depth"] is None:
        fail("SOAP Envelope has no Body")
    if t is None or st["end"] is None:
        fail("SOAP Body has no child element")
    if st["extra_children"]:
        sys.stderr.write(f"{name}: note: SOAP Body has {st['extra_children'] + 1} child elements; "
                         "only the first is validated\n")
    frag = data[t["start"]:st["end"]]
    qn = t["qname"].encode("utf-8")
    if not frag.startswith(b"<" + qn):
        fail("cannot locate the body element in the input bytes (only UTF-8/ASCII input is supported)")
    decls = "".join(f' {k}="{esc(v)}"' for k, v in sorted(t["inherited"].items())).encode("utf-8")
    frag = frag[:1 + len(qn)] + decls + frag[1 + len(qn):]
    body = data[3:] if data.startswith(b"\xef\xbb\xbf") else data
    head = b""
    if body.startswith(b"<?xml"):
        head = body[:body.index(b"?>") + 2]   # keep the XML declaration (encoding)
        pad = t["line"] - 1 - head.count(b"\n")
    else:
        pad = t["line"] - 1
    out = head + b"\n" * max(pad, 0) + frag + b"\n"

with open(dst, "wb") as fh:
    fh.write(out)
PY

if [ "$show" = 1 ]; then
  echo "----- standalone document validated (line numbers as in $label) -----"
  awk 'NR == 1 || NF || started { if (NR > 1 && NF) started = 1; printf "%5d  %s\n", NR, $0 }' "$doc"
  echo "-----"
fi

# the schema set: derived at run time into $tmp/schema (or ONVIF_SCHEMA as it is)
if [ -n "${ONVIF_SCHEMA-}" ]; then
  schema=$ONVIF_SCHEMA
else
  schema=$tmp/schema/all.xsd
  msg=$("$python" "$here/derive.py" "$tmp/schema" 2>&1) || {
    printf '%s\n' "$msg" >&2
    exit 3
  }
fi

# XML_CATALOG_FILES is a blank-separated list: a path with blanks goes in as a file: URI
case $catalog in
  *[[:space:]]*) catalog_files=$("$python" -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$catalog") ;;
  *) catalog_files=$catalog ;;
esac
out=$(XML_CATALOG_FILES=$catalog_files xmllint --noout --nonet --schema "$schema" "$doc" 2>&1)
rc=$?
# drop libxml2's "Skipping import" warnings whose two locations are the same local file
same_file_filter=$(cat <<'PY'
import os, re, sys, urllib.parse
import xml.etree.ElementTree as ET

catalog = sys.argv[1]
base = os.path.dirname(catalog)
uris = {e.get("name"): os.path.realpath(os.path.join(base, e.get("uri")))
        for e in ET.parse(catalog).getroot().iter("{urn:oasis:names:tc:entity:xmlns:xml:catalog}uri")}


def local(loc):
    if loc in uris:
        return uris[loc]
    if loc.startswith("file:"):
        loc = urllib.parse.unquote(urllib.parse.urlsplit(loc).path)
    return os.path.realpath(loc) if os.path.isfile(loc) else None


skip = re.compile(r"Skipping import of schema located at '([^']*)' for the namespace '[^']*', "
                  r"since this namespace was already imported with the schema located at '([^']*)'")
for line in sys.stdin:
    m = skip.search(line)
    if m and local(m.group(1)) is not None and local(m.group(1)) == local(m.group(2)):
        continue
    sys.stdout.write(line)
PY
)
case $out in
  *"Skipping import of schema"*)
    if filtered=$(printf '%s\n' "$out" | "$python" -c "$same_file_filter" "$catalog"); then
      out=$filtered
    fi ;;
esac
out=${out//"$doc"/"$label"}
out=${out//"$tmp/schema/"/"[derived]/"}

if [ $rc -eq 0 ]; then
  # xmllint ends with "<file> validates"; anything else it printed (warnings) goes to stderr
  extra=$(printf '%s\n' "$out" | grep -v -F -x "$label validates")
  [ -n "$extra" ] && printf '%s\n' "$extra" >&2
  echo valid
  exit 0
fi
printf '%s\n' "$out"
case $rc in
  3) exit 1 ;;   # XMLLINT_ERR_VALID: document does not validate
  5) exit 3 ;;   # XMLLINT_ERR_SCHEMACOMP: schema did not compile
  *) exit 2 ;;
esac
