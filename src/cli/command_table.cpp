// The command line's one table: --help lists it, the entry point dispatches through it, and the
// bash completion's commands and options are written from it (tools/cli_doc.cpp).

#include "cli/command_table.hpp"

#include <iterator>

namespace ordovan::cli {
namespace {

constexpr Command kCommands[] = {
    {"parse", "FILE|-", "read a transcript file and print its numbered lines as JSON", cmdParse},
    {"verify", "BUNDLE.zip|-",
     "check every file of a bundle (- from standard input) against its manifest.json", cmdVerify},
    {"analyze", "FILE|- --started-at INSTANT [--timezone ZONE]",
     "extract the facts, parties, dates, area and flags of one call as JSON", cmdAnalyze},
    {"list", "[--json] [--workspace firm|sample]", "list the workspace's matters, newest first",
     cmdList},
    {"show", "MATTER [--workspace firm|sample]", "print one matter (number or id) as JSON",
     cmdShow},
    {"search",
     "TEXT [--status S] [--area A] [--flagged] [--urgent] [--limit N | --all] [--json] "
     "[--workspace firm|sample]",
     "find matters by number, title, party, phone, e-mail, transcript, notes or document name",
     cmdSearch},
    {"check-name", "NAME [--phone P] [--email E] [--json] [--workspace firm|sample]",
     "check a person's or business's name against every party of every matter (records nothing)",
     cmdCheckName},
    {"firm",
     "[--name N] [--state XX] [--timezone ZONE] [--areas key,key...] [--firm-key K] "
     "[--secret-stdin] [--line-url URL] "
     "[--workspace firm|sample]",
     "print the firm profile, or edit and save it", cmdFirm},
    {"pull", "[--workspace firm] [--retry]",
     "collect new calls from the intake line as matters (--retry: the calls kept aside)", cmdPull},
    {"build",
     "FILE|- --started-at INSTANT [--caller-number N] [--source upload|voice-line] "
     "[--received-at INSTANT] [--intake-id ID] [--workspace W] [--no NUMBER]",
     "build a call into a matter file against a workspace and print it (stores nothing)", cmdBuild},
    {"add-call",
     "FILE|- [--at YYYY-MM-DDTHH:MM] [--from NUMBER] [--recording AUDIO] [--workspace W]",
     "add a call by hand: build its matter file and store it with its recording", cmdAddCall},
    {"pdf", "MATTER [--transcript] [--workspace firm|sample] -o FILE",
     "write one matter's matter-file PDF (or its transcript PDF) to FILE (- for standard output)",
     cmdPdf},
    {"export", "MATTER|--all [--out DIR] [--workspace firm|sample]",
     "save a matter bundle (or every matter's) into the deliverables folder and print its path",
     cmdExport},
    {"calendar", "[MATTER | --all] [-o FILE.ics] [--workspace firm|sample]",
     "write the open matters' candidate deadlines and next actions (or one matter's) as an "
     "iCalendar file",
     cmdCalendar},
    {"digest", "[--since INSTANT] [--json] [--workspace firm|sample]",
     "list the matters that came in since the last opening, most pressing first", cmdDigest},
    {"report", "[--from DATE --to DATE] [--json | --csv] [--workspace firm|sample]",
     "count what the calls of a period brought in (this month unless given), for spreadsheets "
     "and scripts",
     cmdReport},
    {"letter",
     "MATTER --kind non-engagement|engagement [-o FILE] [--by NAME] [--out DIR] "
     "[--workspace firm|sample]",
     "write a matter's letter to FILE (- for standard output), or save it into the deliverables "
     "folder, attach it to the matter and record it, and print its path",
     cmdLetter},
    {"letters-settings",
     "[--address TEXT] [--telephone T] [--website W] [--referral TEXT] [--signed-by NAME] "
     "[--kind K --opening TEXT --closing TEXT] [--reset] [--workspace firm|sample]",
     "print the letters' contact block, referral service, signer and wording, or edit them",
     cmdLettersSettings},
    {"serve", "[--port N] [--workspace firm|sample] [--deliverables-dir DIR]",
     "serve the interface and the command API on 127.0.0.1 (browser mode)", cmdServe},
    {"window", "[--automation] [--workspace firm|sample] [--deliverables-dir DIR]",
     "open the desktop window (what ordovan alone does); browser mode when there is no display",
     cmdWindow},
    {"store", "check | upgrade | password | migrate --to ADDRESS | migrate --from ADDRESS",
     "the firm's shared PostgreSQL store: test the connection, upgrade an older store, save its "
     "password (read from standard input), copy this computer's firm workspace into an empty "
     "database, or bring one back",
     cmdStore},
    {"backup", "[--workspace firm|sample] [-o FILE] [--automatic]",
     "write a checked snapshot of a workspace, from whichever store holds it, into one file "
     "(--automatic: the day's rotated backup of each workspace, as the window takes it)",
     cmdBackup},
    {"audit", "[MATTER] [--json] [--workspace firm|sample] | verify [--workspace firm|sample]",
     "list the workspace's audit trail (or one matter's), or check its chain and the matters "
     "against it",
     cmdAudit},
    {"restore", "FILE [--workspace firm|sample] [--to ADDRESS] [--replace]",
     "restore a backup, or import a bundle, into an empty workspace (--replace: over one, "
     "keeping its file)",
     cmdRestore},
};

}  // namespace

std::span<const Command> commandTable() {
  return kCommands;
}

}  // namespace ordovan::cli
