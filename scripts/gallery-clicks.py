#!/usr/bin/env python3
"""Clicks every control of the stand-in's windows and counts them.

Called by scripts/gallery-clicks.sh with the programs built, the sessions
recorded and the templates listed (scripts/gallery-templates.cpp). For each
window, live and stored, landscape and portrait, it writes input scripts
(platform/README.md) from the window's template: each drop list and list
changed to another item (counted once the list shows it), each check box
and radio button clicked, each slider, tab and time field moved, F1
pressed, then the caption's OK (a dialog brought from its window is brought
again in the same run, a window with a main-screen row closed and opened
again from that row); each push button and entry (a digit typed, then OK)
in a run of its own (they open dialogs that take the input). A step the
program refuses ends its script with the line named; the run is then made
again without that step, so that one refusal does not hide the others. A
control counts as reached only when a step on it was done; one not reached
is tried again alone from the window's first state, so that its reason is
the window's and not an earlier step's. What it prints of a window's
closing and coming back is what the window showed: a window is closed once
the main screen takes a click at the screen's far corner, a dialog back
once its control answers. Prints, per window, reached / total and the
controls not reached with the program's reason, per orientation, and
writes index.html.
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
        # A list counts when its choice changed: the item after the chosen one.
        COMBO: [f"change {cid}", f"key {cid} down"],
        LIST: [f"change {cid}", f"key {cid} down"],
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
    # A run of its own from the window's first state, as the run above
    # leaves it where these are off: the slip reference is for both ports'
    # usages only, port A's gain for a sensitivity other than the second.
    e1("line", 244, extra=[("slip-gain", [(244, 1524, "change 1524"), (244, 32818, "change 32818")])]),
    # The superframe buttons work with a frame structure of CAS.
    e1("line-cas", 244, subs=[(248, ["press 1197", 'wait "Биты CAS"']),
                              (247, ["press 1194", 'wait "S-биты FAS/NFAS"'])], key="cas", more=("--structure", "PCM30C"), open_name="line"),
    e1("insertion", 150),
    e1("pattern", 180),
    e1("sisa", 253),
    e1("cas", 2252, key="cas", more=("--structure", "PCM30C")),
    e1("frames", 254),
    e1("distortion", 2121),
    # Its own message box: "Сохранить" without a name.
    e1("profiles", 191, subs=[(118, ["press 1003"])]),
    # The port pages are made at run time on the empty page.
    e1("setup", 199, subs=[(160, ['choose 1164 "Экран"']), (162, ['choose 1164 "Сеанс"']),
                           (324, ['choose 1164 "Экран"', "press 1562", 'wait "Цвета RGB"']),
                           (148, ['choose 1164 "A"'])]),
    e1("tables", 2148),
    # The keypad opens from the share entry's keypad button (3992, made with the entry).
    # The share of the norm is off once the international norms are ticked.
    e1("norms", 252, subs=[(249, ["press 3992", 'wait "Доля нормы,%"'])],
       extra=[("share", [(252, 1526, "press 1526")])]),
    # About, as from every measurement window: its menu button's popup. The
    # interval table as its "T" opens it (the window switches to it; both
    # windows have the registration's caption, so a sleep lets it come).
    e1("analysis", 2114, subs=[(199, ["press 32786", 'wait "Настройки анализа"']),
                                (198, ["press 32786", 'wait "Настройки анализа"', 'choose 1164 "Диаграммы"']),
                                (100, ["press 32771", 'menu "О приборе"', 'wait "О приборе"']),
                                (2113, ["press 1113", "sleep 2000"])]),
    e1("jitter", 2130),
    e1("pulse", 2131),
    ("jtf", "jtf", 2120, [("live", ["--jtf", "A"]), ("stored", stored("jtf"))], [], []),
    ("jt-setup", "jt-setup", 207, [("idle", ["--mtj", "A", "--idle"]), ("live", ["--mtj", "A"]),
                                   ("stored", stored("mtj"))], [], []),
    # In a JTF registration, where the set-up shows its mask list.
    ("jt-setup-jtf", "jt-setup", 207, [("idle", ["--jtf", "A", "--idle"]), ("live", ["--jtf", "A"]),
                                       ("stored", stored("jtf"))], [], []),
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

# The main screen's rows in their order, by --open name: painted by the main
# screen itself, so a click step reaches them. A window with a row is closed
# and opened again from there in the same run; the others (opened from
# another window or by their command) only by a new run.
MAIN_ROWS = ["insertion", "cas", "sisa", "frames", "analysis", "distortion", "jtf", "jt-setup", "mtj", "tables",
             "jitter", "pulse", "line", "pattern", "profiles", "setup", "archive", "cable-setup", "refl"]


def row_point(open_name, orient):
    """The centre of the window's row on the main screen, laid out as the
    main screen lays them out (rows of 34 pixels, down to 28 before a column
    more, the record row at the bottom). A point off its row shows as the
    window not brought again."""
    if open_name not in MAIN_ROWS:
        return None
    w, h = (640, 480) if orient == "landscape" else (480, 640)
    status, row_pitch, min_pitch, gap, margin, rows_top = 24, 34, 28, 6, 24, 40
    count = len(MAIN_ROWS)
    height = h - status - row_pitch - gap - rows_top
    columns = 1
    while True:
        per_column = -(-count // columns)
        pitch = min(row_pitch, height // per_column)
        if pitch >= min_pitch or per_column <= 1:
            break
        columns += 1
    width = (w - 2 * margin - (columns - 1) * gap) // columns
    place = MAIN_ROWS.index(open_name)
    left = margin + (place // per_column) * (width + gap)
    top = rows_top + (place % per_column) * pitch
    return left + width // 2, top + (pitch - gap) // 2
# The archive's questions (removing, compressing a session) answered No, so
# that the sessions stay whole; a question that does not come, or has no
# No, is told (run_script).
ANSWERS = {(266, 1158): "answer no", (266, 1159): "answer no", (266, 1160): "answer no"}
# What a user does first so that a control is enabled or has a choice: the
# cursor moved back before "▶" and "▶|", a kind of session unticked before
# "Показать", a mask and a third row made before "Удалить строку", errors
# inserted automatically before their duration, two graphs added before
# their list, a second profile saved (its message box's OK, made at run
# time, answered) before the profiles' list, a new mask before its rows,
# its removal and the list of masks, the pause held before the frame
# view's search (a byte of two digits typed before "find", found before
# "next"), the share of the norm from the path's sections before their
# number, a reflectogram chosen as the template before its "Показать" (and
# that ticked before the template's record), two sessions opened from the archive
# ("reopen": the archive brought again from its main-screen row) before
# its list of recent sessions.
BEFORE = {
    **{(t, c): ["press 1114"] for t in (2114, 2113, 2115) for c in (1127, 1124)},
    (266, 1677): ["press 1675"],
    (373, 1615): ["press 1609", "press 1613"],
    (373, 1616): ["press 1610", "press 1614"],
    (150, 1684): ["change 1083"],
    (198, 1168): ['choose 1139 "AIS"', "press 1004", 'choose 1139 "LOF"', "press 1004"],
    (191, 1148): ['type 1150 "H7"', "press 1003", "press 1"],
    **{(373, c): ["press 1609"] for c in (1705, 1611, 1613)},
    **{(373, c): ["press 1610"] for c in (1706, 1612, 1614)},
}


def tree_path(session):
    """The archive tree's items down to a session folder, as a choose step
    names them ("\\SD_CARD\\Korvane\\E1\\DATA" "2026_12" ...)."""
    parts = session.strip("\\").split("\\")
    items = ["\\" + "\\".join(parts[:4])] + parts[4:]
    return " ".join('"' + i.replace("\\", "\\\\") + '"' for i in items)


FIND = ["press 32785", "key 1433 delete", "key 1433 delete", 'type 1433 "0E"']
BEFORE.update({(254, 1433): ["press 32785"], (254, 1387): FIND, (254, 1389): FIND + ["press 1387"],
               (252, 1339): ["press 1526"]})
BEFORE[374, 1652] = ["press 1660", 'wait "Архив"', f"choose 999 {tree_path(sessions['a_r'])}", "press 1157"]
BEFORE[374, 1523] = BEFORE[374, 1652] + ["check 1652"]
BEFORE[266, 1702] = [step for key in ("e1", "cas")
                     for step in (f"choose 999 {tree_path(sessions[key])}", "press 1157", "reopen")] + [
    "choose 999 " + tree_path(sessions["e1"]).split(" ")[0]]  # no session chosen: the list is offered
# Templates no script step can show, and why.
UNDRIVEN = {378: "the wait window is shown and hidden within one handler of the program (no idle turn "
                 "between, so no step sees it)"}
only = os.environ.get("Q5_CLICKS_ONLY", "").split()
if only:
    WINDOWS = [w for w in WINDOWS if w[0] in only]
ORIENTS = os.environ.get("Q5_CLICKS_ORIENTS", "landscape portrait").split()

# The sessions recorded before; those the runs record are removed after each
# run (the names of one minute of start seconds would run out otherwise), and
# so is every other file a run made (a profile saved), so that each run
# starts from the same files.
data = os.path.join(work, "instrument", "SD_CARD", "Korvane", "E1", "DATA")
kept = set(glob.glob(os.path.join(data, "*", "*", "*")))
kept_sessions = {d for d in kept if os.path.isdir(d)}
instrument_root = os.path.join(work, "instrument")
kept_files = {os.path.join(d, f) for d, _, fs in os.walk(instrument_root) for f in fs}
# The instrument's mark of its last session ("Последний сеанс"): a run that
# recorded moves it to its own session, which is removed after it.
last_mark = os.path.join(work, "instrument", "Korvane", "E1", "DATA", "SysTime.ini")
with open(last_mark, "rb") as f:
    kept_mark = f.read()


def forget_run_sessions():
    for d in glob.glob(os.path.join(data, "*", "*", "*")):
        if d not in kept:
            shutil.rmtree(d, ignore_errors=True)
    for f in glob.glob(os.path.join(data, "**", "FolderParam.ttt"), recursive=True):
        os.remove(f)
    for d, _, fs in os.walk(instrument_root):
        for f in fs:
            if os.path.join(d, f) not in kept_files:
                os.remove(os.path.join(d, f))
    with open(last_mark, "wb") as f:
        f.write(kept_mark)


# (template, control) -> {variant: None when reached, else the reason}
results = {}
# The steps of the last run_script that counted no control and failed: (step, reason).
uncounted = []
# (window, variant, orientation) -> how the window was closed and brought again, or why not.
reopened = {}
# (window, variant) -> the steps that confirmed its values and closed it.
closer = {}
# (window, dialog or page, variant) -> [after OK, after Esc]: how it came again.
sub_back = {}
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
    del uncounted[:]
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
        # The questions are answered No so that the sessions stay: a run that
        # removed one would make every later claim about it false.
        lost = sorted(d for d in kept_sessions if not os.path.isdir(d))
        if lost:
            sys.exit(f"{label}: the run removed the recorded sessions {lost}; stopped")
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
        else:
            uncounted.append((step, reason))
        # The steps after it are made again, without it and the steps
        # already done; a step that goes with the one refused goes too.
        rest = pending[i + 1:]
        if step.startswith("answer "):
            # Its question never came, or had no such button (the program
            # ended in it): the control after it was pressed all the same.
            # Never pressed again without the answer (a question unanswered
            # might remove a session); what became of the question is told.
            asks = next(((t, c) for t, c, _ in rest if c is not None and c >= 0), None)
            if asks:
                note(asks[0], asks[1], variant_of(options, orient), None)
            print(f"{label}-{orient}: {step}: {reason}")
            return shots, None
        while rest and cid is not None and rest[0][1] == -abs(cid):
            rest.pop(0)
        # After a control refused, the steps after it are still made (the
        # window's OK and its coming back); after another step, only when a
        # control's step is left.
        if (all(st == "shot" for _, _, st in rest)
                or (cid is None or cid < 0) and not any(c is not None and c >= 0 for _, c, _ in rest)):
            return shots, None
        pending = lead + rest


def ok_step(part):
    """OK of a dialog: its own OK button where its template has one (About,
    the mask editor), else the caption's."""
    return "press 1" if any(cid == 1 for cid, _, _ in controls(part)) else "caption ok"


def confirm(part, tid, bring, again=(), close=("caption ok",)):
    """The steps that confirm the values by the caption's OK, then bring the
    window again in the same run (the values kept?): a dialog from its
    window, a window from its main-screen row (again: reopen_steps; close:
    the steps that confirm and close it, as learnt by close_and_reopen)."""
    steps = [(part, None, st) for c in (close if again else (ok_step(part),)) for st in (c, "sleep 500")]
    if part != tid:
        steps += [(part, None, s) for s in bring] + [(part, None, "shot")]
    else:
        steps += [(part, None, s) for s in again]
    return steps


def gone_step(orient):
    """A click at the far corner of the screen, on the main screen's status
    strip, which does nothing with it: only the main screen takes it, as a
    window still open is either over that corner or has its caption above its
    client area, which then ends before the corner. Taken, it shows that the
    window is gone (refused, that it is still there)."""
    w, h = (640, 480) if orient == "landscape" else (480, 640)
    return f"click {w - 1} {h - 1}"


def reopen_steps(open_name, orient, settle, check):
    """Shows that the window is gone (gone_step), clicks its row on the main
    screen, lets it fill, checks that it is the window (a harmless Shift on a
    control of it), takes its picture. Empty for a window without a row."""
    point = row_point(open_name, orient)
    if point is None:
        return []
    check_step = [f"key {check} 16"] if check else []
    return [gone_step(orient), f"click {point[0]} {point[1]}", settle] + check_step + ["shot"]


def told(step, reason):
    """A refused step as the report tells it; the main screen refusing a
    step of a window says that the window was gone then."""
    reason = re.sub(r"control [0-9]+ of", "control of", reason)
    gone = (" (its window was gone: the main screen had the step)"
            if 'window "Zentor Q-5" has no control' in reason else "")
    return f"{step} refused: {reason}{gone}"


def before_steps(part, cid, open_name, orient, settle):
    """What a user does first for the control (BEFORE); "reopen" becomes the
    steps that bring the window again from its main-screen row."""
    steps = []
    for st in BEFORE.get((part, cid), []):
        steps += reopen_steps(open_name, orient, settle, None)[:-1] if st == "reopen" else [st]
    return steps


def failed_at(prefix):
    """The reason the last run failed at a step starting so, else None."""
    return next((r for st, r in uncounted if st.startswith(prefix)), None)


def variant_of(options, orient):
    kind = "stored" if "--session" in options else "idle" if "--idle" in options else "live"
    return kind + "-" + orient


def close_and_reopen(name, tag, variant, open_name, options, orient, tid, settle, quiet):
    """The window's values changed (those its run above reached), then
    confirmed by the caption's OK (else closed by its close box) and the
    window brought again from its main-screen row: the values kept? Then one
    value changed and Esc (else the close box), brought again: is it back?
    A window without a row is opened again by a new run. Notes in reopened."""
    v = variant_of(options, orient)
    done = [(cid, kind) for cid, kind, _ in quiet if results.get((tid, cid), {}).get(v, "") is None]
    # Esc and the check after the reopening go to a control the run above
    # reached, else to any control of the template (a push button takes the
    # focus as well).
    check = done[0][0] if done else next((cid for cid, _, _ in controls(tid)), None)
    again = reopen_steps(open_name, orient, settle, done[0][0] if done else None)
    head = [(tid, None, settle)]
    if not again:
        why = "no main-screen row (opened from another window or by its command)"
        shots, refused = run_script(f"{tag}-{variant}-reopened", open_name, options, orient,
                                    head + [(tid, None, "shot")])
        if refused is None and not uncounted and shots and os.path.exists(os.path.join(out, shots[-1])):
            after_ok = f"{why}: a new run opened it again ({shots[-1]})"
        else:
            after_ok = f"{why}: a new run did NOT open it again ({refused or uncounted})"
        after_cancel = "no control changed"
        if done:
            cid, kind = done[0]
            # Esc, then a Shift on the control changed: refused by the window
            # below ("has no control") once this one is gone.
            shots, _ = run_script(f"{tag}-{variant}-cancel", open_name, options, orient,
                                  head + [(tid, None, s) for s in steps_for(cid, kind)]
                                  + [(tid, None, "shot"), (tid, None, f"key {cid} escape"),
                                     (tid, None, "sleep 500"), (tid, None, "shot"),
                                     (tid, None, f"key {cid} 16")])
            step, reason = uncounted[0] if uncounted else ("", "")
            if step == f"key {cid} 16" and f"has no control {cid}" in reason:
                after_cancel = (f"key {cid} escape closed it ({reason.split(' has no')[0]} showed then); "
                                f"{after_ok}")
            elif step:
                after_cancel = f"key {cid} escape: {step} refused: {reason}"
            else:
                after_cancel = f"key {cid} escape left it open ({' -> '.join(shots or [])})"
        reopened[name, v] = (after_ok, after_cancel)
        return
    # Counted again (a change refused in this order is dropped, as above).
    changes = [(tid, c, st) for cid, kind in done
               for c, st in zip([cid] + [-cid] * 9, steps_for(cid, kind))]
    gone = gone_step(orient)
    outcome = []
    for what, label, before, closes in (
            # OK may apply the values and keep the window open: closed then
            # by its close box, else by Esc on a control changed (a change
            # may disable the first), else by its menu's "Выход" (a
            # measurement window has neither OK nor close box in its caption).
            ("OK", "reopened", changes,
             ["caption ok", "caption ok|caption close", "caption close"]
             + [f"{ok}key {e} escape" for e in dict.fromkeys(c for c in (check, done and done[-1][0]) if c)
                for ok in ("caption ok|", "")]
             + ['press 32771|menu "Выход"']),
            # A change one sees (a drop list: moved on by a key as well), then Esc.
            ("cancel", "cancel", [c for c in changes if abs(c[1]) == check],
             [f"key {check} escape", "caption close"] if check else [])):
        if what == "cancel" and not done:
            outcome.append("no control changed")
            continue
        said, tried = None, []
        for close in closes:
            if any("caption ok" in close and "has no OK button" in r or "caption close" in close
                   and "has no close box" in r for r in tried):
                continue
            steps = close.split("|")
            shots, _ = run_script(f"{tag}-{variant}-{label}", open_name, options, orient,
                                  before + [(tid, None, "shot")]
                                  + [(tid, None, st) for c in steps for st in (c, "sleep 500")]
                                  + [(tid, None, "shot")] + [(tid, None, st) for st in again], head)
            how = ", ".join(steps)
            if not uncounted:
                if what == "OK":
                    closer[name, v] = steps
                said = (f"{how} closed it (the main screen then took a click at the screen's corner), "
                        f"its main-screen row brought it again ({' -> '.join(shots or [])})")
                break
            step, reason = uncounted[0]
            reason = re.sub(r"control [0-9]+ of", "control of", reason)
            if step == gone:
                # The closing steps were done and the window is still there.
                tried.append(f"{how} left it open ({reason})")
                continue
            if step in steps:
                tried.append(f"{step} refused: {reason}")
                continue
            if (step.startswith("key ") and step.endswith(" 16")
                    and reason.endswith(("is disabled", "is hidden"))):
                # Its control is there, greyed by the values kept.
                if what == "OK":
                    closer[name, v] = steps
                said = (f"{how} closed it (the main screen then took a click at the screen's corner), "
                        f"its main-screen row brought it again (its control {step.split()[1]} there, "
                        f"{reason.split()[-1]})")
                break
            # Closed, but the row did not bring the window again.
            said = f"{how} closed it; NOT brought again: {step} refused: {reason}"
            break
        if said is None:
            said = "NOT closed: " + ("; ".join(tried) if tried else "no way to close it was tried") + (
                "" if check else " (Esc: its template has no control)")
        elif tried:
            said = f"({'; '.join(tried)}) {said}"
        outcome.append(said)
    reopened[name, v] = tuple(outcome)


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
                    if part != tid:
                        # Brought again: its control answers (a Shift) there.
                        steps.insert(len(steps) - 1, (part, None, f"key {quiet[0][0]} 16"))
                shots, refused = run_script(f"{tag}-{variant}", open_name, options, orient, steps, lead)
                if quiet and part != tid and not refused:
                    # After OK: closed and brought again from its window (a
                    # dialog: the bringing steps act on its window, so they are
                    # refused while the dialog stays), or, a page, shown again
                    # in its window.
                    page = all(st.startswith("choose 1164 ") for st in bring)
                    if uncounted and uncounted[0][0] in (ok_step(part), *bring, f"key {quiet[0][0]} 16"):
                        back_ok = "not brought again: " + told(*uncounted[0])
                    elif uncounted:
                        back_ok = "OK not tried: " + told(*uncounted[0])
                    elif shots and os.path.exists(os.path.join(out, shots[-1])):
                        back_ok = (f"its window stayed open and showed the page again ({shots[-1]})" if page
                                   else f"closed and brought again from its window ({shots[-1]})")
                    else:
                        back_ok = "not brought again: its picture was not written"
                    sub_back[name, part, v] = [back_ok, "no control changed"]
                if refused:
                    for cid, _, _ in ctrls:
                        note(part, cid, v, "window not offered: " + refused)
                    rows.append((name, f"{tag}-{variant}-{orient}", "", refused))
                    continue
                # A dialog's value changed (of a control the run above reached
                # with no step first), then Esc; brought again: is it back?
                reached = [c for c in quiet
                           if part != tid and results.get((part, c[0]), {}).get(v, "") is None
                           and (part, c[0]) not in BEFORE]
                if reached:
                    cid, kind, _ = reached[0]
                    shots, _ = run_script(f"{tag}-{variant}-cancel", open_name, options, orient,
                                          [(part, None, s) for s in steps_for(cid, kind)]
                                          + [(part, None, "shot"), (part, None, f"key {cid} escape"),
                                             (part, None, "sleep 500")]
                                          + [(part, None, s) for s in bring]
                                          + [(part, None, f"key {cid} 16"), (part, None, "shot")], lead)
                    page = all(st.startswith("choose 1164 ") for st in bring)
                    if uncounted:
                        sub_back[name, part, v][1] = (f"key {cid} escape, then not brought again: "
                                                      + told(*uncounted[0]))
                    elif shots and os.path.exists(os.path.join(out, shots[-1])):
                        sub_back[name, part, v][1] = (
                            f"key {cid} escape, its window stayed open and showed the page again "
                            f"({shots[-1]})" if page
                            else f"key {cid} escape closed it, brought again from its window ({shots[-1]})")
                if part == tid:
                    close_and_reopen(name, tag, variant, open_name, options, orient, tid, settle, quiet)
                for cid, kind, _ in ctrls:
                    if kind not in (PUSH, EDIT):
                        continue
                    answer = [(part, None, ANSWERS[part, cid])] if (part, cid) in ANSWERS else []
                    answer += [(part, None, st) for st in before_steps(part, cid, open_name, orient, settle)]
                    run_script(f"{tag}-{variant}-{cid}", open_name, options, orient,
                               answer + [(part, cid, steps_for(cid, kind)[0]), (part, None, "sleep 1000"),
                                (part, None, "shot")]
                               + (confirm(part, tid, bring, reopen_steps(open_name, orient, settle, cid),
                                          closer.get((name, variant_of(options, orient)), ("caption ok",)))
                                  if kind == EDIT or part != tid else []),
                               lead)
                # A control the run above did not reach, alone from the
                # window's first state (after what a user does first): its
                # reason is then the window's, not one of an earlier step.
                for cid, kind, _ in quiet:
                    why = results.get((part, cid), {}).get(v, "")
                    if why is None or why.startswith(("window not offered", "not brought")):
                        continue
                    first, *more = steps_for(cid, kind)
                    run_script(f"{tag}-{variant}-{cid}-alone", open_name, options, orient,
                               [(part, None, st) for st in before_steps(part, cid, open_name, orient, settle)]
                               + [(part, cid, first)] + [(part, -cid, st) for st in more]
                               + [(part, None, "shot")],
                               lead)
            if not refused:
                for label, hand in extra:
                    run_script(f"{name}-{variant}-{label}", open_name, options, orient,
                               [(tid, None, settle)] + hand)

# The report: per window and orientation, reached / total over its runs,
# then per variant, the controls not reached with the reason, and how the
# window was brought again after OK and after a cancel.
report = []
for name, open_name, tid, variants, extra, subs in WINDOWS:
    for part, _ in parts_of(tid, subs):
        row = (name if part == tid else f"{name}.{part}", name, part, part == tid, variants)
        if row not in report:
            report.append(row)
every = {part for _, _, tid, _, _, subs in ALL_WINDOWS for part, _ in parts_of(tid, subs)}


def reached_in(tid, orients, kinds=None):
    return [c for c in controls(tid)
            if any(r is None for v, r in results.get((tid, c[0]), {}).items()
                   if v.split("-")[1] in orients and (kinds is None or v.split("-")[0] in kinds))]


print(f"\n{'window':18} {'template':>8} {'orientation':11} reached/total  per variant")
for label, name, tid, main, variants in report:
    ctrls = controls(tid)
    for o in ORIENTS:
        reached = reached_in(tid, [o])
        per = []
        for variant, _ in variants:
            v = f"{variant}-{o}"
            n = sum(1 for c in ctrls if results.get((tid, c[0]), {}).get(v, "") is None)
            per.append(f"{variant} {n}")
        print(f"{label:18} {tid:>8} {o:11} {len(reached):>3} / {len(ctrls):<3}    {', '.join(per)}")
        groups = {}
        for cid, kind, text in ctrls:
            cell = results.get((tid, cid), {})
            for variant, _ in variants:
                r = cell.get(f"{variant}-{o}", "no step reached it (a step before it failed)")
                if r is not None:
                    groups.setdefault(re.sub(r"control \d+ of", "control of", r), {}).setdefault(
                        f"{cid} {kind}" + (f' "{text}"' if text else ""), []).append(variant)
        for r, labels in groups.items():
            by_variants = {}
            for what, vs in labels.items():
                by_variants.setdefault(", ".join(vs), []).append(what)
            for vs, ws in by_variants.items():
                what = "all" if len(ws) == len(ctrls) else "; ".join(ws)
                print(f"    not reached [{vs}]: {what}: {r}")
        for variant, _ in variants:
            if not main:
                continue
            got = reopened.get((name, f"{variant}-{o}"))
            if got:
                print(f"    brought again [{variant}]: after OK: {got[0]}; after cancel: {got[1]}")
        for variant, _ in variants:
            got = None if main else sub_back.get((name, tid, f"{variant}-{o}"))
            if got:
                print(f"    brought again [{variant}]: after OK: {got[0]}; after Esc: {got[1]}")
# Totals over the templates (one template may serve two windows, e.g. the
# line settings with and without CAS).
driven = sorted({tid for _, _, tid, _, _ in report})
total_all = sum(len(controls(t)) for t in driven)
for t in sorted(templates):
    if t not in every:
        print(f"not driven: template {t} \"{templates[t][0]}\", {len(controls(t))} controls "
              f"({UNDRIVEN.get(t, 'not opened by a window of this script')})")
print()
for o in ORIENTS:
    by_kind = ", ".join(f"{k} {sum(len(reached_in(t, [o], [k])) for t in driven)}" for k in ("idle", "live", "stored"))
    print(f"{o}: {sum(len(reached_in(t, [o])) for t in driven)} of {total_all} controls reached ({by_kind})")
total_reached = sum(len(reached_in(t, ORIENTS)) for t in driven)
print(f"all templates driven: {total_reached} of {total_all} controls reached at least once; "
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
