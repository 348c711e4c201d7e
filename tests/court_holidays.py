# Prints the legal holidays that Debian's python3-holidays knows for the United States (or, with
# "FL", for Florida) from the first year to the last, one "YYYY-MM-DD<TAB>name" a line, observed
# days included.
import sys

import holidays

which, first, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
years = list(range(first, last + 1))
if which == "FL":
    try:
        days = holidays.US(subdiv="FL", years=years, observed=True)
    except TypeError:  # releases before 0.14 name the subdivision "state"
        days = holidays.US(state="FL", years=years, observed=True)
else:
    days = holidays.US(years=years, observed=True)
for day, name in sorted(days.items()):
    if first <= day.year <= last:
        print(f"{day.isoformat()}\t{name}")
