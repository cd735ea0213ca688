#!/usr/bin/python3
"""Writes the message classes and their per-kind operations from messages.table.

usage: generate_messages.py TABLE OUTDIR
Writes OUTDIR/framework/Messages.h and OUTDIR/framework/MessageCatalogue.cpp.
"""
import os
import re
import sys

CPP_TYPE = {"int16": "int16_t", "int32": "int32_t", "String": "String", "DataBlock": "DataBlock"}
ENUM = {"int16": "Int16", "int32": "Int32", "String": "String", "DataBlock": "DataBlock"}
WRITE = {"int16": "b.outshort(p->{0});", "int32": "b.outlong(p->{0});",
         "String": "b.outstring(p->{0});", "DataBlock": "b.outblock(p->{0});"}
READ = {"int16": "p->{0} = b.inshort();", "int32": "p->{0} = b.inlong();",
        "String": "b.instring(p->{0});", "DataBlock": "b.inblock(p->{0});"}
PRINT = {"int16": "os << static_cast<int>(p->{0});", "int32": "os << p->{0};",
         "String": "os << p->{0};", "DataBlock": "os << p->{0};"}
SIZE = {"int16": "2", "int32": "4", "String": "2 + p->{0}.length()",
        "DataBlock": "2 + p->{0}.length()"}


def fail(lineno, text):
    sys.exit(f"messages.table:{lineno}: {text}")


def parse(path):
    kinds = []
    seen_kinds, seen_names = set(), set()
    with open(path, encoding="ascii") as f:
        for lineno, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if len(words) < 2 or not words[0].isdigit():
                fail(lineno, "expected: kind name field...")
            kind, name = int(words[0]), words[1]
            if not re.fullmatch(r"[A-Za-z][A-Za-z0-9_]*", name):
                fail(lineno, f"bad class name {name}")
            if not 1 <= kind <= 32767:
                fail(lineno, f"kind {kind} out of range")
            if kind in seen_kinds or name in seen_names:
                fail(lineno, f"duplicate kind or name {kind} {name}")
            if kinds and kind < kinds[-1][0]:
                fail(lineno, "kinds must ascend")
            seen_kinds.add(kind)
            seen_names.add(name)
            fields = []
            for w in words[2:]:
                m = re.fullmatch(r"(int16|int32|String|DataBlock):([A-Za-z][A-Za-z0-9_]*)(!?)", w)
                if not m:
                    fail(lineno, f"bad field {w}")
                if m.group(2) in [f[1] for f in fields]:
                    fail(lineno, f"duplicate field {m.group(2)}")
                fields.append((m.group(1), m.group(2), m.group(3) == "!"))
            kinds.append((kind, name, fields))
    return kinds


def header(kinds):
    out = ["#pragma once",
           "// Generated from framework/messages.table by framework/generate_messages.py.",
           "// One class per message kind; fields are public, in encoded order.",
           "",
           '#include "framework/DataBlock.h"',
           '#include "framework/Message.h"',
           '#include "framework/String.h"',
           "",
           "#include <cstdint>",
           ""]
    for kind, name, fields in kinds:
        out.append(f"class {name} final : public Message {{")
        out.append("public:")
        out.append(f"    static constexpr int16_t Kind = {kind};")
        out.append(f"    {name}() : Message(Kind) {{}}")
        if fields:
            params = []
            inits = ["Message(Kind)"]
            for t, n, _ in fields:
                if t in ("String", "DataBlock"):
                    params.append(f"const {t}& {n}_")
                    inits.append(f"{n}({n}_)")
                elif t == "int16":
                    params.append(f"int {n}_")
                    inits.append(f"{n}(static_cast<int16_t>({n}_))")
                else:
                    params.append(f"int32_t {n}_")
                    inits.append(f"{n}({n}_)")
            explicit = "explicit " if len(fields) == 1 else ""
            out.append(f"    {explicit}{name}({', '.join(params)})")
            out.append(f"        : {', '.join(inits)} {{}}")
        out.append(f"    ~{name}() override;")
        if fields:
            out.append("")
        for t, n, _ in fields:
            init = " = 0" if t in ("int16", "int32") else ""
            out.append(f"    {CPP_TYPE[t]} {n}{init};")
        out.append("};")
        out.append("")
    return "\n".join(out)


def source(kinds):
    out = ["// Generated from framework/messages.table by framework/generate_messages.py.",
           "",
           '#include "framework/Block.h"',
           '#include "framework/ErrorList.h"',
           '#include "framework/MessageCatalogue.h"',
           '#include "framework/Messages.h"',
           "",
           "#include <ostream>",
           ""]
    for _, name, _ in kinds:
        out.append(f"{name}::~{name}() = default;")
    out.append("")
    out.append("namespace {")
    for kind, name, fields in kinds:
        if fields:
            items = ", ".join(
                f'{{FieldType::{ENUM[t]}, "{n}", {"true" if s else "false"}}}' for t, n, s in fields)
            out.append(f"const MessageField fields{kind}[] = {{{items}}};")
    out.append("} // namespace")
    out.append("")
    out.append("const MessageKindInfo messageKinds[] = {")
    for kind, name, fields in kinds:
        ref = f"fields{kind}" if fields else "nullptr"
        out.append(f'    {{{kind}, "{name}", {len(fields)}, {ref}}},')
    out.append("};")
    out.append(f"const int32_t messageKindTotal = {len(kinds)};")
    out.append("")
    out.append("const MessageKindInfo* messageKindInfo(int16_t kind) {")
    out.append("    int32_t low = 0, high = messageKindTotal - 1;")
    out.append("    while (low <= high) {")
    out.append("        int32_t mid = (low + high) / 2;")
    out.append("        if (messageKinds[mid].kind == kind) return &messageKinds[mid];")
    out.append("        if (messageKinds[mid].kind < kind)")
    out.append("            low = mid + 1;")
    out.append("        else")
    out.append("            high = mid - 1;")
    out.append("    }")
    out.append("    return nullptr;")
    out.append("}")
    out.append("")
    out.append("const char* messageName(int16_t kind) {")
    out.append("    const MessageKindInfo* info = messageKindInfo(kind);")
    out.append("    return info ? info->name : nullptr;")
    out.append("}")
    out.append("")
    out.append("Message* Message::create(int16_t kind, ErrorList* errors) {")
    out.append("    switch (kind) {")
    for kind, name, _ in kinds:
        out.append(f"    case {name}::Kind: return new {name};")
    out.append("    default: break;")
    out.append("    }")
    out.append('    if (errors) errors->add(ErrMessage, "unknown message");')
    out.append("    return new Munknown;")
    out.append("}")
    out.append("")

    def per_kind(signature, const, body_of, default=None, result=None):
        out.append(signature + " {")
        out.append("    switch (m.kind()) {")
        for kind, name, fields in kinds:
            if not fields:
                continue
            cq = "const " if const else ""
            out.append(f"    case {name}::Kind:")
            out.append(f"        if (auto* p = dynamic_cast<{cq}{name}*>(&m)) {{")
            for line in body_of(fields):
                out.append("            " + line)
            out.append("        }")
            out.append("        break;")
        out.append("    default:")
        if default:
            out.append("        " + default)
        out.append("        break;")
        out.append("    }")
        if result:
            out.append("    " + result)
        out.append("}")
        out.append("")

    per_kind("int Message::writeBody(Block& b, const Message& m)", True,
             lambda fs: [WRITE[t].format(n) for t, n, _ in fs], result="return 0;")
    per_kind("int Message::readBody(Block& b, Message& m)", False,
             lambda fs: [READ[t].format(n) for t, n, _ in fs], result="return 0;")

    def printer(fs):
        lines = ['os << "[";'] if any(not s for _, _, s in fs) else ['(void)p; os << "[";']
        for i, (t, n, s) in enumerate(fs):
            if i:
                lines.append("os << ',';")
            lines.append("os << '*';" if s else PRINT[t].format(n))
        lines.append('os << "]";')
        return lines

    per_kind("void Message::printBody(std::ostream& os, const Message& m)", True, printer,
             default='if (messageKindInfo(m.kind())) os << "[]";')
    per_kind("int32_t Message::bodyLength(const Message& m)", True,
             lambda fs: [("" if any(t in ("String", "DataBlock") for t, _, _ in fs) else "(void)p; ")
                         + "return " + " + ".join(SIZE[t].format(n) for t, n, _ in fs) + ";"],
             result="return 0;")
    return "\n".join(out)


def write_if_changed(path, text):
    try:
        with open(path, encoding="ascii") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="ascii") as f:
        f.write(text)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    kinds = parse(sys.argv[1])
    outdir = os.path.join(sys.argv[2], "framework")
    os.makedirs(outdir, exist_ok=True)
    write_if_changed(os.path.join(outdir, "Messages.h"), header(kinds) + "\n")
    write_if_changed(os.path.join(outdir, "MessageCatalogue.cpp"), source(kinds) + "\n")


main()
