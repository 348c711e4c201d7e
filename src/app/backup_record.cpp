#include "app/backup_record.hpp"

#include "records/json.hpp"
#include "text/calendar.hpp"
#include "workspace/settings_store.hpp"

namespace ordovan::app::service {

namespace {

std::string keyOf(workspace::Workspace ws) {
  std::string key = "ordovan.backup.";
  key.append(workspace::workspaceName(ws));
  return key;
}

std::optional<std::string> textMember(const Json& j, const char* name) {
  const auto it = j.find(name);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

Json recordJson(const BackupRecord& r) {
  Json j = Json::object();
  const auto put = [&](const char* name, const std::optional<std::string>& v) {
    if (v) j[name] = *v;
  };
  put("lastAt", r.lastAt);
  put("lastFile", r.lastFile);
  put("failedAt", r.failedAt);
  put("failure", r.failure);
  return j;
}

void write(const workspace::Locations& where, workspace::Workspace ws, const BackupRecord& r) {
  // As with the workspace choice, a settings file that cannot be written loses only the note.
  workspace::SettingsStore(where.settings()).set(keyOf(ws), recordJson(r).dump());
}

}  // namespace

BackupRecord backupRecord(const workspace::Locations& where, workspace::Workspace ws) {
  BackupRecord r;
  const auto text = workspace::SettingsStore(where.settings()).get(keyOf(ws));
  if (!text) return r;
  const Json j = Json::parse(*text, nullptr, false);
  if (!j.is_object()) return r;
  r.lastAt = textMember(j, "lastAt");
  r.lastFile = textMember(j, "lastFile");
  r.failedAt = textMember(j, "failedAt");
  r.failure = textMember(j, "failure");
  return r;
}

void recordBackupTaken(const workspace::Locations& where, workspace::Workspace ws,
                       const std::string& at, const std::string& file) {
  BackupRecord r;
  r.lastAt = at;
  r.lastFile = file;
  write(where, ws, r);
}

void recordBackupFailed(const workspace::Locations& where, workspace::Workspace ws,
                        const std::string& at, const std::string& reason) {
  BackupRecord r = backupRecord(where, ws);
  r.failedAt = at;
  r.failure = reason;
  write(where, ws, r);
}

std::optional<std::string> backupProblemLine(const Environment& env, const BackupRecord& record) {
  if (!record.failedAt || !record.failure) return std::nullopt;
  std::string day;
  try {
    day = text::longDate(env.localMinute(*record.failedAt).substr(0, 10));
  } catch (const std::exception&) {
    day = *record.failedAt;  // a record edited by hand still says that a backup failed
  }
  std::string line = "The automatic backup of ";
  line.append(day).append(" failed: ").append(*record.failure);
  return line;
}

}  // namespace ordovan::app::service
