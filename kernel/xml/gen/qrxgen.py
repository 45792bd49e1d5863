#!/usr/bin/env python3
"""Generates the element classes of an XML vocabulary on the element framework.

Input is a vocabulary table (see kernel/pmml/vocab/pmml.vocab for the format);
everything specific to a vocabulary lives there. Output is one header with all
class declarations and a few source files with their bodies; the bodies
forward to the hand-written runtime (kernel/pmml/QRXGRuntime.h).

  qrxgen.py TABLE --out DIR [--parts N]   write the sources (only files whose
                                          text changed are rewritten)
  qrxgen.py TABLE --check                 validate the table and exit
The output depends on the table alone (deterministic).
"""

import argparse
import os
import shlex
import sys

KINDS = {"text", "key", "ref", "int", "uint", "real", "enum", "bool"}
USES = {"required", "optional", "default"}
SLOTS = {"single", "list", "vector", "deque"}
BOUNDS = {
    # form: (value kind it applies to, runtime test)
    "unit": ("real", "qrxg::boundUnit"),
    "pct": ("real", "qrxg::boundPct"),
    "nonneg": ("real", "qrxg::boundNonneg"),
    "pos": ("real", "qrxg::boundPos"),
    "le1": ("real", "qrxg::boundLe1"),
    "posint": ("int", "qrxg::boundPosint"),
    "bool01": ("bool", "qrxg::boundBool01"),
    "lt1e6": ("uint", "qrxg::boundLt1e6"),
    "lt1e9": ("uint", "qrxg::boundLt1e9"),
    "gt1": ("uint", "qrxg::boundGt1"),
    "posu": ("uint", "qrxg::boundPosu"),
}
CTYPE = {"int": "int32_t", "uint": "uint32_t", "real": "double", "bool": "uint32_t"}
CONTENTS = {"words", "real", "realreader", "intreader", "realmatrix", "intmatrix", "row"}
RULES = {"choice", "exclusive", "never", "onekind", "applymix"}
# Options of the vocabulary line, with their admissible values (the first is
# the default):
#   numbers  strict: an attribute text that is not wholly a number of its kind
#                    leaves the attribute absent and records an attribute
#                    fault (qrxgPMML);
#            lenient: the leading number of the text is taken (0 without
#                    one), then the setter decides (qrxgDataMining).
#   keys     holder: a keyed child look-up answers only the holder's own
#                    children; tree: any element of the tree under the key,
#                    once the holder holds at least one child of the kind.
#   parse    plain: parsing into the root keeps what it holds until its own
#                    start tag comes; fresh: the root is reset before every
#                    parse (also of a document whose outermost element is a
#                    child of the root).
#   childsetters  no | yes: setY(const Y&) for single children.
VOCAB_OPTIONS = {
    "numbers": ["strict", "lenient"],
    "keys": ["holder", "tree"],
    "parse": ["plain", "fresh"],
    "childsetters": ["no", "yes"],
}
MAX_ATTRS = 12


class TableError(Exception):
    pass


def upper_first(s):
    return s[:1].upper() + s[1:]


class Attr:
    def __init__(self, elem, index, name, kind, use, opts, line):
        self.elem, self.index, self.name, self.kind, self.use = elem, index, name, kind, use
        self.line = line
        self.stem = opts.pop("stem", None) or self.default_stem()
        self.values = opts.pop("values", "").split("|") if "values" in opts else []
        self.enum_type = opts.pop("enum", None) or self.stem + "Value"
        self.default = opts.pop("default", None)
        self.bound = opts.pop("bound", None)
        self.ctext = opts.pop("ctext", None)
        self.cname = opts.pop("cname", None)
        # A second name the attribute is read under (written under its name).
        self.alias = opts.pop("alias", None)
        self.targets = opts.pop("targets", "").split("|") if "targets" in opts else []
        # The number of the first enumeration value (the others follow).
        self.first = opts.pop("first", None)
        # integral: a whole number may also be written as a real ("150.0").
        self.reals = opts.pop("reals", None)
        if self.reals not in (None, "integral") or (self.reals and kind != "uint"):
            raise TableError(f"line {line}: reals=integral is for uint attributes")
        # words=nocase: an enumeration word is read without regard to case, and
        # a word outside the list marks the element as holding unknown
        # content (the attribute stays absent).
        self.words = opts.pop("words", None)
        if opts:
            raise TableError(f"line {line}: unknown attribute options {sorted(opts)}")
        if self.kind == "bool" and self.bound is None:
            self.bound = "bool01"

    def default_stem(self):
        n = self.name[2:] if self.name.startswith("x-") else self.name
        return upper_first(n).replace("-", "_")

    @property
    def required(self):
        return self.use == "required"

    @property
    def defaulted(self):
        return self.use == "default"

    @property
    def member(self):
        return "mv" + self.stem

    @property
    def handle(self):
        return "mv" + self.stem + "Ref"

    @property
    def is_textual(self):
        return self.kind in ("text", "key", "ref")

    @property
    def has_handle(self):
        return self.kind == "ref" or (self.kind == "key" and bool(self.targets))

    def constraint_name(self):
        if self.cname:
            return self.cname
        t = self.ctext
        end = 0
        while end < len(t) and t[end] not in " <>=":
            end += 1
        return t[:end]

    @property
    def first_value(self):
        return int(self.first) if self.first is not None else 0

    def default_code(self):
        if self.kind == "enum":
            return str(self.values.index(self.default) + self.first_value)
        return self.default


class Child:
    def __init__(self, elem, tag, slot, opts, line):
        self.elem, self.tag, self.slot, self.line = elem, tag, slot, line
        self.class_name = opts.pop("class", None)
        self.min = int(opts.pop("min", "0"))
        self.stem = opts.pop("stem", None)
        self.plural = opts.pop("plural", None)
        self.keyed = opts.pop("keyed", None) is not None
        self.select = opts.pop("select", None)
        self.reserve = opts.pop("reserve", None)
        self.index = opts.pop("index", None) is not None
        if opts:
            raise TableError(f"line {line}: unknown child options {sorted(opts)}")
        self.target = None  # the Element, resolved later

    @property
    def single(self):
        return self.slot == "single"

    @property
    def member(self):
        return "mv" + (self.stem if self.single else self.plural)


class Element:
    def __init__(self, vocab, eid, tag, opts, line):
        self.vocab, self.id, self.tag, self.line = vocab, eid, tag, line
        self.name = opts.pop("class", None) or default_class_name(tag)
        self.text = opts.pop("text", None)
        self.order = opts.pop("order", None) is not None
        self.content = opts.pop("content", None)
        # The accessor stem of the entries of words content (default Elem).
        self.item = opts.pop("item", None)
        if opts:
            raise TableError(f"line {line}: unknown element options {sorted(opts)}")
        if self.content is not None and self.content not in CONTENTS:
            raise TableError(f"line {line}: unknown content kind {self.content}")
        self.attrs, self.children, self.rules = [], [], []

    @property
    def cls(self):
        return self.vocab.prefix + self.name

    @property
    def key(self):
        for a in self.attrs:
            if a.kind == "key":
                return a
        return None

    @property
    def base(self):
        return "QRXXMLReferableElem" if self.key else "QRXXMLElement"

    def initial_flags(self):
        bits = 0
        for a in self.attrs:
            if a.defaulted:
                bits |= 1 << (19 + a.index)
        return self.id | bits

    def is_root(self):
        return self.tag == self.vocab.root


def default_class_name(tag):
    t = tag[2:] if tag.startswith("X-") else tag
    return upper_first(t)


class Vocabulary:
    def __init__(self):
        self.namespace = None
        self.prefix = None
        self.root = None
        self.elements = []
        self.options = {k: v[0] for k, v in VOCAB_OPTIONS.items()}

    def option(self, name):
        return self.options[name]

    def by_tag(self, tag):
        # The class a tag means when no class is named: the one whose class
        # name follows from the tag.
        for e in self.elements:
            if e.tag == tag and e.name == default_class_name(tag):
                return e
        return None

    def by_class(self, name):
        for e in self.elements:
            if e.name == name:
                return e
        return None


def parse_table(path):
    vocab = Vocabulary()
    elem = None
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            try:
                words = shlex.split(line, comments=True)
            except ValueError as exc:
                raise TableError(f"line {lineno}: {exc}")
            head, rest = words[0], words[1:]
            pos = [w for w in rest if "=" not in w]
            opts = {}
            for w in rest:
                if "=" in w:
                    k, v = w.split("=", 1)
                    opts[k] = v
            flags = {w for w in pos}
            if head == "vocabulary":
                try:
                    vocab.namespace = opts.pop("namespace")
                    vocab.prefix = opts.pop("prefix")
                    vocab.root = opts.pop("root")
                except KeyError as exc:
                    raise TableError(f"line {lineno}: vocabulary without {exc}")
                for k, v in opts.items():
                    if k not in VOCAB_OPTIONS:
                        raise TableError(f"line {lineno}: unknown vocabulary option {k}")
                    if v not in VOCAB_OPTIONS[k]:
                        raise TableError(f"line {lineno}: option {k} takes {'|'.join(VOCAB_OPTIONS[k])}")
                    vocab.options[k] = v
            elif head == "element":
                if len(pos) < 2:
                    raise TableError(f"line {lineno}: element needs an id and a tag")
                for w in pos[2:]:
                    opts[w] = ""
                elem = Element(vocab, int(pos[0]), pos[1], opts, lineno)
                vocab.elements.append(elem)
            elif head == "attr":
                if elem is None or len(pos) < 3:
                    raise TableError(f"line {lineno}: attr needs an element, a name, a kind, a use")
                name, kind, use = pos[0], pos[1], pos[2]
                if kind not in KINDS or use not in USES:
                    raise TableError(f"line {lineno}: bad kind or use")
                elem.attrs.append(Attr(elem, len(elem.attrs), name, kind, use, opts, lineno))
            elif head == "child":
                if elem is None or len(pos) < 2:
                    raise TableError(f"line {lineno}: child needs a tag and a slot")
                tag, slot = pos[0], pos[1]
                if slot not in SLOTS:
                    raise TableError(f"line {lineno}: bad slot {slot}")
                for w in pos[2:]:
                    opts[w] = ""
                elem.children.append(Child(elem, tag, slot, opts, lineno))
            elif head == "rule":
                if elem is None or not pos or pos[0] not in RULES:
                    raise TableError(f"line {lineno}: bad rule")
                elem.rules.append((pos[0], pos[1:], lineno))
            else:
                raise TableError(f"line {lineno}: unknown line kind {head}")
            del flags
    resolve(vocab)
    return vocab


def resolve(vocab):
    for e in vocab.elements:
        for c in e.children:
            target = vocab.by_class(c.class_name) if c.class_name else vocab.by_tag(c.tag)
            if target is None:
                raise TableError(f"line {c.line}: no class for child {c.tag}")
            if target.tag != c.tag:
                raise TableError(f"line {c.line}: class {target.name} has tag {target.tag}")
            c.target = target
            if c.stem is None:
                c.stem = target.name
            if c.plural is None:
                c.plural = c.stem + "s"


def check(vocab):
    """The table's invariants; answers a list of faults."""
    faults = []
    ids = [e.id for e in vocab.elements]
    if ids != list(range(1, len(ids) + 1)):
        faults.append("element ids are not dense from 1 in table order")
    if len(ids) >= 128:
        faults.append("more than 127 elements")
    if vocab.by_tag(vocab.root) is None:
        faults.append(f"root {vocab.root} is no element")
    names = set()
    for e in vocab.elements:
        where = f"{e.tag} ({e.id})"
        if e.name in names:
            faults.append(f"{where}: class name {e.name} twice")
        names.add(e.name)
        if len(e.attrs) > MAX_ATTRS:
            faults.append(f"{where}: more than {MAX_ATTRS} attributes")
        stems = {}
        for a in e.attrs:
            if a.stem in stems:
                faults.append(f"{where}: accessor stem {a.stem} twice")
            stems[a.stem] = a
            if a.words not in (None, "nocase"):
                faults.append(f"{where}: words={a.words} is neither absent nor nocase")
            if a.words is not None and a.kind != "enum":
                faults.append(f"{where}: words on non-enumeration {a.name}")
            if a.kind == "enum":
                if not a.values:
                    faults.append(f"{where}: enumeration {a.name} without values")
                if a.defaulted and a.default not in a.values:
                    faults.append(f"{where}: default {a.default} of {a.name} is not in its list")
            elif a.values:
                faults.append(f"{where}: values on non-enumeration {a.name}")
            if a.first is not None:
                if a.kind != "enum":
                    faults.append(f"{where}: first on non-enumeration {a.name}")
                elif not a.first.isdigit():
                    faults.append(f"{where}: first of {a.name} is no whole number")
            if a.defaulted and a.default is None:
                faults.append(f"{where}: defaulted {a.name} without default")
            if a.bound is not None:
                if a.bound not in BOUNDS:
                    faults.append(f"{where}: unknown bound {a.bound}")
                elif BOUNDS[a.bound][0] != a.kind:
                    faults.append(f"{where}: bound {a.bound} does not fit kind {a.kind}")
                if not a.ctext:
                    faults.append(f"{where}: constrained {a.name} without its text")
            elif a.ctext:
                faults.append(f"{where}: constraint text without bound on {a.name}")
            if a.kind in ("ref",) and not a.targets:
                faults.append(f"{where}: reference {a.name} without targets")
            if a.kind not in ("ref", "key") and a.targets:
                faults.append(f"{where}: targets on {a.name}")
            if len(a.targets) > 3:
                faults.append(f"{where}: more than three targets on {a.name}")
            for t in a.targets:
                te = vocab.by_tag(t)
                if te is None:
                    faults.append(f"{where}: target {t} of {a.name} is no element")
                elif te.key is None:
                    faults.append(f"{where}: target {t} of {a.name} is not a keyed class")
        if sum(1 for a in e.attrs if a.kind == "key") > 1:
            faults.append(f"{where}: more than one key")
        plurals, cstems = set(), set()
        for c in e.children:
            if c.stem in cstems:
                faults.append(f"{where}: child stem {c.stem} twice")
            cstems.add(c.stem)
            if not c.single:
                if c.plural in plurals:
                    faults.append(f"{where}: plural {c.plural} twice")
                plurals.add(c.plural)
            if c.index and c.single:
                faults.append(f"{where}: index of single child {c.stem}")
            if c.keyed and (c.single or c.target.key is None):
                faults.append(f"{where}: keyed child {c.stem} is not a list of a keyed class")
            if c.reserve and vocab.by_tag(e.tag) and c.reserve not in [a.name for a in e.attrs]:
                faults.append(f"{where}: reserve {c.reserve} names no attribute")
        clash = (cstems | plurals) & set(stems)
        if clash:
            faults.append(f"{where}: child and attribute stems clash: {sorted(clash)}")
        if e.text and (e.text in stems or e.text in cstems):
            faults.append(f"{where}: text stem {e.text} clashes")
        for kind, args, line in e.rules:
            for arg in args:
                parts = arg.split("+")
                if len(parts) > 1 and kind != "choice":
                    faults.append(f"{where}: rule {kind} joins children with +, only choice does")
                for a in parts:
                    if a not in cstems:
                        faults.append(f"{where}: rule {kind} names {a}, which is no child")
        if e.item is not None:
            if e.content != "words":
                faults.append(f"{where}: item stem without words content")
            elif e.item in stems or e.item + "s" in stems or e.item in cstems:
                faults.append(f"{where}: item stem {e.item} clashes")
    return faults


# --- emission -------------------------------------------------------------------


def u16(text):
    return 'u"' + text + '"'


def cstr(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Writer:
    def __init__(self):
        self.lines = []

    def __call__(self, s=""):
        self.lines.append(s)

    def text(self):
        return "\n".join(self.lines) + "\n"


def targets_code(vocab, a):
    ids = [vocab.by_tag(t).id for t in a.targets] + [0, 0, 0]
    return ids[0] | (ids[1] << 8) | (ids[2] << 16)


def bool_code(b):
    return "true" if b else "false"


def tag_const(e):
    return "cv" + e.name + "_"


def attr_const(a):
    return "cv" + a.stem


def child_const(c):
    return "cvChild" + c.stem


def emit_header(vocab, stem):
    w = Writer()
    guard = "QRX_GENERATED_" + stem.upper() + "_H"
    w("// Generated from the vocabulary table by qrxgen.py; do not edit.")
    w(f"#ifndef {guard}")
    w(f"#define {guard}")
    w("")
    w("#include <cstdint>")
    w("#include <memory>")
    w("")
    w('#include "QRXGChildren.h"')
    w('#include "QRXGContent.h"')
    w('#include "QRXGRuntime.h"')
    w('#include "QRXString.h"')
    w('#include "QRXXMLElement.h"')
    w('#include "QRXXMLReferableElem.h"')
    w('#include "qrxexport.h"')
    w("")
    w(f"namespace {vocab.namespace} {{")
    w("")
    for e in vocab.elements:
        w(f"class {e.cls};")
    w("")
    for e in vocab.elements:
        emit_class_decl(vocab, e, w)
    w(f"}}  // namespace {vocab.namespace}")
    w("")
    w("#endif")
    return w.text()


def emit_class_decl(vocab, e, w):
    c = e.cls
    w(f"// <{e.tag}>, element id {e.id}.")
    w(f"class QRX_EXPORT {c} : public {e.base} {{")
    w(" public:")
    for a in e.attrs:
        if a.kind == "enum":
            w(f"  enum {a.enum_type} : uint32_t {{}};")
    w(f"  {c}();")
    w(f"  {c}(QRXXMLTreeInfrastructure* tree, QRXXMLElement* parent);")
    w(f"  // A copy stands on its own: a new root without tree infrastructure.")
    w(f"  {c}(const {c}& source);")
    w(f"  // A copy that joins a tree under the given parent (not entered in any")
    w(f"  // of the parent's child slots).")
    w(f"  {c}(const {c}& source, QRXXMLTreeInfrastructure* tree, QRXXMLElement* parent);")
    w(f"  {c}& operator=(const {c}& source);")
    w(f"  ~{c}() override;")
    w("  short reset();")
    w(f"  static uint32_t getID() {{ return {e.id}; }}")
    w("  QRXString getElementType() const override;")
    w("  QRXString getElementTypeWithID(uint32_t id) const override;")
    w("  uint32_t getElementIDForType(const QRXString& tag) const override;")
    w("  void startElement(const XMLCh* name, unsigned int length,")
    w("                    const XERCES_CPP_NAMESPACE::Attributes& attributes) override;")
    if e.text or e.content:
        w("  void characters(const XMLCh* text, unsigned int length) override;")
    w("  short buildXML(QRXUXMLostream& out) const override;")
    w("  short buildXML(QRXString& out, int32_t step) const;")
    w("  int compliesToDTD() const;")
    w("  void analyseDTDCompliance(QRXXMLFlagMgr::QRXXMLParseError& code, uint32_t& firstErroneous,")
    w("                            uint32_t& firstUnknown) const;")
    if e.is_root():
        w("  static QRXString getElemTypeWithID(uint32_t id);")
        w("  static uint32_t getElemIDForType(const QRXString& tag);")
        w("  int isHidden(uint32_t id) const { return QRXXMLElement::isHidden(id); }")
        w("  // Selective parsing: hide every element id, then show the ids wanted.")
        w("  void hideAll();")
        w("  void activateElement(uint32_t id);")
        w("  void activateReferenceTracking();")
        w("  // 1 when the last parse into this root met its own start tag: a")
        w("  // document of another vocabulary leaves it 0, an empty one too.")
        w("  int readOwnStartTag() const { return flags.isRecursiveCall(); }")
        if vocab.option("parse") == "fresh":
            w("  // Every parse starts from an empty root: what an earlier parse left")
            w("  // (also one that failed) never merges into the new document. The")
            w("  // tree's settings (tracking, hidden ids) stay.")
            w("  short parseString(const QRXString& text) {")
            w("    reset();")
            w("    return QRXXMLElement::parseString(text);")
            w("  }")
            w("  short parseBuffer(const QRXDMemData& data, const QRXString& encoding) {")
            w("    reset();")
            w("    return QRXXMLElement::parseBuffer(data, encoding);")
            w("  }")
            w("  short parseFile(const QRXString& path) {")
            w("    reset();")
            w("    return QRXXMLElement::parseFile(path);")
            w("  }")
    if e.key or any(a.kind == "ref" for a in e.attrs):
        w("  // Withdraws the element's key and reference records.")
        w("  void cleanUpReferences();")
    # attributes
    for a in e.attrs:
        emit_attr_decl(vocab, e, a, w)
    if e.text:
        t = e.text
        w(f"  QRXString get{t}(short& rc) const {{ return qrxg::getContent(mvContent, rc); }}")
        w(f"  short set{t}(const QRXString& text);")
        w(f"  void reset{t}();")
        w(f"  int contains{t}() const {{ return mvContent != nullptr; }}")
    emit_content_decl(e, w)
    for ch in e.children:
        emit_child_decl(e, ch, w)
    if e.order:
        w("  // The children in document order (owned by their slots).")
        w("  const qrxg::OrderList& getChildElements() const { return mvOrder; }")
    # name constants
    w(f"  static const XMLCh {tag_const(e)}[];")
    for a in e.attrs:
        w(f"  static const XMLCh {attr_const(a)}[];")
    seen = set()
    for ch in e.children:
        if ch.stem not in seen:
            w(f"  static const XMLCh {child_const(ch)}[];")
            seen.add(ch.stem)
    for a in e.attrs:
        if a.kind == "enum":
            w(f"  static const char* const cv{a.stem}Texts[];")
    w("")
    w(" private:")
    w(f"  static const uint32_t cvInitialFlags = {e.initial_flags()}u;")
    w(f"  void copyMembers(const {c}& source);")
    w("  void clearMembers();")
    w("  void withdrawRegistrations();")
    w("  void renewRegistrations();")
    w("  void readAttributes(const XERCES_CPP_NAMESPACE::Attributes& attributes);")
    if e.children:
        w("  void clearChildren();")
    w("  int checkContent() const;")
    w("  void writeContent(QRXUXMLostream& out) const;")
    for a in e.attrs:
        w(f"  {member_type(a)} {a.member}{member_init(a)};")
        if a.has_handle:
            w(f"  qrxg::RefHandle {a.handle} = QRXXMLElement::RefListIterNULL;")
    if e.text:
        w("  std::unique_ptr<QRXString> mvContent;")
    emit_content_members(e, w)
    for ch in e.children:
        t = ch.target.cls
        if ch.single:
            w(f"  {t}* {ch.member} = nullptr;")
        else:
            w(f"  mutable qrxg::ElemList<{t}>* {ch.member} = nullptr;")
    if e.order:
        w("  qrxg::OrderList mvOrder;")
    if any(ch.keyed for ch in e.children):
        w("  qrxg::ScratchList mvScratch;")
    w("};")
    w("")


def member_type(a):
    if a.is_textual:
        return "QRXString"
    if a.kind == "enum":
        return a.enum_type
    return CTYPE[a.kind]


def member_init(a):
    if a.is_textual:
        return ""
    if a.kind == "enum":
        return f" = {a.enum_type}({a.default_code() if a.defaulted else a.first_value})"
    if a.defaulted:
        return f" = {a.default_code()}"
    return " = 0"


def emit_attr_decl(vocab, e, a, w):
    s, i, m, req = a.stem, a.index, a.member, bool_code(a.required)
    if a.is_textual:
        w(f"  QRXString get{s}(short& rc) const {{ return qrxg::getText(*this, {i}, {m}, rc); }}")
        if a.kind == "text":
            w(f"  short set{s}(QRXString v) {{ return qrxg::setText(*this, {i}, {m}, v, {req}); }}")
            w(f"  void reset{s}() {{ qrxg::resetAttribute(*this, {i}, {req}); }}")
        elif a.kind == "key":
            h = f"&{a.handle}" if a.has_handle else "nullptr"
            tg = targets_code(vocab, a)
            w(f"  short set{s}(QRXString v) {{ return qrxg::setKey(*this, {i}, {m}, v, {req}, {tg}u, {h}); }}")
            w(f"  void reset{s}() {{ qrxg::resetKey(*this, {i}, {req}, {h}); }}")
        else:
            tg = targets_code(vocab, a)
            w(f"  short set{s}(QRXString v) {{ return qrxg::setRef(*this, {i}, {m}, v, {req}, {tg}u, {a.handle}); }}")
            w(f"  void reset{s}() {{ qrxg::resetRef(*this, {i}, {req}, {a.handle}); }}")
        if a.has_handle:
            w(f"  const QRXXMLReferableElem* getPtrToTargetOf{s}() const;")
    elif a.kind == "enum":
        t, n, f = a.enum_type, len(a.values), a.first_value
        w(f"  {t} get{s}(short& rc) const {{ qrxg::checkPresent(*this, {i}, rc); return {m}; }}")
        w(f"  {t}& open{s}() {{ qrxg::openAttribute(*this, {i}); return {m}; }}")
        if f == 0:
            w(f"  short set{s}(int32_t v) {{ return qrxg::setEnum(*this, {i}, {m}, v, {n}, {req}); }}")
            w(f"  short set{s}(const QRXString& v) {{")
            w(f"    return qrxg::setEnumText(*this, {i}, {m}, v, cv{s}Texts, {n}, {req});")
            w("  }")
            w(f"  QRXString get{s}String(short& rc) const {{")
            w(f"    return qrxg::enumText(*this, {i}, {m}, cv{s}Texts, {n}, rc);")
            w("  }")
        else:
            w(f"  // Values are numbered from {f}.")
            w(f"  short set{s}(int32_t v) {{ return qrxg::setEnumFrom(*this, {i}, {m}, v, {f}u, {n}, {req}); }}")
            w(f"  short set{s}(const QRXString& v) {{")
            w(f"    return qrxg::setEnumTextFrom(*this, {i}, {m}, v, cv{s}Texts, {f}u, {n}, {req});")
            w("  }")
            w(f"  QRXString get{s}String(short& rc) const {{")
            w(f"    return qrxg::enumTextFrom(*this, {i}, {m}, cv{s}Texts, {f}u, {n}, rc);")
            w("  }")
        if not a.defaulted:
            w(f"  void reset{s}() {{ qrxg::resetAttribute(*this, {i}, {req}); }}")
    else:
        t = CTYPE[a.kind]
        bound = BOUNDS[a.bound][1] if a.bound else "nullptr"
        w(f"  {t} get{s}(short& rc) const {{ qrxg::checkPresent(*this, {i}, rc); return {m}; }}")
        w(f"  {t}& open{s}() {{ qrxg::openAttribute(*this, {i}); return {m}; }}")
        w(f"  short set{s}({t} v) {{ return qrxg::setNumber<{t}>(*this, {i}, {m}, v, {bound}, {req}); }}")
        if not a.defaulted:
            w(f"  void reset{s}() {{ qrxg::resetAttribute(*this, {i}, {req}); }}")
        if a.bound:
            w(f"  void createErrorInfosFor{s}(QRXString& element, QRXString& attribute,")
            w(f"                              QRXString& constraint) const;")
    w(f"  int contains{s}() const {{ return qrxg::present(*this, {i}); }}")


def emit_child_decl(e, ch, w):
    t, s, p = ch.target.cls, ch.stem, ch.plural
    if ch.single:
        w(f"  const {t}& get{s}(short& rc) const;")
        w(f"  {t}& open{s}();")
        if e.vocab.option("childsetters") == "yes":
            w(f"  // Assigns into the child, or adds a copy that joins this tree.")
            w(f"  short set{s}(const {t}& source);")
        w(f"  void reset{s}();")
        w(f"  int contains{s}() const {{ return {ch.member} != nullptr; }}")
    else:
        w(f"  const qrxg::ElemList<{t}>& get{p}(short = 0) const;")
        w(f"  qrxg::ElemList<{t}>& open{p}();")
        w(f"  uint32_t getNbOfSomething() const;".replace("Something", p))
        w(f"  int contains{s}() const {{ return getNbOf{p}() != 0; }}")
        w(f"  const {t}& get{s}(uint32_t n, short& rc) const;")
        w(f"  short add{s}();")
        w(f"  short add{s}(const {t}& source);")
        w(f"  short set{s}(uint32_t n, const {t}& source);")
        w(f"  short remove{s}(uint32_t n);")
        w(f"  void reset{p}();")
        if ch.index:
            w(f"  // The position of one of this element's own {p}; 0 without any,")
            w(f"  // -1 for an element that is not one of them.")
            w(f"  int32_t getIndexOf{s}(const {t}& child) const;")
        if ch.keyed:
            w(f"  const {t}& get{s}WithKey(const QRXString& key, short& rc) const;")
            w(f"  {t}& open{s}WithKey(const QRXString& key, short& rc);")
            w(f"  short remove{s}WithKey(const QRXString& key);")


def emit_content_decl(e, w):
    k = e.content
    if k == "words":
        it = e.item or "Elem"
        w(f"  QRXString get{it}(uint32_t i, short& rc) const;")
        w(f"  QRXArray<QRXString> get{it}s() const;")
        w(f"  uint32_t getNbOf{it}s() const {{ return static_cast<uint32_t>(mvElems.size()); }}")
        if e.item:
            w(f"  int contains{it}() const {{ return !mvElems.empty(); }}")
        w(f"  short set{it}(uint32_t i, const QRXString& text);")
        w(f"  short add{it}();")
        w(f"  short add{it}(const QRXString& text);")
        w(f"  short set{it}s(const QRXArray<QRXString>& texts);")
        w(f"  short remove{it}(uint32_t i);")
        w(f"  void reset{it}s();")
    elif k == "real":
        w("  double getValue(short& rc) const;")
        w("  double& openValue();")
        w("  short setValue(double v);")
        w("  void resetValue();")
        w("  int containsValue() const { return mvValue != nullptr; }")
    elif k in ("realreader", "intreader"):
        t = "double" if k == "realreader" else "int32_t"
        w(f"  const QRXSAXArray<{t}>& getElems(short = 0) const {{ return mvElems; }}")
        w(f"  QRXSAXArray<{t}>& openElems() {{ setDTDComplianceUnknown(); return mvElems; }}")
    elif k in ("realmatrix", "intmatrix"):
        t = "double" if k == "realmatrix" else "int32_t"
        w(f"  const QRXDSAXMatrix<{t}>& getMatrix(short = 0) const {{ return mvMatrix; }}")
        w(f"  QRXDSAXMatrix<{t}>& openMatrix() {{ setDTDComplianceUnknown(); return mvMatrix; }}")
    elif k == "row":
        w("  const QRXDRow& getElems(short = 0) const { return mvRow.getRow(); }")
        w("  const QRXGRowRecorder& getRecorder() const { return mvRow; }")
        w("  QRXGRowRecorder& openRecorder() { setDTDComplianceUnknown(); return mvRow; }")


def emit_content_members(e, w):
    k = e.content
    if k == "words":
        w("  std::vector<QRXString> mvElems;")
    elif k == "real":
        w("  std::unique_ptr<double> mvValue;")
        w("  int mvValueFailed = 0;")
    elif k == "realreader":
        w("  QRXSAXArray<double> mvElems;")
    elif k == "intreader":
        w("  QRXSAXArray<int32_t> mvElems;")
    elif k == "realmatrix":
        w("  QRXDSAXMatrix<double> mvMatrix;")
    elif k == "intmatrix":
        w("  QRXDSAXMatrix<int32_t> mvMatrix;")
    elif k == "row":
        w("  QRXGRowRecorder mvRow;")


# --- bodies ---------------------------------------------------------------------------


def emit_source(vocab, stem, elements, part):
    w = Writer()
    w("// Generated from the vocabulary table by qrxgen.py; do not edit.")
    w(f'#include "{stem}.h"')
    w("")
    w("#include <xercesc/sax2/Attributes.hpp>")
    w("")
    w('#include "QRXUXMLostream.h"')
    w("")
    w(f"namespace {vocab.namespace} {{")
    w("")
    w(f"extern const qrxg::TagTable cv{stem}Tags;")
    w("")
    for e in elements:
        emit_class_body(vocab, stem, e, w)
    w(f"}}  // namespace {vocab.namespace}")
    return w.text()


def emit_tags_source(vocab, stem):
    w = Writer()
    w("// Generated from the vocabulary table by qrxgen.py; do not edit.")
    w(f'#include "{stem}.h"')
    w("")
    w(f"namespace {vocab.namespace} {{")
    w("")
    w("namespace {")
    w("const char* const cvNames[] = {")
    w('    "XML_element",')
    for e in vocab.elements:
        w(f"    {cstr(e.tag)},")
    w("};")
    w("}  // namespace")
    w("")
    w(f"extern const qrxg::TagTable cv{stem}Tags;")
    w(f"const qrxg::TagTable cv{stem}Tags = {{cvNames, {len(vocab.elements) + 1}}};")
    w("")
    w(f"}}  // namespace {vocab.namespace}")
    return w.text()


def emit_class_body(vocab, stem, e, w):
    c = e.cls
    base = e.base
    tags = f"cv{stem}Tags"
    w(f"// --- {c} " + "-" * max(0, 70 - len(c)))
    w("")
    w(f"const XMLCh {c}::{tag_const(e)}[] = {u16(e.tag)};")
    for a in e.attrs:
        w(f"const XMLCh {c}::{attr_const(a)}[] = {u16(a.name)};")
    seen = set()
    for ch in e.children:
        if ch.stem not in seen:
            w(f"const XMLCh {c}::{child_const(ch)}[] = {u16(ch.tag)};")
            seen.add(ch.stem)
    for a in e.attrs:
        if a.kind == "enum":
            texts = ", ".join(cstr(v) for v in a.values)
            w(f"const char* const {c}::cv{a.stem}Texts[] = {{{texts}}};")
    w("")
    w(f"{c}::{c}() : {base}(cvInitialFlags) {{}}")
    w("")
    w(f"{c}::{c}(QRXXMLTreeInfrastructure* tree, QRXXMLElement* parent)")
    w(f"    : {base}(tree, parent, cvInitialFlags) {{}}")
    w("")
    w(f"{c}::{c}(const {c}& source) : {base}(cvInitialFlags) {{")
    w("  qrxg::takeHiddenIds(*this, source);")
    w("  copyMembers(source);")
    w("  flags.setAllFlags(source.flags);")
    w("}")
    w("")
    w(f"{c}::{c}(const {c}& source, QRXXMLTreeInfrastructure* tree, QRXXMLElement* parent)")
    w(f"    : {base}(tree, parent, cvInitialFlags) {{")
    w("  copyMembers(source);")
    w("  flags.setAllFlags(source.flags);")
    w("  try {")
    w("    renewRegistrations();")
    w("  } catch (...) {")
    w("    // No destructor runs for a constructor that throws.")
    w("    withdrawRegistrations();")
    w("    clearMembers();")
    w("    throw;")
    w("  }")
    w("}")
    w("")
    w(f"{c}& {c}::operator=(const {c}& source) {{")
    w("  if (&source == this) return *this;")
    w("  // The source may sit in this element's own subtree, which the copy")
    w("  // replaces: its flag word is read first.")
    w("  const QRXXMLFlagMgr sourceFlags = source.flags.getAllFlags();")
    w("  withdrawRegistrations();")
    w("  copyMembers(source);")
    w("  flags.setAllFlags(sourceFlags);")
    w("  renewRegistrations();")
    w("  return *this;")
    w("}")
    w("")
    w(f"{c}::~{c}() {{")
    w("  withdrawRegistrations();")
    w("  clearMembers();")
    w("}")
    w("")
    w(f"short {c}::reset() {{")
    w("  withdrawRegistrations();")
    w("  if (flags.isInDefaultState()) return 0;")
    w("  clearMembers();")
    w("  flags.setAllFlags(QRXXMLFlagMgr(cvInitialFlags));")
    w("  setDTDComplianceUnknown();")
    w("  return 0;")
    w("}")
    w("")
    # copyMembers: attributes, content, children (built before the old ones go,
    # so that a source inside this element's own subtree is read intact).
    w(f"void {c}::copyMembers(const {c}& source) {{")
    w("  (void)source;")
    for a in e.attrs:
        w(f"  {a.member} = source.{a.member};")
    if e.text:
        w("  mvContent.reset(source.mvContent ? new QRXString(*source.mvContent) : nullptr);")
    k = e.content
    if k in ("words", "realreader", "intreader"):
        w("  mvElems = source.mvElems;")
    elif k in ("realmatrix", "intmatrix"):
        w("  mvMatrix = source.mvMatrix;")
    elif k == "row":
        w("  mvRow = source.mvRow;")
    elif k == "real":
        w("  mvValue.reset(source.mvValue ? new double(*source.mvValue) : nullptr);")
        w("  mvValueFailed = source.mvValueFailed;")
    if e.children:
        if e.order:
            w("  qrxg::OrderList order;")
            w("  qrxg::ChildCopier copier(*this, treeInfrastructure, &order, &source.mvOrder);")
        else:
            w("  qrxg::ChildCopier copier(*this, treeInfrastructure, nullptr, nullptr);")
        for ch in e.children:
            t = ch.target.cls
            if ch.single:
                w(f"  std::unique_ptr<{t}> new{ch.stem}(copier.copySingle(source.{ch.member}));")
            else:
                w(f"  std::unique_ptr<qrxg::ElemList<{t}>> new{ch.plural}(copier.copyList(source.{ch.member}));")
        if e.order:
            w("  copier.orderLike(order);")
        w("  clearChildren();")
        for ch in e.children:
            nm = ch.stem if ch.single else ch.plural
            w(f"  {ch.member} = new{nm}.release();")
        if e.order:
            w("  mvOrder.swap(order);")
    w("}")
    w("")
    emit_clear(e, w)
    emit_registrations(vocab, e, w)
    w(f"QRXString {c}::getElementType() const {{ return QRXString({cstr(e.tag)}); }}")
    w("")
    w(f"QRXString {c}::getElementTypeWithID(uint32_t id) const {{ return {tags}.tagOf(id); }}")
    w("")
    w(f"uint32_t {c}::getElementIDForType(const QRXString& tag) const {{ return {tags}.idOf(tag); }}")
    w("")
    if e.is_root():
        w(f"QRXString {c}::getElemTypeWithID(uint32_t id) {{ return {tags}.tagOf(id); }}")
        w("")
        w(f"uint32_t {c}::getElemIDForType(const QRXString& tag) {{ return {tags}.idOf(tag); }}")
        w("")
        w(f"void {c}::hideAll() {{ openTreeInfrastructure().hideAll(); }}")
        w("")
        w(f"void {c}::activateElement(uint32_t id) {{ openTreeInfrastructure().activateElement(id); }}")
        w("")
        w(f"void {c}::activateReferenceTracking() {{ openTreeInfrastructure().activateReferenceTracking(); }}")
        w("")
    # attributes out of line
    for a in e.attrs:
        if a.bound and not a.is_textual and a.kind != "enum":
            el = e.tag[2:] if e.tag.startswith("X-") else e.tag
            w(f"void {c}::createErrorInfosFor{a.stem}(QRXString& element, QRXString& attribute,")
            w(f"    QRXString& constraint) const {{")
            w(f"  element = {cstr(el)};")
            w(f"  attribute = {cstr(a.constraint_name())};")
            w(f"  constraint = {cstr(a.ctext)};")
            w("}")
            w("")
        if a.has_handle:
            w(f"const QRXXMLReferableElem* {c}::getPtrToTargetOf{a.stem}() const {{")
            w(f"  return qrxg::targetOf(*this, {a.handle});")
            w("}")
            w("")
    if e.text:
        t = e.text
        w(f"short {c}::set{t}(const QRXString& text) {{")
        w("  qrxg::setContent(mvContent, text);")
        w("  qrxg::leaveDefaultState(*this);")
        w("  return 0;")
        w("}")
        w("")
        w(f"void {c}::reset{t}() {{ mvContent.reset(); }}")
        w("")
    emit_children_bodies(vocab, e, w)
    emit_content_bodies(e, w)
    emit_parse(vocab, e, w)
    emit_write(vocab, e, w)
    emit_check(vocab, e, w)


def emit_content_bodies(e, w):
    c = e.cls
    if e.content == "words":
        it = e.item or "Elem"
        w(f"QRXString {c}::get{it}(uint32_t i, short& rc) const {{ return qrxg::getEntry(mvElems, i, rc); }}")
        w("")
        w(f"QRXArray<QRXString> {c}::get{it}s() const {{ return qrxg::getEntries(mvElems); }}")
        w("")
        w(f"short {c}::set{it}(uint32_t i, const QRXString& text) {{")
        w("  if (i >= mvElems.size()) return -2;")
        w("  mvElems[i] = QRXXMLElement::convertToESCAPE(text);")
        w("  qrxg::changed(*this);")
        w("  return 0;")
        w("}")
        w("")
        w(f"short {c}::add{it}() {{ return add{it}(QRXString()); }}")
        w("")
        w(f"short {c}::add{it}(const QRXString& text) {{")
        w("  mvElems.push_back(QRXXMLElement::convertToESCAPE(text));")
        w("  qrxg::changed(*this);")
        w("  return 0;")
        w("}")
        w("")
        w(f"short {c}::set{it}s(const QRXArray<QRXString>& texts) {{")
        w("  qrxg::setEntries(mvElems, texts);")
        w("  qrxg::changed(*this);")
        w("  return 0;")
        w("}")
        w("")
        w(f"short {c}::remove{it}(uint32_t i) {{")
        w("  if (i >= mvElems.size()) return -2;")
        w("  mvElems.erase(mvElems.begin() + i);")
        w("  qrxg::changed(*this);")
        w("  return 0;")
        w("}")
        w("")
        w(f"void {c}::reset{it}s() {{")
        w("  mvElems.clear();")
        w("  qrxg::changed(*this);")
        w("}")
        w("")
    elif e.content == "real":
        w(f"double {c}::getValue(short& rc) const {{")
        w("  if (mvValue) return *mvValue;")
        w("  qrxg::miss(rc);")
        w("  return openTreeInfrastructure().openDummyREAL();")
        w("}")
        w("")
        w(f"double& {c}::openValue() {{")
        w("  if (!mvValue) mvValue.reset(new double(0));")
        w("  qrxg::changed(*this);")
        w("  return *mvValue;")
        w("}")
        w("")
        w(f"short {c}::setValue(double v) {{")
        w("  mvValue.reset(new double(v));")
        w("  mvValueFailed = 0;")
        w("  qrxg::changed(*this);")
        w("  return 0;")
        w("}")
        w("")
        w(f"void {c}::resetValue() {{")
        w("  mvValue.reset();")
        w("  mvValueFailed = 0;")
        w("  qrxg::changed(*this);")
        w("}")
        w("")


def emit_clear(e, w):
    c = e.cls
    if e.children:
        w(f"void {c}::clearChildren() {{")
        for ch in e.children:
            w(f"  delete {ch.member};")
            w(f"  {ch.member} = nullptr;")
        if e.order:
            w("  mvOrder.clear();")
        w("}")
        w("")
    w(f"void {c}::clearMembers() {{")
    for a in e.attrs:
        if a.is_textual:
            w(f"  {a.member} = QRXString();")
        else:
            w(f"  {a.member}{member_init(a)};")
    if e.text:
        w("  mvContent.reset();")
    k = e.content
    if k in ("words",):
        w("  mvElems.clear();")
    elif k == "realreader":
        w("  mvElems = QRXSAXArray<double>();")
    elif k == "intreader":
        w("  mvElems = QRXSAXArray<int32_t>();")
    elif k == "realmatrix":
        w("  mvMatrix = QRXDSAXMatrix<double>();")
    elif k == "intmatrix":
        w("  mvMatrix = QRXDSAXMatrix<int32_t>();")
    elif k == "row":
        w("  mvRow = QRXGRowRecorder();")
    elif k == "real":
        w("  mvValue.reset();")
        w("  mvValueFailed = 0;")
    if e.children:
        w("  clearChildren();")
    w("}")
    w("")


def emit_registrations(vocab, e, w):
    c = e.cls
    w(f"void {c}::withdrawRegistrations() {{")
    if e.key:
        w("  removeReferableElement();")
    for a in e.attrs:
        if a.has_handle:
            w(f"  qrxg::dropRef(*this, {a.handle});")
    w("}")
    w("")
    w(f"void {c}::renewRegistrations() {{")
    for a in e.attrs:
        if a.kind == "key":
            w(f"  qrxg::registerKey(*this, {a.index}, {a.member});")
        if a.has_handle:
            w(f"  qrxg::recordRef(*this, {a.index}, {a.member}, {targets_code(vocab, a)}u, {a.handle});")
    w("}")
    w("")
    if e.key or any(a.kind == "ref" for a in e.attrs):
        w(f"void {c}::cleanUpReferences() {{ withdrawRegistrations(); }}")
        w("")


def emit_children_bodies(vocab, e, w):
    c = e.cls
    order = "&mvOrder" if e.order else "nullptr"
    for ch in e.children:
        t, s, p, m = ch.target.cls, ch.stem, ch.plural, ch.member
        if ch.single:
            w(f"const {t}& {c}::get{s}(short& rc) const {{")
            w(f"  return {m} != nullptr ? *{m} : qrxg::placeholder<{t}>(*this, rc);")
            w("}")
            w("")
            w(f"{t}& {c}::open{s}() {{ return qrxg::openSingle(*this, treeInfrastructure, {m}, {order}); }}")
            w("")
            if vocab.option("childsetters") == "yes":
                w(f"short {c}::set{s}(const {t}& source) {{")
                w(f"  qrxg::setSingle(*this, treeInfrastructure, {m}, {order}, source);")
                w("  return 0;")
                w("}")
                w("")
            w(f"void {c}::reset{s}() {{ qrxg::resetSingle(*this, {m}, {order}); }}")
            w("")
        else:
            w(f"const qrxg::ElemList<{t}>& {c}::get{p}(short) const {{ return qrxg::openList({m}); }}")
            w("")
            w(f"qrxg::ElemList<{t}>& {c}::open{p}() {{")
            w("  setDTDComplianceUnknown();")
            w(f"  return qrxg::openList({m});")
            w("}")
            w("")
            w(f"uint32_t {c}::getNbOf{p}() const {{ return {m} != nullptr ? {m}->size() : 0; }}")
            w("")
            w(f"const {t}& {c}::get{s}(uint32_t n, short& rc) const {{")
            w(f"  return {m} != nullptr && n < {m}->size() ? (*{m})[n] : qrxg::placeholder<{t}>(*this, rc);")
            w("}")
            w("")
            reserve = "0"
            if ch.reserve:
                ra = [a for a in e.attrs if a.name == ch.reserve][0]
                reserve = ra.member
            w(f"short {c}::add{s}() {{")
            w(f"  qrxg::addNew(*this, treeInfrastructure, {m}, {order}, {reserve});")
            w("  return 0;")
            w("}")
            w("")
            w(f"short {c}::add{s}(const {t}& source) {{")
            w(f"  qrxg::addCopy(*this, treeInfrastructure, {m}, {order}, {reserve}, source);")
            w("  return 0;")
            w("}")
            w("")
            w(f"short {c}::set{s}(uint32_t n, const {t}& source) {{ return qrxg::setAt(*this, {m}, n, source); }}")
            w("")
            w(f"short {c}::remove{s}(uint32_t n) {{ return qrxg::removeAt(*this, {m}, n, {order}); }}")
            w("")
            w(f"void {c}::reset{p}() {{ qrxg::resetList(*this, {m}, {order}); }}")
            w("")
            if ch.index:
                w(f"int32_t {c}::getIndexOf{s}(const {t}& child) const {{")
                w(f"  return {m} == nullptr ? 0 : static_cast<int32_t>({m}->indexOf(&child));")
                w("}")
                w("")
            if ch.keyed:
                scope = "InTree" if vocab.option("keys") == "tree" else ""
                w(f"const {t}& {c}::get{s}WithKey(const QRXString& key, short& rc) const {{")
                w(f"  return qrxg::findWithKey{scope}(*this, {m}, key, rc);")
                w("}")
                w("")
                w(f"{t}& {c}::open{s}WithKey(const QRXString& key, short& rc) {{")
                w(f"  return qrxg::openWithKey{scope}(*this, {m}, key, rc, mvScratch);")
                w("}")
                w("")
                w(f"short {c}::remove{s}WithKey(const QRXString& key) {{")
                w(f"  return qrxg::removeWithKey{scope}(*this, {m}, key, {order});")
                w("}")
                w("")


def emit_parse(vocab, e, w):
    c = e.cls
    order = "&mvOrder" if e.order else "nullptr"
    w(f"void {c}::startElement(const XMLCh* name, unsigned int length,")
    w("                    const XERCES_CPP_NAMESPACE::Attributes& attributes) {")
    w("  (void)attributes;")
    if e.content in ("realreader", "intreader", "realmatrix", "intmatrix", "row"):
        fld = {"realreader": "mvElems", "intreader": "mvElems", "realmatrix": "mvMatrix",
               "intmatrix": "mvMatrix", "row": "mvRow"}[e.content]
        own = "1" if e.content == "row" else "0"
        w(f"  qrxg::forwardStart(*this, {fld}, name, length, attributes, {tag_const(e)}, {len(e.tag)}, {own});")
        w("}")
        w("")
        emit_read_attributes(vocab, e, w)
        w(f"void {c}::characters(const XMLCh* text, unsigned int length) {{")
        w(f"  qrxg::forwardCharacters({fld}, text, length);")
        w("}")
        w("")
        return
    w(f"  if (!flags.isRecursiveCall() && qrxg::nameIs(name, length, {tag_const(e)}, {len(e.tag)})) {{")
    w("    if (!flags.isInDefaultState()) reset();")
    w("    flags.setRecursiveCall();")
    if e.attrs:
        w("    readAttributes(attributes);")
    w("    qrxg::leaveDefaultState(*this);")
    w("    return;")
    w("  }")
    # children grouped by tag
    bytag = {}
    for ch in e.children:
        bytag.setdefault(ch.tag, []).append(ch)
    for tag, chs in bytag.items():
        const = child_const(chs[0])
        w(f"  if (qrxg::nameIs(name, length, {const}, {len(tag)})) {{")
        if len(chs) == 1 and chs[0].select in (None, "any"):
            emit_child_start(e, chs[0], order, w, "    ")
        else:
            w("    const QRXString type = qrxg::attributeValue(attributes, u\"type\");")
            for ch in chs:
                # "a|b": either value; an empty value stands for no type at all.
                cond = " || ".join(f"type == {cstr(v)}" for v in ch.select.split("|"))
                w(f"    if ({cond}) {{")
                emit_child_start(e, ch, order, w, "      ")
                w("    }")
        w("  }")
    w("  parser().startIgnoredContentCounter();")
    w("}")
    w("")
    emit_read_attributes(vocab, e, w)
    if e.text:
        w(f"void {c}::characters(const XMLCh* text, unsigned int length) {{")
        w("  qrxg::appendContent(mvContent, text, length);")
        w("}")
        w("")
    elif e.content in ("realreader", "intreader", "realmatrix", "intmatrix", "row"):
        fld = {"realreader": "mvElems", "intreader": "mvElems", "realmatrix": "mvMatrix",
               "intmatrix": "mvMatrix", "row": "mvRow"}[e.content]
        w(f"void {c}::characters(const XMLCh* text, unsigned int length) {{")
        w(f"  qrxg::forwardCharacters({fld}, text, length);")
        w("}")
        w("")
    elif e.content == "words":
        w(f"void {c}::characters(const XMLCh* text, unsigned int length) {{")
        w("  qrxg::appendWords(mvElems, text, length);")
        w("}")
        w("")
    elif e.content == "real":
        w(f"void {c}::characters(const XMLCh* text, unsigned int length) {{")
        w("  qrxg::readCellValue(*this, mvValue, mvValueFailed, text, length);")
        w("}")
        w("")


def emit_child_start(e, ch, order, w, ind):
    t = ch.target.cls
    w(f"{ind}if (!isHidden({t}::getID())) {{")
    if ch.single:
        w(f"{ind}  if ({ch.member} != nullptr) {{")
        w(f"{ind}    flags.setDTDCompliance(QRXXMLFlagMgr::contentModelViolated, {e.id});")
        w(f"{ind}  }} else {{")
        w(f"{ind}    {ch.member} = new {t}(&openTreeInfrastructure(), this);")
        w(f"{ind}    qrxg::leaveDefaultState(*this);")
        if e.order:
            w(f"{ind}    mvOrder.push_back({ch.member});")
        w(f"{ind}    qrxg::descend(*this, *{ch.member}, name, length, attributes);")
        w(f"{ind}    return;")
        w(f"{ind}  }}")
    else:
        reserve = "0"
        if ch.reserve:
            reserve = [a for a in e.attrs if a.name == ch.reserve][0].member
        w(f"{ind}  {t}& child = qrxg::addRead(*this, &openTreeInfrastructure(), {ch.member}, {order}, {reserve});")
        w(f"{ind}  qrxg::descend(*this, child, name, length, attributes);")
        w(f"{ind}  return;")
    w(f"{ind}}}")


def emit_read_attributes(vocab, e, w):
    c = e.cls
    w(f"void {c}::readAttributes(const XERCES_CPP_NAMESPACE::Attributes& attributes) {{")
    if not e.attrs:
        w("  (void)attributes;")
        w("}")
        w("")
        return
    w("  const XMLSize_t count = attributes.getLength();")
    w("  for (XMLSize_t k = 0; k < count; ++k) {")
    w("    const XMLCh* name = attributes.getQName(k);")
    w("    const unsigned int length = static_cast<unsigned int>(std::char_traits<XMLCh>::length(name));")
    w("    const XMLCh* value = attributes.getValue(k);")
    first = True
    for a in e.attrs:
        kw = "if" if first else "} else if"
        first = False
        cond = f"qrxg::nameIs(name, length, {attr_const(a)}, {len(a.name)})"
        if a.alias:
            cond += f" ||\n        qrxg::nameIs(name, length, {u16(a.alias)}, {len(a.alias)})"
        w(f"    {kw} ({cond}) {{")
        req = bool_code(a.required)
        if a.kind == "text":
            w(f"      qrxg::readText(*this, {a.index}, {a.member}, value, {req});")
        elif a.kind == "key":
            h = f"&{a.handle}" if a.has_handle else "nullptr"
            w(f"      qrxg::readKey(*this, {a.index}, {a.member}, value, {req}, {targets_code(vocab, a)}u, {h});")
        elif a.kind == "ref":
            w(f"      qrxg::readRef(*this, {a.index}, {a.member}, value, {req}, {targets_code(vocab, a)}u, {a.handle});")
        elif a.kind == "enum" and a.words == "nocase":
            w(f"      const int32_t k = qrxg::enumIndexNoCase(value, cv{a.stem}Texts, {len(a.values)});")
            w(f"      if (k >= 0)")
            w(f"        set{a.stem}(k + {a.first_value});")
            w(f"      else")
            w(f"        flags.setElemWithUnknownContent();")
        elif a.kind == "enum" and a.first_value == 0:
            w(f"      set{a.stem}(qrxg::enumIndex(value, cv{a.stem}Texts, {len(a.values)}));")
        elif a.kind == "enum":
            w(f"      const int32_t k = qrxg::enumIndex(value, cv{a.stem}Texts, {len(a.values)});")
            w(f"      if (k >= 0) set{a.stem}(k + {a.first_value});")
        elif vocab.option("numbers") == "lenient":
            fn = {"int": "leadingSigned", "uint": "leadingUnsigned", "real": "leadingReal",
                  "bool": "leadingUnsigned"}[a.kind]
            w(f"      set{a.stem}(qrxg::{fn}(value));")
        else:
            t = CTYPE[a.kind]
            fn = {"int": "parseSigned", "uint": "parseUnsigned", "real": "parseReal",
                  "bool": "parseUnsigned"}[a.kind]
            if a.reals == "integral":
                fn = "parseIntegral"
            w(f"      {t} v = 0;")
            w(f"      if (qrxg::{fn}(value, v))")
            w(f"        set{a.stem}(v);")
            w("      else")
            w("        qrxg::badNumber(*this);")
    w("    } else {")
    w("      flags.setElemWithUnknownContent();")
    w("    }")
    w("  }")
    w("}")
    w("")


def emit_write(vocab, e, w):
    c = e.cls
    w(f"short {c}::buildXML(QRXString& out, int32_t step) const {{ return qrxg::buildString(*this, out, step); }}")
    w("")
    w(f"short {c}::buildXML(QRXUXMLostream& out) const {{")
    if e.content in ("realreader", "intreader", "realmatrix", "intmatrix", "row"):
        fld = "mvElems" if e.content in ("realreader", "intreader") else ("mvRow" if e.content == "row" else "mvMatrix")
        w(f"  return qrxg::writeReader(*this, out, {fld});")
        w("}")
        w("")
        w(f"void {c}::writeContent(QRXUXMLostream&) const {{}}")
        w("")
        return
    w(f"  if (isHidden({e.id})) return 0;")
    w(f"  out.startElem({cstr(e.tag)});")
    for a in e.attrs:
        cond = f"qrxg::present(*this, {a.index})"
        if a.defaulted:
            cond += f" && {a.member} != {member_type(a)}({a.default_code()})"
        w(f"  if ({cond})")
        nm = cstr(a.name)
        if a.is_textual:
            w(f"    qrxg::writeText(out, {nm}, {a.member});")
        elif a.kind == "enum" and a.first_value == 0:
            w(f"    qrxg::writeText(out, {nm}, cv{a.stem}Texts[{a.member} < {len(a.values)}u ? static_cast<uint32_t>({a.member}) : 0u]);")
        elif a.kind == "enum":
            f = a.first_value
            w(f"    qrxg::writeText(out, {nm}, cv{a.stem}Texts[static_cast<uint32_t>({a.member}) - {f}u < {len(a.values)}u")
            w(f"                                              ? static_cast<uint32_t>({a.member}) - {f}u : 0u]);")
        else:
            w(f"    qrxg::writeNumber(out, {nm}, {a.member});")
    w("  writeContent(out);")
    w(f"  out.endElem({cstr(e.tag)});")
    w("  out.flushPendingStuff(0);")
    w("  return 0;")
    w("}")
    w("")
    w(f"void {c}::writeContent(QRXUXMLostream& out) const {{")
    if not e.children and not e.text and not e.content:
        w("  (void)out;")
    if e.order:
        w("  for (const QRXXMLElement* child : mvOrder) child->buildXML(out);")
    else:
        for ch in e.children:
            if ch.single:
                w(f"  if ({ch.member} != nullptr) {ch.member}->buildXML(out);")
            else:
                w(f"  if ({ch.member} != nullptr)")
                w(f"    for (const auto& child : *{ch.member}) child.buildXML(out);")
    if e.text:
        w("  if (mvContent) qrxg::writeContentText(out, *mvContent);")
    if e.content == "words":
        w("  qrxg::writeWords(out, mvElems);")
    if e.content == "real":
        w("  if (mvValue) out.writePCDATA(*mvValue);")
    w("}")
    w("")


def emit_check(vocab, e, w):
    c = e.cls
    w(f"int {c}::compliesToDTD() const {{ return qrxg::complies(*this, [this]() {{ return checkContent(); }}); }}")
    w("")
    w(f"void {c}::analyseDTDCompliance(QRXXMLFlagMgr::QRXXMLParseError& code, uint32_t& firstErroneous,")
    w("                              uint32_t& firstUnknown) const {")
    w("  compliesToDTD();")
    w("  qrxg::analyse(*this, code, firstErroneous, firstUnknown);")
    w("}")
    w("")
    # checkContent: answers 1 complies, 0 with the verdict recorded.
    w(f"int {c}::checkContent() const {{")
    w(f"  qrxg::Check check(*this);")
    stems = {ch.stem: ch for ch in e.children}
    # content rules first
    if e.content in ("realreader", "intreader", "realmatrix", "intmatrix", "row"):
        fld = "mvElems" if e.content in ("realreader", "intreader") else ("mvRow" if e.content == "row" else "mvMatrix")
        w(f"  if (!{fld}.compliesToDTD()) return check.content();")
    if e.content == "real":
        w("  if (mvValueFailed) return check.content();")
    rule_lines = []
    for kind, args, line in e.rules:
        conds = [" && ".join(child_present(stems[p]) for p in a.split("+")) for a in args]
        conds = [f"({c})" if "&&" in c else c for c in conds]
        if kind == "choice":
            rule_lines.append(f"  if (qrxg::countTrue({{{', '.join(conds)}}}) != 1) return check.content();")
        elif kind == "exclusive":
            rule_lines.append(f"  if ({conds[0]} && {conds[1]}) return check.content();")
        elif kind == "never":
            rule_lines.append(f"  if ({conds[0]}) return check.content();")
        elif kind == "onekind":
            rule_lines.append(f"  if (qrxg::countTrue({{{', '.join(conds)}}}) != 1) return check.content();")
        elif kind == "applymix":
            pass
    # minimum counts (checked with the content rules: children before attributes)
    for ch in e.children:
        if ch.min >= 1:
            rule_lines.append(f"  if (!{child_present(ch)}) return check.content();")
    for l in rule_lines:
        w(l)
    for a in e.attrs:
        if a.required:
            w(f"  if (!qrxg::present(*this, {a.index})) return check.missing();")
    for a in e.attrs:
        if a.bound:
            test = BOUNDS[a.bound][1]
            w(f"  if (qrxg::present(*this, {a.index}) && !{test}({a.member})) return check.value();")
    for ch in e.children:
        if ch.single:
            w(f"  if ({ch.member} != nullptr && !check.child(*{ch.member})) return 0;")
        else:
            w(f"  if ({ch.member} != nullptr && !check.children(*{ch.member})) return 0;")
    w("  return check.passed();")
    w("}")
    w("")


def child_present(ch):
    if ch.single:
        return f"({ch.member} != nullptr)"
    return f"(getNbOf{ch.plural}() != 0)"


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("table")
    ap.add_argument("--out")
    ap.add_argument("--stem", default=None, help="file stem of the output (default: namespace)")
    ap.add_argument("--parts", type=int, default=4)
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args(argv)
    try:
        vocab = parse_table(args.table)
    except TableError as exc:
        print(f"{args.table}: {exc}", file=sys.stderr)
        return 1
    faults = check(vocab)
    for fault in faults:
        print(f"{args.table}: {fault}", file=sys.stderr)
    if faults:
        return 1
    if args.check:
        print(f"{args.table}: {len(vocab.elements)} elements, table valid")
        return 0
    if not args.out:
        ap.error("--out is needed to generate")
    stem = args.stem or vocab.namespace
    os.makedirs(args.out, exist_ok=True)
    write_if_changed(os.path.join(args.out, stem + ".h"), emit_header(vocab, stem))
    write_if_changed(os.path.join(args.out, stem + "_tags.cpp"), emit_tags_source(vocab, stem))
    n = max(1, args.parts)
    els = vocab.elements
    size = (len(els) + n - 1) // n
    for p in range(n):
        part = els[p * size:(p + 1) * size]
        write_if_changed(os.path.join(args.out, f"{stem}_{p + 1}.cpp"),
                         emit_source(vocab, stem, part, p + 1))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
