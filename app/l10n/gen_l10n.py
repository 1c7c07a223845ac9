#!/usr/bin/env python3
"""Generates AppLocalizations from the catalogue files app_<lang>.json.

The English file is the contract: it fixes the keys, their areas and their
parameters. Every other language file must carry exactly the same keys with the
same parameter lists, or generation fails (and with it the build).

Message syntax inside "text" (only for messages that declare "params"):
  {name}                                   the parameter's value
  {name, plural, one{...} other{...}}      forms zero, one, two, few, many, other
  {name, select, caseA{...} other{...}}    cases by word, "other" required
Plain messages are stored as they are written.

Output: app/l10n/app_localizations.h (typed accessors over one table per
language), app_localizations_tables.cpp (the tables) under --out.
"""
import argparse
import json
import os
import re
import sys

SUPPORTED = ["ar", "de", "en", "es", "fr", "it", "pt"]
TYPES = {"int": "qint64", "text": "const QString&", "any": "const QVariant&"}
# Members of the catalogue class that a key must not shadow.
RESERVED_MEMBERS = {"of", "maybeOf", "setCurrent", "current", "localeName", "plain", "format"}
PLURAL_FORMS = ["zero", "one", "two", "few", "many", "other"]
CPP_WORDS = {"new", "delete", "default", "this", "and", "or", "not", "int", "char", "class", "private",
             "public", "for", "if", "do", "case", "switch", "union", "auto", "template", "operator",
             "friend", "return", "signals", "slots", "emit", "format", "plain", "localeName"}


class CatalogueError(Exception):
    pass


# ---- parsing -------------------------------------------------------------------------------

def parse_message(text, params, where):
    """Returns a node list: str literals, ('arg', i), ('plural', i, [(form, nodes)]), ('select', i, [...])."""
    names = {p[0]: i for i, p in enumerate(params)}
    pos = 0

    def fail(msg):
        raise CatalogueError(f"{where}: {msg} in {text!r}")

    def parse_nodes(stop_at_close):
        nonlocal pos
        nodes = []
        lit = []
        while pos < len(text):
            c = text[pos]
            if c == "}":
                if not stop_at_close:
                    fail("unbalanced '}'")
                break
            if c == "{":
                if lit:
                    nodes.append("".join(lit))
                    lit = []
                nodes.append(parse_placeholder())
                continue
            lit.append(c)
            pos += 1
        if lit:
            nodes.append("".join(lit))
        return nodes

    def parse_placeholder():
        nonlocal pos
        m = re.compile(r"\{\s*([A-Za-z_][A-Za-z0-9_]*)\s*(?:,\s*(plural|select)\s*,\s*)?").match(text, pos)
        if not m:
            fail("bad placeholder")
        name, kind = m.group(1), m.group(2)
        if name not in names:
            fail(f"unknown parameter {name!r}")
        idx = names[name]
        pos = m.end()
        if kind is None:
            if pos >= len(text) or text[pos] != "}":
                fail("expected '}'")
            pos += 1
            return ("arg", idx)
        if kind == "plural" and params[idx][1] != "int":
            fail(f"plural on {name!r}, which is not a whole number")
        choices = []
        seen = set()
        while True:
            while pos < len(text) and text[pos] == " ":
                pos += 1
            if pos < len(text) and text[pos] == "}":
                pos += 1
                break
            cm = re.compile(r"([A-Za-z0-9_.\-]+)\{").match(text, pos)
            if not cm:
                fail("expected a form or case")
            label = cm.group(1)
            if kind == "plural" and label not in PLURAL_FORMS:
                fail(f"unknown plural form {label!r}")
            if label in seen:
                fail(f"form {label!r} given twice")
            seen.add(label)
            pos = cm.end()
            body = parse_nodes(True)
            if pos >= len(text) or text[pos] != "}":
                fail("unterminated form")
            pos += 1
            choices.append((label, body))
        if "other" not in seen:
            fail("The 'other' case must be specified")
        if kind == "plural":
            choices.sort(key=lambda c: PLURAL_FORMS.index(c[0]))
        else:
            choices = [c for c in choices if c[0] != "other"] + [c for c in choices if c[0] == "other"]
        return (kind, idx, choices)

    nodes = parse_nodes(False)
    if pos != len(text):
        fail("unbalanced '}'")
    return nodes


def encode(nodes):
    """The runtime form: parameters by position, no spaces inside the markup."""
    out = []
    for n in nodes:
        if isinstance(n, str):
            out.append(n)
        elif n[0] == "arg":
            out.append("{%d}" % n[1])
        else:
            out.append("{%d,%s," % (n[1], n[0]))
            for label, body in n[2]:
                out.append(label + "{" + encode(body) + "}")
            out.append("}")
    return "".join(out)


def parse_params(spec, where):
    params = []
    for p in spec:
        m = re.fullmatch(r"([a-z][A-Za-z0-9]*):(int|text|any)", p)
        if not m:
            raise CatalogueError(f"{where}: bad parameter {p!r} (want name:int|text|any)")
        if m.group(1) in CPP_WORDS or any(m.group(1) == q[0] for q in params):
            raise CatalogueError(f"{where}: parameter name {m.group(1)!r} not usable")
        params.append((m.group(1), m.group(2)))
    return params


def load_language(path):
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    lang = doc.get("locale")
    if lang not in SUPPORTED:
        raise CatalogueError(f"{path}: locale {lang!r} is not one of {SUPPORTED}")
    areas = doc.get("areas")
    if areas is None:
        areas = [{"id": "all", "title": "", "messages": doc.get("messages", {})}]
    messages = {}
    order = []
    for area in areas:
        for key, value in area["messages"].items():
            where = f"{os.path.basename(path)}: {key}"
            if not re.fullmatch(r"[a-z][A-Za-z0-9]*", key) or key in RESERVED_MEMBERS:
                raise CatalogueError(f"{where}: bad key name")
            if key in messages:
                raise CatalogueError(f"{where}: key given twice")
            if isinstance(value, str):
                params, nodes = [], [value]
            else:
                params = parse_params(value.get("params", []), where)
                nodes = parse_message(value["text"], params, where)
            messages[key] = (params, nodes)
            order.append((area["id"], area.get("title", ""), key))
    return lang, messages, order


def check_against(contract, lang, messages, path):
    errors = []
    for key, (params, _) in contract.items():
        if key not in messages:
            errors.append(f"{path} misses key {key}")
        elif [t for _, t in messages[key][0]] != [t for _, t in params]:
            errors.append(f"{path}: the parameter list of {key} differs from English "
                          f"({messages[key][0]} against {params})")
    for key in messages:
        if key not in contract:
            errors.append(f"{path} has key {key}, which English does not have")
    if errors:
        raise CatalogueError("\n".join(errors))


# ---- output --------------------------------------------------------------------------------

def cpp_string(s):
    out = ['u"']
    for ch in s:
        o = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "?":
            out.append("\\?")  # no trigraphs
        elif 32 <= o < 127:
            out.append(ch)
        elif o > 0xFFFF:
            out.append("\\U%08X" % o)
        else:
            out.append("\\u%04X" % o)
    out.append('"')
    return "".join(out)


def write_file(path, content):
    """Writes only a changed file, so that a change of texts alone does not rebuild every screen."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def class_suffix(lang):
    return lang[0].upper() + lang[1:]


def generate(order, contract, languages, out_dir):
    keys = [k for _, _, k in order]
    areas = []
    for area_id, title, _ in order:
        if not areas or areas[-1][0] != area_id:
            areas.append([area_id, title, 0])
        areas[-1][2] += 1
    h = []
    h.append("// Generated by app/l10n/gen_l10n.py from app/l10n/app_*.json. Do not edit.")
    h.append("#pragma once\n")
    h.append('#include "app/l10n/l10n_catalogue.h"\n')
    h.append("#include <QFuture>\n#include <QVariant>\n#include <memory>\n")
    h.append("namespace app {\n")
    h.append(f"inline constexpr int kL10nKeyCount = {len(keys)};\n")
    h.append("// Areas of the catalogue in table order: the keys of an area are contiguous.")
    h.append("inline constexpr L10nArea kL10nAreas[] = {")
    first = 0
    for area_id, title, count in areas:
        h.append(f'    {{"{area_id}", "{title}", {first}, {count}}},')
        first += count
    h.append("};\n")
    h.append("// The interface text catalogue. Get it with AppLocalizations::of() (the app's current")
    h.append("// language) or lookupAppLocalizations(locale). Plain texts are getters; texts with")
    h.append("// parameters take them by position. Each accessor reads one entry of its language's table.")
    h.append("class AppLocalizations : public L10nCatalogue {")
    h.append("public:")
    h.append("    // The catalogue of the app's current language; throws MissingLocalizationsError when")
    h.append("    // the app root has not set one yet. `context` is the asking widget (any QObject).")
    h.append("    static const AppLocalizations& of(const QObject* context = nullptr);")
    h.append("    // The same, or nullptr when no catalogue is current.")
    h.append("    static const AppLocalizations* maybeOf(const QObject* context = nullptr);")
    h.append("    // Set by the app root whenever the resolved language changes.")
    h.append("    static void setCurrent(std::shared_ptr<const AppLocalizations> catalogue);")
    h.append("    static std::shared_ptr<const AppLocalizations> current();\n")
    for i, key in enumerate(keys):
        params, nodes = contract[key]
        if not params:
            h.append(f"    QString {key}() const {{ return plain({i}); }}")
            continue
        sig = ", ".join(f"{TYPES[t]} {n}" for n, t in params)
        args = ", ".join(f"L10nArg({n}.toString())" if t == "any" else f"L10nArg({n})" for n, t in params)
        h.append(f"    QString {key}({sig}) const {{ return format({i}, {{{args}}}); }}")
    h.append("\nprotected:")
    h.append("    AppLocalizations(const char16_t* const* table, QString localeName)")
    h.append("        : L10nCatalogue(table, std::move(localeName)) {}")
    h.append("};\n")
    for lang in languages:
        cls = "AppLocalizations" + class_suffix(lang)
        h.append(f"class {cls} final : public AppLocalizations {{\npublic:\n    {cls}();\n}};\n")
    h.append("// Languages that have a catalogue file, as language codes.")
    h.append("inline constexpr const char* kL10nLanguagesWithTexts[] = {"
             + ", ".join(f'"{l}"' for l in languages) + "};\n")
    h.append("// The catalogue for the locale's language. Throws UnsupportedLocaleError for a language")
    h.append("// outside the seven supported ones.")
    h.append("std::unique_ptr<AppLocalizations> lookupAppLocalizations(const L10nLocale& locale);\n")
    h.append("// What the app root registers: which locales the catalogue serves and how it loads them.")
    h.append("class AppLocalizationsDelegate {")
    h.append("public:")
    h.append("    bool isSupported(const L10nLocale& locale) const;")
    h.append("    // Already finished when returned: loading never waits.")
    h.append("    QFuture<std::shared_ptr<const AppLocalizations>> load(const L10nLocale& locale) const;")
    h.append("    bool shouldReload(const AppLocalizationsDelegate& old) const;")
    h.append("};\n")
    h.append("} // namespace app")
    write_file(os.path.join(out_dir, "app", "l10n", "app_localizations.h"), "\n".join(h) + "\n")

    c = ["// Generated by app/l10n/gen_l10n.py from app/l10n/app_*.json. Do not edit.",
         '#include "app/l10n/app_localizations.h"\n', "#include <array>\n", "namespace app {", "namespace {"]
    # Where each text starts, as offsets into its language's array: a table of pointers would be
    # written by the loader for all seven languages at every start and stay in memory; the pointers
    # of a language are made the first time its catalogue is.
    c.append("using L10nTable = std::array<const char16_t*, kL10nKeyCount>;\n")
    c.append("L10nTable l10nTableOf(const char16_t* texts, const quint32* offsets)\n{")
    c.append("    L10nTable table;")
    c.append("    for (int i = 0; i < kL10nKeyCount; ++i)")
    c.append("        table[i] = texts + offsets[i];")
    c.append("    return table;\n}\n")
    # Each language's texts lie side by side in one array: as separate literals the linker merges
    # them with every other string of the program, in no order, and reading a few English texts
    # would bring pages of all seven languages into memory.
    for lang, messages in languages.items():
        suffix = class_suffix(lang)
        c.append(f"const char16_t kL10nTexts{suffix}[] =")
        offsets = []
        at = 0
        for key in keys:
            params, nodes = messages[key]
            text = encode(nodes) if params else nodes[0]
            offsets.append(at)
            at += len(text.encode("utf-16-le")) // 2 + 1
            c.append("    " + cpp_string(text)[:-1] + '\\0"')
        c.append("    ;")
        c.append(f"const quint32 kL10nOffsets{suffix}[kL10nKeyCount] = {{")
        for off in offsets:
            c.append(f"    {off},")
        c.append("};")
        c.append(f"const char16_t* const* l10nTable{suffix}()\n{{")
        c.append(f"    static const L10nTable table = l10nTableOf(kL10nTexts{suffix}, kL10nOffsets{suffix});")
        c.append("    return table.data();\n}")
    c.append("} // namespace\n")
    for lang in languages:
        cls = "AppLocalizations" + class_suffix(lang)
        c.append(f'{cls}::{cls}() : AppLocalizations(l10nTable{class_suffix(lang)}(), QStringLiteral("{lang}")) {{}}')
    c.append("\nstd::unique_ptr<AppLocalizations> makeAppLocalizationsWithTexts(QStringView language)\n{")
    for lang in languages:
        c.append(f'    if (language == u"{lang}") return std::make_unique<AppLocalizations{class_suffix(lang)}>();')
    c.append("    return nullptr;\n}\n")
    c.append("} // namespace app")
    write_file(os.path.join(out_dir, "app_localizations_tables.cpp"), "\n".join(c) + "\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data", required=True, help="folder with app_<lang>.json")
    ap.add_argument("--out", help="folder for the generated sources; without it, only check")
    args = ap.parse_args()
    try:
        files = sorted(f for f in os.listdir(args.data) if re.fullmatch(r"app_[a-z]{2}\.json", f))
        if "app_en.json" not in files:
            raise CatalogueError(f"{args.data}: no app_en.json")
        _, contract, order = load_language(os.path.join(args.data, "app_en.json"))
        languages = {"en": contract}
        for f in files:
            if f == "app_en.json":
                continue
            lang, messages, _ = load_language(os.path.join(args.data, f))
            if f != f"app_{lang}.json":
                raise CatalogueError(f"{f}: its locale is {lang!r}")
            check_against(contract, lang, messages, f)
            languages[lang] = messages
        languages = dict(sorted(languages.items()))
        if args.out:
            generate(order, contract, languages, args.out)
    except (CatalogueError, KeyError, ValueError) as e:
        print(f"l10n: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
