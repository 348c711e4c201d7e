// Who is at the desk: the name each change is recorded under. The command line names the person
// with --as or ORDOVAN_USER; the window asks once and keeps the answer in this computer's
// settings (Settings › "Your name"), offering the account's full name as the first answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "workspace/data_dir.hpp"

namespace ordovan::app {

// The settings key of the name given in Settings.
inline constexpr std::string_view kPersonSettingKey = "ordovan.person";

// The name as it is recorded: blanks around it dropped, runs of white space (a tab, a line
// feed) made one blank, so that an entry's meta line stays one line. Empty when nothing is left.
std::string cleanPersonName(std::string_view name);

// The computer account's full name (the first part of its GECOS field), else its login name;
// empty when the account cannot be read.
std::string accountName();

// The name given in Settings on this computer, when one is saved.
std::optional<std::string> savedPerson(const workspace::Locations& where);
// Saves it (cleaned); false when the settings cannot be written or nothing is left of it.
bool savePerson(const workspace::Locations& where, std::string_view name);

// The person a command runs as: --as, else $ORDOVAN_USER, else the name saved in Settings; empty
// when none is given (changes then name nobody, as before names were recorded).
std::string commandPerson(const std::optional<std::string>& asOption,
                          const workspace::Locations& where);

}  // namespace ordovan::app
