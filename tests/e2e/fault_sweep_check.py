"""The verdict on one run of the fault sweep: prints the reason and exits 1 on a fault.
Usage: fault_sweep_check.py SCENARIO RUN_DIR KILLED(0|1)
RUN_DIR holds before.txt and got.txt (catalog_probe list before the run and after it,
or "absent"), source.txt for a merge, screens.txt (the screens seen) and check/ (the
files after the next load)."""
import sys

scenario, d, killed = sys.argv[1], sys.argv[2], sys.argv[3] == "1"


def entries(name):
    lines = open(f"{d}/{name}").read().split("\n")
    return [line[len("entry "):] for line in lines if line.startswith("entry ")]


def comment_of(path):
    data = open(path, "rb").read(118)
    return data.split(b"\r\n")[2].decode("latin-1")


def fault(reason):
    print(reason)
    sys.exit(1)


shots = open(f"{d}/screens.txt", errors="replace").read()
got_text = open(f"{d}/got.txt").read()
before = entries("before.txt")
got = entries("got.txt")

if scenario == "create":
    if got_text.startswith("absent"):
        if not killed and "The file was not created." not in shots:
            fault("no catalog, and no message said so")
    else:
        if got:
            fault(f"the new catalog holds entries: {got}")
        if comment_of(f"{d}/check/NEW.QLX") != "swept create":
            fault("the new catalog lacks its comment")
elif scenario == "load":
    if sorted(got) != sorted(before):
        fault(f"entries changed: {sorted(set(before) ^ set(got))}")
elif scenario in ("add", "append"):
    new = "Sweep Entry|"
    failed_shown = ("could not be written to disk" in shots
                    or "not enough free disk space" in shots)
    if sorted(got) == sorted(before):
        if not killed and not failed_shown:
            fault("the entry is not in the file, and no message said so")
    elif sorted(got) == sorted(before + [new]):
        if failed_shown:
            fault("the entry is in the file, but a message said it was not written")
    else:
        fault(f"entries changed: {sorted(set(before) ^ set(got))[:5]}")
elif scenario in ("delete", "edit"):
    if scenario == "delete":
        old, new = "Delta Draw|GRAPHICS", None
        message = "A disk error occurred while trying to delete the selected entry."
    else:
        old, new = "Alpha Writer|EDITOR", "Alpha Writer Two|EDITOR"
        message = "The edited entry could not be written to disk."
    changed = sorted(b for b in before if b != old) + ([new] if new else [])
    failed_shown = message in shots
    if sorted(got) == sorted(before):
        if not killed and not failed_shown:
            fault("the change is not in the file, and no message said so")
    elif sorted(got) == sorted(changed):
        if failed_shown:
            fault("the change is in the file, but a message said it failed")
    else:
        fault(f"entries changed: {sorted(set(before) ^ set(got))[:5]}")
elif scenario == "comment":
    now = comment_of(f"{d}/check/CAT.QLX")
    old = comment_of(f"{d}/work.orig/CAT.QLX")
    if sorted(got) != sorted(before):
        fault("entries changed")
    if now not in (old, "swept comment"):
        fault(f"the comment is neither: {now!r}")
    failed_shown = "The comment could not be written to disk." in shots
    if now == old and not killed and not failed_shown:
        fault("the comment was not saved, and no message said so")
    if now != old and failed_shown:
        fault("the comment is saved, but a message said it was not")
elif scenario in ("merge", "bigmerge"):
    source = entries("source.txt")
    if not set(before) <= set(got):
        fault("an entry held before is gone")
    added = [g for g in got if g not in before]
    if len(set(added)) != len(added):
        fault("an entry was merged twice")
    # Whole batches, in the source's order; first fit places them anywhere in the file.
    if set(added) != set(source[:len(added)]):
        fault(f"the merged entries are not the first of the source: {added[:3]}...")
    if not killed:
        import re
        counts = re.findall(r"(\d+) entries were merged from", shots)
        if not counts:
            fault("no merged count was shown")
        if int(counts[-1]) != len(added):
            fault(f"shown {counts[-1]} entries merged, the file holds {len(added)} new")
else:
    fault(f"unknown scenario {scenario}")
print("ok")
