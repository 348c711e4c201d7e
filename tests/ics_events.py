# Reads an iCalendar file with Debian's python3-icalendar and prints one line per event:
# UID, the type of its DTSTART value ("date" or "date-time"), that value, and its alarms'
# triggers in days, all separated by tabs.
import sys

import icalendar

with open(sys.argv[1], "rb") as f:
    calendar = icalendar.Calendar.from_ical(f.read())
for event in calendar.walk("VEVENT"):
    start = event.decoded("DTSTART")
    kind = "date-time" if hasattr(start, "hour") else "date"
    triggers = sorted(alarm.decoded("TRIGGER").days for alarm in event.walk("VALARM"))
    print("\t".join([str(event["UID"]), kind, start.isoformat(), ",".join(map(str, triggers))]))
