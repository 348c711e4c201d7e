// Which automatic backups a folder keeps as days go by: the newest of each of the seven newest
// days that have one, then the newest of each of the four newest weeks (Monday to Sunday) whose
// newest is not kept already. Counting days that have a backup, not days of the calendar, keeps
// a firm's last good copies through a long closure, when nothing changed and none was taken.
#pragma once

#include <string>
#include <vector>

namespace ordovan::app {

struct RotationRule {
  int days = 7;
  int weeks = 4;
};

// Of the backups' local dates (YYYY-MM-DD, in any order), those to remove, oldest first, so
// that an interrupted pruning has removed only the oldest. A date given twice is one backup.
std::vector<std::string> backupsToPrune(std::vector<std::string> dates, RotationRule rule = {});

}  // namespace ordovan::app
