#!/usr/bin/env python3
"""Clicks every control of the stand-in's windows and counts them.

Called by scripts/gallery-clicks.sh with the programs built, the sessions
recorded and the templates listed (scripts/gallery-templates.cpp). For each
window, live and stored, landscape and portrait, it writes input scripts
(platform/README.md) from the window's template: each drop list and list
chosen from, each check box and radio button clicked, each slider, tab and
time field moved, F1 pressed, then the caption's OK (a dialog brought from
its window is brought again in the same run); each push button and entry (a
digit typed, then OK) in a run of its own (they open dialogs that take the
input). A step the program refuses ends its
script with the line named; the run is then made again without that step, so
that one refusal does not hide the others. A control counts as reached only
when a step on it was done. Prints, per window, reached / total and the
controls not reached with the program's reason, and writes index.html.
"""
import glob
import html
import os
import re
import shutil
import subprocess
import sys
import time

bin_dir, out, work, templates_file = sys.argv[1:5]
sessions = dict(arg.split("=", 1) for arg in sys.argv[5:])

# template id -> (caption, [(class, id, text, style)])
templates = {}
with open(templates_file, encoding="utf-8") as f:
    for line in f:
        tid, caption, cls, cid, text, style = line.rstrip("\n").split("|")
        t = templates.setdefault(int(tid), (caption, []))
        if cls:
            t[1].append((cls, int(cid), text, int(style, 16)))

PUSH, CHECK, RADIO, COMBO, LIST, EDIT, SLIDER, TAB, TIME = (
    "push", "check", "radio", "combo", "list", "edit", "slider", "tab", "time")


def kind_of(cls, style):
    c = cls.lower()
    if c == "button":
        bs = style & 0xF
        if bs in (0, 1, 0xB):
            return PUSH
        if bs in (2, 3, 5, 6):
            return CHECK
        if bs in (4, 9):
            return RADIO
        return None  # group box
    return {"combobox": COMBO, "listbox": LIST, "edit": EDIT, "msctls_trackbar32": SLIDER,
            "systabcontrol32": TAB, "sysdatetimepick32": TIME}.get(c)


def controls(tid):
    """The template's controls a user works (labels and frames excluded)."""
    result = []
    for cls, cid, text, style in templates.get(tid, ("", []))[1]:
        k = kind_of(cls, style)
        if k and cid != 0xFFFF:
            result.append((cid, k, text))
    return result


def steps_for(cid, kind):
    """The steps that work one control; the first is the one that counts."""
    return {
        COMBO: [f'choose {cid} "*"', f"key {cid} down"],
        LIST: [f'choose {cid} "*"', f"key {cid} down"],
        CHECK: [f"press {cid}"],
        RADIO: [f"press {cid}"],
        SLIDER: [f"key {cid} right"],
        TAB: [f"key {cid} right"],
        TIME: [f"key {cid} up"],
        PUSH: [f"press {cid}"],
        # A digit typed counts: a value the instrument's entries take.
        EDIT: [f'type {cid} "5"'],
    }[kind]





# Windows: name, --open, main template, [(variant, options)], extra runs of
# hand-written steps [(label, [(template, control or None, step)])].
E1_LIVE = ["--seconds", "600"]


def stored(key):
    return ["--seconds", "600", "--session", sessions[key]]


def e1(name, tid, extra=None, subs=None, key="e1", more=(), open_name=None):
    # idle: the main screen before "Начать запись"; live: recording.
    return (name, open_name or name, tid, [("idle", ["--idle", *more]), ("live", E1_LIVE + list(more)),
                              ("stored", stored(key) + list(more))], extra or [], subs or [])


def cable(name, open_name, tid, kind, key, subs=None):
    return (name, open_name, tid, [("idle", ["--cable", kind, "--idle"]),
                                   ("live", ["--cable", kind, "--seconds", "600"]), ("stored", stored(key))], [],
            subs or [])


WINDOWS = [
    e1("line", 244),
    # The superframe buttons work with a frame structure of CAS.
    e1("line-cas", 244, subs=[(248, ["press 1197", 'wait "Биты CAS"']),
                              (247, ["press 1194", 'wait "S-биты FAS/NFAS"'])], key="cas", more=("--structure", "PCM30C"), open_name="line"),
    e1("insertion", 150),
    e1("pattern", 180),
    e1("sisa", 253),
    e1("cas", 2252, key="cas", more=("--structure", "PCM30C")),
    e1("frames", 254),
    e1("distortion", 2121),
    e1("profiles", 191),
    e1("setup", 199, subs=[(160, ['choose 1164 "Экран"']), (162, ['choose 1164 "Сеанс"']),
                           (324, ['choose 1164 "Экран"', "press 1562", 'wait "Цвета RGB"'])]),
    e1("tables", 2148),
    # The keypad opens from the share entry's keypad button (3992, made with the entry).
    e1("norms", 252, subs=[(249, ["press 3992", 'wait "Доля нормы,%"'])]),
    e1("analysis", 2114, subs=[(199, ["press 32786", 'wait "Настройки анализа"']),
                                (198, ["press 32786", 'wait "Настройки анализа"', 'choose 1164 "Диаграммы"'])]),
    e1("intervals", 2113),
    e1("jitter", 2130),
    e1("pulse", 2131),
    ("jtf", "jtf", 2120, [("live", ["--jtf", "A"]), ("stored", stored("jtf"))], [], []),
    ("jt-setup", "jt-setup", 207, [("idle", ["--mtj", "A", "--idle"]), ("live", ["--mtj", "A"]),
                                   ("stored", stored("mtj"))], [], []),
    ("mtj", "mtj", 2122, [("live", ["--mtj", "A"]), ("stored", stored("mtj"))], [], []),
    cable("cable-analysis", "analysis", 2115, "A_D", "a_d"),
    cable("cable-spectrum", "cable-spectrum", 2140, "A_D", "a_d"),
    cable("cable-setup", "cable-setup", 366, "A_F", "a_f",
          [(373, ["press 1660", 'wait "Редактирование масок АЧХ"'])]),
    cable("cable-afc", "cable-afc", 372, "A_F", "a_f"),
    cable("refl", "refl", 374, "A_R", "a_r"),
    ("voice", "voice", 371, [("live", ["--voice"]), ("stored", stored("voice"))], [], []),
    ("afc", "afc", 370, [("live", ["--voice"]), ("stored", stored("voice"))], [], []),
    # Last, as its buttons change the archive the stored runs open. Again with
    # a session chosen in the folder tree (999, made at run time): the session
    # buttons work on it.
    e1("archive", 266, subs=[(266, ['choose 999 "*" "*" "*" "*"'])]),
]
ALL_WINDOWS = list(WINDOWS)
# Questions answered No, so that the sessions stay.
ANSWERS = {(266, 1158): "answer no"}
only = os.environ.get("Q5_CLICKS_ONLY", "").split()
if only:
    WINDOWS = [w for w in WINDOWS if w[0] in only]
ORIENTS = os.environ.get("Q5_CLICKS_ORIENTS", "landscape portrait").split()

# The sessions recorded before; those the runs record are removed after each
# run (the names of one minute of start seconds would run out otherwise).
data = os.path.join(work, "instrument", "SD_CARD", "Korvane", "E1", "DATA")
kept = set(glob.glob(os.path.join(data, "*", "*", "*")))


def forget_run_sessions():
    for d in glob.glob(os.path.join(data, "*", "*", "*")):
        if d not in kept:
            shutil.rmtree(d, ignore_errors=True)
    for f in glob.glob(os.path.join(data, "**", "FolderParam.ttt"), recursive=True):
        os.remove(f)


# (template, control) -> {variant: None when reached, else the reason}
results = {}
rows = []  # (section, picture name, file or "", note)
runs = 0
shot_counts = {}


def note(tid, cid, variant, reason):
    cell = results.setdefault((tid, cid), {})
    if reason is None or cell.get(variant, "") is not None:
        cell[variant] = reason


def run_script(label, open_name, options, orient, steps, lead=()):
    """Runs lead + steps [(template, control, line)] until done; a refused
    step is dropped and the run made again from the start, with the lead (the
    steps that bring the dialog) and the steps not yet done. Returns the
    pictures."""
    global runs
    lead = list(lead)
    pending = lead + list(steps)
    while True:
        script = os.path.join(work, "script.txt")
        lines, owners = [], {}
        shots = []
        for i, (tid, cid, step) in enumerate(pending):
            if step == "shot":
                shot_counts[label, orient] = shot_counts.get((label, orient), 0) + 1
                png = f"{label}-{shot_counts[label, orient]}-{orient}.png"
                shots.append(png)
                step = f"shot {out}/{png}"
            lines.append(step)
            owners[len(lines)] = i
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        for png in shots:
            try:
                os.remove(os.path.join(out, png))
            except FileNotFoundError:
                pass
        env = dict(os.environ, Q5_INPUT_SCRIPT=script, Q5_SCREENSHOT=os.path.join(work, "last.png"),
                   Q5_SCREENSHOT_TIMEOUT="120")
        argv = ["timeout", "300", os.path.join(bin_dir, "zentor-q5"), "--quiet", "--windows", "--open", open_name]
        argv += options + (["--portrait"] if orient == "portrait" else [])
        p = subprocess.run(argv, cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        runs += 1
        forget_run_sessions()
        err = p.stderr.decode("utf-8", "replace")
        m = re.search(r"Q5_INPUT_SCRIPT: [^:]*:(\d+): (.*)", err)
        if p.returncode == 4 or (p.returncode not in (0, 5) and not m):
            reason = next((l for l in err.splitlines() if l and not l.startswith("Q5_")), f"exit code {p.returncode}")
            reason = reason.replace("zentor-q5: ", "")
            return None, reason
        failed = int(m.group(1)) if m else len(lines) + 1
        for n in range(1, min(failed, len(lines) + 1)):
            tid, cid, _ = pending[owners[n]]
            if cid is not None and cid >= 0:
                note(tid, cid, variant_of(options, orient), None)
        for png in shots:
            written = os.path.exists(os.path.join(out, png))
            why = "" if written else (m.group(2) if m else "not written")
            rows.append((label.split("-")[0], png[:-4], png if written else "", why))
        if not m or failed > len(lines):
            return shots, None
        i = owners[failed]
        tid, cid, step = pending[i]
        reason = m.group(2).replace(" the rest of the script is skipped", "").rstrip("; ")
        if i < len(lead):
            # The dialog itself was not brought: none of its steps can be done.
            for t, c, _ in pending[len(lead):]:
                if c is not None and c >= 0:
                    note(t, c, variant_of(options, orient), "not brought: " + reason)
            return shots, None
        if cid is not None and cid >= 0:
            note(tid, cid, variant_of(options, orient), reason)
        # The steps after it are made again, without it and the steps
        # already done; a step that goes with the one refused goes too.
        rest = pending[i + 1:]
        while rest and cid is not None and rest[0][1] == -abs(cid):
            rest.pop(0)
        if not any(c is not None and c >= 0 for _, c, _ in rest):
            return shots, None
        pending = lead + rest


def confirm(part, tid, bring):
    """The steps that confirm the values by the caption's OK; a dialog
    brought from its window is brought again in the same run (the value
    kept?). A window the program opened at the start is opened again only
    by a new run: the main screen has no control a script reaches."""
    steps = [(part, None, "caption ok"), (part, None, "sleep 500")]
    if part != tid:
        steps += [(part, None, s) for s in bring] + [(part, None, "shot")]
    return steps


def variant_of(options, orient):
    kind = "stored" if "--session" in options else "idle" if "--idle" in options else "live"
    return kind + "-" + orient


start = time.time()


def parts_of(tid, subs):
    """The window's template and the dialogs and pages reached from it:
    [(template, steps that bring it)]."""
    return [(tid, [])] + [(sub, bring) for sub, bring in subs]


for name, open_name, tid, variants, extra, subs in WINDOWS:
    for variant, options in variants:
        for orient in ORIENTS:
            v = f"{variant}-{orient}"
            refused = None
            # A recording runs on its fast clock: 15 s of it fill the live windows.
            settle = "sleep 15000" if variant == "live" else "sleep 2000"
            for part, bring in parts_of(tid, subs):
                ctrls = controls(part)
                tag = name if part == tid else f"{name}.{part}"
                lead = [(tid, None, settle)] + [(part, None, s) for s in bring]
                if refused:
                    for cid, _, _ in ctrls:
                        note(part, cid, v, "window not offered: " + refused)
                    continue
                quiet = [c for c in ctrls if c[1] not in (PUSH, EDIT)]
                steps = [(part, None, "shot")]
                last_kind = None
                for cid, kind, _ in quiet:
                    if kind != last_kind and last_kind is not None:
                        steps.append((part, None, "shot"))
                    first, *more = steps_for(cid, kind)
                    steps.append((part, cid, first))
                    steps += [(part, -cid, s) for s in more]  # goes with the step before
                    last_kind = kind
                if quiet:
                    steps.append((part, None, "shot"))
                    steps.append((part, None, f"key {quiet[0][0]} 112"))
                    steps.append((part, None, "sleep 1000"))
                    steps.append((part, None, "shot"))
                    steps += confirm(part, tid, bring)
                _, refused = run_script(f"{tag}-{variant}", open_name, options, orient, steps, lead)
                if refused:
                    for cid, _, _ in ctrls:
                        note(part, cid, v, "window not offered: " + refused)
                    rows.append((name, f"{tag}-{variant}-{orient}", "", refused))
                    continue
                if quiet and part != tid:
                    # A value changed, then Esc; brought again: is it back?
                    cid, kind, _ = quiet[0]
                    run_script(f"{tag}-{variant}-cancel", open_name, options, orient,
                               [(part, None, s) for s in steps_for(cid, kind)]
                               + [(part, None, "shot"), (part, None, f"key {cid} escape"), (part, None, "sleep 500")]
                               + [(part, None, s) for s in bring] + [(part, None, "shot")], lead)
                if quiet and part == tid:
                    # Opened again (the run above ended as its user ends the
                    # program, the window closed first): the values above kept?
                    run_script(f"{tag}-{variant}-reopened", open_name, options, orient,
                               [(tid, None, settle), (tid, None, "shot")])
                    # A value changed, then Esc; opened again: is it back?
                    cid, kind, _ = quiet[0]
                    run_script(f"{tag}-{variant}-cancel", open_name, options, orient,
                               [(tid, None, settle)] + [(tid, None, s) for s in steps_for(cid, kind)]
                               + [(tid, None, "shot"), (tid, None, f"key {cid} escape"), (tid, None, "sleep 500"),
                                  (tid, None, "shot")])
                    run_script(f"{tag}-{variant}-cancel-reopened", open_name, options, orient,
                               [(tid, None, settle), (tid, None, "shot")])
                for cid, kind, _ in ctrls:
                    if kind not in (PUSH, EDIT):
                        continue
                    answer = [(part, None, ANSWERS[part, cid])] if (part, cid) in ANSWERS else []
                    run_script(f"{tag}-{variant}-{cid}", open_name, options, orient,
                               answer + [(part, cid, steps_for(cid, kind)[0]), (part, None, "sleep 1000"),
                                (part, None, "shot")] + (confirm(part, tid, bring) if kind == EDIT or part != tid else []),
                               lead)
            if not refused:
                for label, hand in extra:
                    run_script(f"{name}-{variant}-{label}", open_name, options, orient,
                               [(tid, None, settle)] + hand)

# The report: per window, reached / total over all its runs, then per variant.
total_reached = total_all = 0
print(f"\n{'window':20} {'template':>8}  reached/total   per variant")
report = []
for name, open_name, tid, variants, extra, subs in WINDOWS:
    for part, _ in parts_of(tid, subs):
        row = (name if part == tid else f"{name}.{part}", part, variants)
        if row not in report:
            report.append(row)
every = {part for _, _, tid, _, _, subs in ALL_WINDOWS for part, _ in parts_of(tid, subs)}
for name, tid, variants in report:
    ctrls = controls(tid)
    reached = [c for c in ctrls if any(r is None for r in results.get((tid, c[0]), {}).values())]
    total_reached += len(reached)
    total_all += len(ctrls)
    per = []
    for variant, _ in variants:
        for orient in ORIENTS:
            v = f"{variant}-{orient}"
            n = sum(1 for c in ctrls if results.get((tid, c[0]), {}).get(v, "") is None)
            per.append(f"{v} {n}")
    print(f"{name:20} {tid:>8}  {len(reached):>3} / {len(ctrls):<3}    {', '.join(per)}")
    groups = {}
    for cid, kind, text in ctrls:
        cell = results.get((tid, cid), {})
        for variant, _ in variants:
            for o in ORIENTS:
                v = f"{variant}-{o}"
                r = cell.get(v, "no step reached it (a step before it failed)")
                if r is not None:
                    groups.setdefault(re.sub(r"control \d+ of", "control of", r), {}).setdefault(f"{cid} {kind}" + (f' "{text}"' if text else ""), []).append(v)
    for r, labels in groups.items():
        by_variants = {}
        for label, vs in labels.items():
            by_variants.setdefault(", ".join(vs), []).append(label)
        for vs, ls in by_variants.items():
            what = "all" if len(ls) == len(ctrls) else "; ".join(ls)
            print(f"    not reached [{vs}]: {what}: {r}")
# Totals over the templates (one template may serve two windows, e.g. the
# line settings with and without CAS).
driven = sorted({tid for _, tid, _ in report})
total_all = sum(len(controls(t)) for t in driven)
total_reached = sum(1 for t in driven for c in controls(t)
                    if any(r is None for r in results.get((t, c[0]), {}).values()))
for t in sorted(templates):
    if t not in every:
        print(f"not driven: template {t} \"{templates[t][0]}\", {len(controls(t))} controls "
              f"(not opened by a window of this script)")
print(f"\nall templates driven: {total_reached} of {total_all} controls reached at least once; "
      f"{runs} runs, {time.time() - start:.0f} s")

with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as f:
    f.write('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Zentor Q-5: windows clicked through</title>'
            '<style>body{font-family:sans-serif;background:#eee}figure{display:inline-block;vertical-align:top;'
            'margin:6px;background:#fff;padding:4px}figcaption{font-size:13px}img{border:1px solid #888}'
            '.none{width:320px;color:#a00;font-size:13px}</style></head><body>'
            '<h1>Zentor Q-5: windows clicked through</h1>\n')
    section = None
    for sec, name, file, why in rows:
        if sec != section:
            f.write(("</div>" if section else "") + f"<h2>{html.escape(sec)}</h2><div>\n")
            section = sec
        if file:
            f.write(f'<figure><a href="{file}"><img src="{file}" width="320" loading="lazy"></a>'
                    f"<figcaption>{html.escape(name)}</figcaption></figure>\n")
        else:
            f.write(f'<figure class="none"><figcaption>{html.escape(name)}</figcaption>{html.escape(why)}</figure>\n')
    f.write(("</div>" if section else "") + "</body></html>\n")
