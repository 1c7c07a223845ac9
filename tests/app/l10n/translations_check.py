#!/usr/bin/env python3
"""Checks the translated catalogue files against English, language by language.

For every language named on the command line: each English key is there and no other, each text
uses exactly the parameters its English text uses, a plural or select stays one, each plural has
the forms its language needs, and the text keeps the typography rules of its language.

    translations_check.py --data app/l10n fr it pt

A language is checked once it has a row in LANGUAGES below.
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "app", "l10n"))
import gen_l10n  # noqa: E402  (the generator's own parser reads the files)

ANY = "*"

# Per language: the plural forms a count can need (CLDR categories as ICU has them, plus the exact
# zero and two forms) and the forms every plural must carry where English has a singular. "many"
# only ever covers whole millions, which take the other form, so no text needs one.
LANGUAGES = {
    "fr": {"allowed": {"zero", "one", "two", "many", "other"}, "required": {"one", "other"}},
    "it": {"allowed": {"zero", "one", "two", "many", "other"}, "required": {"one", "other"}},
    "pt": {"allowed": {"zero", "one", "two", "many", "other"}, "required": {"one", "other"}},
}

# (languages, what the rule keeps out, pattern that must not match, keys whose text departs from
# the rule on purpose). Parameters are replaced by "X" before matching, so a rule sees the words
# around them.
TYPOGRAPHY = [
    (ANY, "an exclamation mark", r"!", ()),
    (ANY, "three full stops instead of an ellipsis", r"\.\.\.", ()),
    # The file name in the delete question keeps the English straight quotes in Italian and Portuguese.
    (ANY, "straight double quotes", r'"', ("it:attachDeleteBody", "pt:attachDeleteBody")),
    (ANY, "digits other than ASCII", r"(?![0-9])\d", ()),
    (("fr",), "a no-break space before : ; ? !", "[\u00a0\u202f][:;?!]", ()),
    (("fr",), "a ? or ; glued to the word before it", r"(?<=[^\s«(])[;?]", ()),
    (("fr",), "a colon glued to the word before it", r"(?<=[^\s«(\d]):(?!//|\d)", ()),
    (("fr",), "guillemets without a space inside", r"«(?! )|(?<! )»", ()),
    (("it", "pt"), "a space before : ; ?", r" [:;?]", ()),
    (("it", "pt"), "guillemets with a space inside", r"« | »", ()),
]


def used(nodes, acc):
    """The (kind, parameter index) pairs a message uses, plural and select bodies included."""
    for n in nodes:
        if isinstance(n, str):
            continue
        acc.add((n[0], n[1]))
        if n[0] != "arg":
            for _, body in n[2]:
                used(body, acc)
    return acc


def plurals(nodes, acc):
    for n in nodes:
        if isinstance(n, str) or n[0] == "arg":
            continue
        if n[0] == "plural":
            acc.append((n[1], {label for label, _ in n[2]}))
        for _, body in n[2]:
            plurals(body, acc)
    return acc


def flat_text(params, nodes):
    if not params:
        return nodes[0]
    return re.sub(r"\{\d+\}", "X", gen_l10n.encode(nodes))


def check_language(lang, contract, messages):
    errors = []
    rule = LANGUAGES.get(lang)
    if rule is None:
        return [f"{lang}: no row in LANGUAGES"]
    for key in contract.keys() - messages.keys():
        errors.append(f"{lang}: misses {key}")
    for key in messages.keys() - contract.keys():
        errors.append(f"{lang}: has {key}, which English does not")
    for key, (params, en_nodes) in contract.items():
        if key not in messages:
            continue
        _, nodes = messages[key]
        names = [p[0] for p in params]
        en_used, lang_used = used(en_nodes, set()), used(nodes, set())
        if {i for _, i in en_used} != {i for _, i in lang_used}:
            errors.append(f"{lang}: {key} uses {sorted(names[i] for _, i in lang_used)}, "
                          f"English {sorted(names[i] for _, i in en_used)}")
        if {u for u in en_used if u[0] != "arg"} != {u for u in lang_used if u[0] != "arg"}:
            errors.append(f"{lang}: {key} does not choose by the same plurals and selects as English")
        en_forms = dict(plurals(en_nodes, []))
        for index, forms in plurals(nodes, []):
            if not forms <= rule["allowed"]:
                errors.append(f"{lang}: {key} has forms {sorted(forms - rule['allowed'])} the language never picks")
            needed = rule["required"] if "one" in en_forms.get(index, set()) else {"other"}
            if not needed <= forms:
                errors.append(f"{lang}: {key} lacks the forms {sorted(needed - forms)}")
        text = flat_text(params, nodes)
        for langs, what, pattern, departs in TYPOGRAPHY:
            if (langs == ANY or lang in langs) and f"{lang}:{key}" not in departs and re.search(pattern, text):
                errors.append(f"{lang}: {key} has {what}: {text!r}")
    return errors


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data", required=True)
    ap.add_argument("languages", nargs="+")
    args = ap.parse_args()
    _, contract, _ = gen_l10n.load_language(os.path.join(args.data, "app_en.json"))
    errors = []
    for lang in args.languages:
        path = os.path.join(args.data, f"app_{lang}.json")
        if not os.path.exists(path):
            errors.append(f"{lang}: no file {path}")
            continue
        _, messages, _ = gen_l10n.load_language(path)
        errors += check_language(lang, contract, messages)
    for e in sorted(errors):
        print(e)
    print(f"{len(args.languages) - len({e.split(':')[0] for e in errors})} passed, "
          f"{len({e.split(':')[0] for e in errors})} failed")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
