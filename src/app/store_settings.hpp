// The "Firm store" part of Settings: which store this workstation opens the firm workspace from
// (the file on this computer, or a PostgreSQL address), a test of an address that changes
// nothing, and saving the choice. The address goes into the workstation's settings file; its
// password never does: it is sealed like the intake-line secret (saveStorePassword). A saved
// choice takes effect at the next opening of the firm workspace; --store and $ORDOVAN_STORE
// still come first.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "records/json.hpp"
#include "workspace/data_dir.hpp"
#include "workspace/secret_vault.hpp"

namespace ordovan::app {

// A choice the user cannot save as entered, with the reason to show beside the field.
struct StoreChoiceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// {address: the saved PostgreSQL address or "" (this computer), passwordSaved,
//  inEffect: the address the next opening uses or null, source: "option" | "settings" |
//  "computer", note: set when --store or $ORDOVAN_STORE override the saved choice}
Json storeChoiceView(const workspace::Locations& where);

// Connects to `address` with `password` (else the saved one) and reads what is there:
// {ok: true, empty, matters, version, location, message} or {ok: false, message}. Writes
// nothing anywhere. Throws StoreChoiceError for an address that is not one.
Json testStore(const workspace::Locations& where, const std::string& address,
               const std::optional<std::string>& password);

// Saves the choice: "" for this computer; a PostgreSQL address only after a test finds an empty
// database or an Ordovan store this version can open, with `password` (when typed) sealed
// first. Throws StoreChoiceError with the reason otherwise, having changed nothing.
// Answers {store: storeChoiceView, message}.
Json saveStoreChoice(const workspace::Locations& where, const std::string& address,
                     const std::optional<std::string>& password);

// Brings the shared firm store in effect for `where` up to this version's schema, which opening
// never does (OlderSharedStoreError): `ordovan store upgrade`, or the window once the user
// agreed. Answers {upgraded, message}; a store already up to date, or an empty database, is left
// as it is. Throws StoreChoiceError when the firm workspace is on this computer, or with the
// store's refusal, having changed nothing.
Json upgradeFirmStore(const workspace::Locations& where,
                      const workspace::VaultMaker& vault = workspace::makePlatformVault);

}  // namespace ordovan::app
