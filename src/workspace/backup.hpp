// Backups of one workspace, whichever store holds it: a single SQLite file of this build's schema
// holding the workspace as it stood at one moment, with a manifest (counts and a SHA-256 digest of
// every matter, blob and meta row) kept inside it; and the restore of such a file into an empty
// workspace, on this computer or on a shared database, in one transaction checked against it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "records/json.hpp"
#include "workspace/store.hpp"
#include "workspace/store_copy.hpp"

namespace ordovan::workspace {

inline constexpr const char* kNotABackup = "This file is not an Ordovan backup: ";
inline constexpr const char* kNewerBackup = "This backup was made by a newer version of Ordovan.";

// What a backup says of itself, written in its table `backup_manifest` as JSON.
struct BackupManifest {
  std::string workspace;    // "firm" or "sample"
  std::int64_t schema = 0;  // the store's schema version the file was written at
  std::string createdAt;    // the instant the snapshot was taken, ISO 8601 UTC
  std::string source;       // where it was taken from (a file, or an address without password)
  CopyReport contents;      // counts and digest, as describeContents gives them
};

Json manifestJson(const BackupManifest& m);
// Throws StoreError for a manifest that cannot be read.
BackupManifest manifestFromJson(const Json& j);

// Removes what a killed backup or restore left in `folder`: its ".ordovan-<pid>-….part" files
// whose process is gone, and SQLite's journals beside them.
void removeStaleScratch(const std::filesystem::path& folder);

// Hears how far a backup or restore is: pages of a file, or matters of a shared store.
using BackupProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Writes a snapshot of `from` into `file`, which must not exist yet: taken in one read
// transaction of the store, so other processes go on writing meanwhile and every write they
// committed before it began is in it. On this computer's file the pages are copied by SQLite's
// online backup; from a shared store the rows are copied into a new file a few hundred at a time.
// The file is written beside its final name and renamed into place only once it has been read
// back, its contents checked against the manifest and its integrity checked; files are 0600.
// Throws StoreError; nothing is then left under `file`.
BackupManifest writeBackup(const WorkspaceStore& from, const std::filesystem::path& file,
                           std::string_view createdAt, const BackupProgress& progress = {});

// A backup read and brought up to date in a private copy of its own (the backup itself is only
// read): its manifest, and the copy opened as a store, checked against the manifest. The copy is
// removed with this value.
class StagedBackup {
 public:
  // Refuses (ForeignStoreError) a file that is not a backup (kNotABackup), one made by a newer
  // version (kNewerBackup), and (StoreError) one whose contents differ from its manifest. An
  // older backup is migrated as opening an older workspace is. The copy is written to `staging`.
  StagedBackup(const std::filesystem::path& backup, const std::filesystem::path& staging,
               std::shared_ptr<SecretVault> vault);
  ~StagedBackup();
  StagedBackup(const StagedBackup&) = delete;
  StagedBackup& operator=(const StagedBackup&) = delete;

  const BackupManifest& manifest() const { return manifest_; }
  const WorkspaceStore& store() const { return *store_; }
  // The copy's file.
  const std::filesystem::path& path() const { return staging_; }
  // What the copy holds, as describeContents read it when the copy was checked.
  const CopyReport& contents() const { return contents_; }
  // Makes the checked copy the workspace file `target` in one step (a link, which fails where
  // a file has appeared meanwhile), when no file is there and the two are on one file system.
  // False, and the copy kept as it was for a restore by restoreBackup, otherwise.
  bool becomeFile(const std::filesystem::path& target);
  // The workspace the backup holds.
  Workspace workspace() const;

 private:
  std::filesystem::path staging_;
  BackupManifest manifest_;
  CopyReport contents_;
  std::optional<WorkspaceStore> store_;
};

// A restore refused because the target holds matters or files.
struct TargetNotEmptyError : StoreError {
  using StoreError::StoreError;
};

struct RestoreOptions {
  // Restore over a workspace that holds something: the target file's contents are first kept
  // in `keepBefore` (a new file), and the restore goes ahead only if nothing was written to the
  // target between that copy and the restore. Only for a store on this computer.
  std::optional<std::filesystem::path> keepBefore;
  BackupProgress progress = {};
  // Runs inside the restore's transaction once everything is written, before the check: lets a
  // test alter or interrupt the restore as a failing disk or a killed process would.
  std::function<void(WorkspaceStore&)> beforeCheck = {};
};

// Restores the staged backup into `to` in one write transaction, checked against the backup
// before it is committed: all of it or, on any failure, nothing. Refuses (TargetNotEmptyError) a
// target that holds matters or files unless `keepBefore` is given; what an unused workspace holds
// besides (its default profile, when it was last opened) is replaced.
CopyReport restoreBackup(const StagedBackup& staged, WorkspaceStore& to,
                         const RestoreOptions& options = {});

}  // namespace ordovan::workspace
