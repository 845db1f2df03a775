#!/usr/bin/env python3
"""The growth table of qlz_growth_bench: reads its JSON output (--benchmark_format=json,
or --benchmark_out=FILE) and prints each operation's time per N with the exponent
between N = 1000 and 2500, log(t2500 / t1000) / log(2.5): 1 for linear growth, 2 for
quadratic."""
import json
import math
import sys


def main():
    data = json.load(open(sys.argv[1]) if len(sys.argv) > 1 else sys.stdin)
    table = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name, n = b["run_name"].split("/")[:2]
        table.setdefault(name.replace("BM_Growth", ""), {})[int(n)] = b["real_time"]
    sizes = sorted({n for row in table.values() for n in row})
    print("%-20s" % "operation" + "".join("%12s" % ("N=%d" % n) for n in sizes) + "   exponent")
    for name, row in table.items():
        cells = "".join("%10.1f us" % row[n] if n in row else "%12s" % "-" for n in sizes)
        exponent = ""
        if 1000 in row and 2500 in row:
            exponent = "%.2f" % (math.log(row[2500] / row[1000]) / math.log(2.5))
        print("%-20s%s   %s" % (name, cells, exponent))


if __name__ == "__main__":
    main()
