#!/usr/bin/env python3
"""Checks the translated catalogue files against the English contract, beyond what the generator checks.

For every language listed in LANGUAGES:
  - the file exists and declares its locale;
  - it has exactly the English keys, each with the English parameter list (names and types, in order);
  - every text parses, and uses no parameter that the English text of the key does not use;
  - every plural gives each plural category that the language's counts can fall into (LANGUAGES);
  - every select gives each case of the English select (and, as the generator demands, other);
  - no text is empty, numbers are written in ASCII digits, as every number the app formats is (one
    kind of digit in a view), and a text whose English names Pobi names it too;
  - in the languages of EVERY_PARAMETER, every text uses each parameter its English text uses;
  - each text keeps its language's rows of TYPOGRAPHY.
Every app_<lang>.json next to app_en.json must be listed, so that a new language cannot go unchecked.

Usage: catalogue_languages_test.py --data app/l10n [--languages ar,de]
"""
import argparse
import json
import os
import re
import sys

# Languages with texts, and the plural categories that a whole-number count takes in each (CLDR).
# A language's plural texts must give all of them, so that no count silently falls back to another
# category's wording. To check more languages, add them here.
LANGUAGES = {
    "ar": ["zero", "one", "two", "few", "many", "other"],
    "de": ["one", "other"],
    "es": ["one", "other"],
    # French, Italian and Portuguese also have "many" (whole millions), which reads the other form:
    # no text gives one.
    "fr": ["one", "other"],
    "it": ["one", "other"],
    "pt": ["one", "other"],
}

# Plurals whose texts have no one form, as given: the count 1 reads the other (or an exact) form.
WITHOUT_ONE = {
    lang: {"dayDaysAgo", "placeHistoryKept", "pickerDoneItems", "stockCardNotCounted", "whichCompanySub",
           "whichCompanySubDesktop"}
    for lang in ("fr", "it", "pt")
}

# Languages whose texts write every parameter of the English text (none writes a constant instead).
EVERY_PARAMETER = {"fr", "it", "pt"}

# (languages, what the row keeps out, pattern that must not match, keys whose text departs on
# purpose). Parameters are replaced by "X" before matching, so a row sees the words around them.
TYPOGRAPHY = [
    (("fr", "it", "pt"), "an exclamation mark", r"!", ()),
    (("fr", "it", "pt"), "three full stops instead of an ellipsis", r"\.\.\.", ()),
    # The file name in the delete question keeps the English straight quotes in Italian and Portuguese.
    (("fr", "it", "pt"), "straight double quotes", r'"', ("it:attachDeleteBody", "pt:attachDeleteBody")),
    (("fr",), "a no-break space before : ; ? !", "[\u00a0\u202f][:;?!]", ()),
    (("fr",), "a ? or ; glued to the word before it", r"(?<=[^\s«(])[;?]", ()),
    (("fr",), "a colon glued to the word before it", r"(?<=[^\s«(\d]):(?!//|\d)", ()),
    (("fr",), "guillemets without a space inside", r"«(?! )|(?<! )»", ()),
    (("it", "pt"), "a space before : ; ?", r" [:;?]", ()),
    (("it", "pt"), "guillemets with a space inside", r"« | »", ()),
    # German speaks to the member as "du"; "Sie" and "Ihr" inside a sentence are the formal address.
    (("de",), "the formal address", r"(?<=[\w,] )(?:Sie|Ihnen|Ihre?[mnrs]?)\b", ()),
]

def load_generator(data_dir):
    sys.path.insert(0, os.path.abspath(data_dir))
    import gen_l10n  # noqa: E402  (app/l10n/gen_l10n.py: the catalogue's own parser)
    return gen_l10n


def walk(nodes):
    """Yields every node of a parsed message, choices included."""
    for n in nodes:
        yield n
        if not isinstance(n, str) and n[0] != "arg":
            for _, body in n[2]:
                yield from walk(body)


def used_params(nodes):
    return {n[1] for n in walk(nodes) if not isinstance(n, str)}


def literal_text(nodes):
    return "".join(n for n in walk(nodes) if isinstance(n, str))


def messages_of(doc):
    areas = doc.get("areas")
    if areas is None:
        return dict(doc.get("messages", {}))
    out = {}
    for area in areas:
        out.update(area["messages"])
    return out


def params_of(value):
    return [] if isinstance(value, str) else list(value.get("params", []))


def text_of(value):
    return value if isinstance(value, str) else value["text"]


def check_language(gen, lang, english, path):
    problems = []
    if not os.path.exists(path):
        return [f"{lang}: {path} is missing"]
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    if doc.get("locale") != lang:
        problems.append(f"{lang}: the file declares locale {doc.get('locale')!r}")
    messages = messages_of(doc)
    for key in english:
        if key not in messages:
            problems.append(f"{lang}: {key} is missing")
    for key in messages:
        if key not in english:
            problems.append(f"{lang}: {key} is not an English key")
    required = LANGUAGES[lang]
    for key, en_value in english.items():
        if key not in messages:
            continue
        value = messages[key]
        where = f"{lang}: {key}"
        if params_of(value) != params_of(en_value):
            problems.append(f"{where}: parameters {params_of(value)} differ from English {params_of(en_value)}")
            continue
        params = gen.parse_params(params_of(en_value), where)
        try:
            en_nodes = gen.parse_message(text_of(en_value), params, f"en: {key}") if params else [text_of(en_value)]
            nodes = gen.parse_message(text_of(value), params, where) if params else [text_of(value)]
        except gen.CatalogueError as e:
            problems.append(str(e))
            continue
        if not isinstance(value, str) and not params:
            problems.append(f"{where}: a text without parameters must be a plain string")
        extra = used_params(nodes) - used_params(en_nodes)
        if extra:
            problems.append(f"{where}: uses {[params[i][0] for i in sorted(extra)]}, which the English text does not use")
        left_out = used_params(en_nodes) - used_params(nodes)
        if left_out and lang in EVERY_PARAMETER:
            problems.append(f"{where}: leaves out {[params[i][0] for i in sorted(left_out)]}")
        en_selects = {n[1]: {label for label, _ in n[2]} for n in walk(en_nodes)
                      if not isinstance(n, str) and n[0] == "select"}
        for n in walk(nodes):
            if isinstance(n, str) or n[0] == "arg":
                continue
            labels = [label for label, _ in n[2]]
            if n[0] == "plural":
                needed = [c for c in required if not (c == "one" and key in WITHOUT_ONE.get(lang, set()))]
                missing = [c for c in needed if c not in labels]
                if missing:
                    problems.append(f"{where}: the plural of {params[n[1]][0]} lacks {', '.join(missing)}")
                # Exact zero and two forms are always allowed; other categories only the language's own.
                foreign = [c for c in labels if c not in required and c not in ("zero", "two")]
                if foreign:
                    problems.append(f"{where}: the plural of {params[n[1]][0]} has {', '.join(foreign)}, "
                                    "which its counts never take")
            else:
                missing = sorted(en_selects.get(n[1], set()) - set(labels))
                if missing:
                    problems.append(f"{where}: the select of {params[n[1]][0]} lacks the case(s) {', '.join(missing)}")
        literal = literal_text(nodes)
        if not literal.strip() and not used_params(nodes):
            problems.append(f"{where}: empty text")
        odd = [ch for ch in literal if ch.isdigit() and not "0" <= ch <= "9"]
        if odd:
            problems.append(f"{where}: digits other than ASCII: {''.join(odd)}")
        if "Pobi" in text_of(en_value) and "Pobi" not in literal and "pobi" not in literal:
            problems.append(f"{where}: the English names Pobi, this text does not")
        shown = re.sub(r"\{\d+\}", "X", gen.encode(nodes)) if params else nodes[0]
        for langs, what, pattern, departs in TYPOGRAPHY:
            if lang in langs and f"{lang}:{key}" not in departs and re.search(pattern, shown):
                problems.append(f"{where}: has {what}: {shown!r}")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data", required=True, help="folder with app_en.json, gen_l10n.py and the language files")
    ap.add_argument("--generator", help="folder of gen_l10n.py, when --data holds only catalogue files")
    ap.add_argument("--languages", help="comma-separated languages to check instead of all of LANGUAGES")
    args = ap.parse_args()
    gen = load_generator(args.generator or args.data)
    with open(os.path.join(args.data, "app_en.json"), encoding="utf-8") as f:
        english = messages_of(json.load(f))
    languages = args.languages.split(",") if args.languages else list(LANGUAGES)
    problems = []
    for lang in languages:
        if lang not in LANGUAGES:
            problems.append(f"{lang}: not in LANGUAGES, so its plural categories are unknown")
            continue
        problems += check_language(gen, lang, english, os.path.join(args.data, f"app_{lang}.json"))
    if not args.languages:
        for name in sorted(os.listdir(args.data)):
            m = re.fullmatch(r"app_([a-z]{2})\.json", name)
            if m and m.group(1) != "en" and m.group(1) not in LANGUAGES:
                problems.append(f"{name} has texts but is not in LANGUAGES of {os.path.basename(__file__)}")
    for p in problems:
        print(p)
    print(f"{len(languages)} language(s), {len(english)} keys each: "
          + ("all complete" if not problems else f"{len(problems)} problem(s)"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
