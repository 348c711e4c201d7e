// The Linux platform vault: the Secret Service through libsecret, asked only when a D-Bus
// session exists and a Secret Service already owns its name, and never waited on for long (a
// locked keyring may prompt; a missing one may be started by D-Bus activation). When it is not
// there, secrets are sealed in a file instead.

#include <libsecret/secret.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <stdexcept>

#include "text/hex.hpp"
#include "workspace/secret_vault.hpp"

namespace ordovan::workspace {
namespace {

// Tells a keyring token from a file token. unseal picks the way by this text alone, so tokens
// already handed out are lost to the keyring branch if it changes.
constexpr std::string_view kPrefix = "keyring:v1:";
// The limit for one runBounded call, not for a whole operation. A first seal can make three calls
// in a row: the bus connection, the name query and the store.
constexpr int kCallBudgetMs = 3000;

const SecretSchema* schema() {
  // libsecret matches items by schema name as well as by attributes when the flags are
  // SECRET_SCHEMA_NONE. Renaming the schema, or letting its attributes drift from the keys in
  // attributesFor, leaves stored items unfound. The null name ends the attribute list.
  static const SecretSchema s = {"org.tarrow.ordovan.IntakeLineSecret",
                                 SECRET_SCHEMA_NONE,
                                 {{"scope", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"token", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

// One asynchronous GLib call run to its end on a private main context, cancelled when it
// outlasts the budget. The pending record is leaked in the one case where even the cancelled
// call does not come back, so that a late completion never writes into freed memory.
struct Pending {
  bool done = false;
  GAsyncResult* result = nullptr;
};

void onFinished(GObject*, GAsyncResult* res, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  // GLib lends the result only for the length of the callback. The extra reference keeps it alive
  // until runBounded has passed it to finish and released it.
  p->result = static_cast<GAsyncResult*>(g_object_ref(res));
  p->done = true;
}

gboolean cancelOnTimeout(gpointer data) {
  // Cancelling does not end the wait by itself. The operation still completes, now with an error,
  // through onFinished, and that sets `done`.
  g_cancellable_cancel(static_cast<GCancellable*>(data));
  return G_SOURCE_REMOVE;
}

// The second deadline, for a call that does not answer even its cancellation. It sets runBounded's
// local flag and leaves the pending record alone.
gboolean stopWaiting(gpointer data) {
  *static_cast<bool*>(data) = true;
  return G_SOURCE_REMOVE;
}

// Created once and never freed, because an abandoned call may still deliver its completion here. A
// later runBounded can dispatch that completion, which marks the old call's own record and so does
// not end the new wait.
GMainContext* vaultContext() {
  static GMainContext* ctx = g_main_context_new();
  return ctx;
}

// Makes an asynchronous call look synchronous. `start` must launch exactly one operation with
// onFinished and the given record, or the loop runs until the last deadline. `finish` turns the
// result into a value and must accept nullptr, which means that nothing came back.
template <typename Start, typename Finish>
auto runBounded(Start start, Finish finish)
    -> decltype(finish(static_cast<GAsyncResult*>(nullptr))) {
  GMainContext* ctx = vaultContext();
  // A GLib operation reports to the context that was the thread default when it started, so the
  // push has to come before start. Waiting on this private context also keeps the program's own
  // main loop sources from running in between.
  g_main_context_push_thread_default(ctx);
  GCancellable* cancel = g_cancellable_new();
  auto* pending = new Pending;
  start(cancel, pending);

  GSource* timer = g_timeout_source_new(kCallBudgetMs);
  g_source_set_callback(timer, cancelOnTimeout, cancel, nullptr);
  g_source_attach(timer, ctx);
  bool givenUp = false;
  // Fires at 4000 ms, one second after the cancellation at 3000 ms, which leaves the cancelled
  // call time to report and its record to be freed.
  GSource* last = g_timeout_source_new(kCallBudgetMs + 1000);
  g_source_set_callback(last, stopWaiting, &givenUp, nullptr);
  g_source_attach(last, ctx);

  while (!pending->done && !givenUp) g_main_context_iteration(ctx, TRUE);

  // The context outlives this call, so both timers must be detached: `last` points at the local
  // givenUp, and `timer` at a cancellable that is about to be released.
  g_source_destroy(timer);
  g_source_unref(timer);
  g_source_destroy(last);
  g_source_unref(last);
  g_main_context_pop_thread_default(ctx);

  if (!pending->done) {
    g_object_unref(cancel);
    return finish(nullptr);  // `pending` stays allocated for the late callback
  }
  // The finish function reads the result object, so the value is taken before the reference is
  // dropped.
  auto out = finish(pending->result);
  g_object_unref(pending->result);
  delete pending;
  g_object_unref(cancel);
  return out;
}

// Is a Secret Service running on the session bus right now? Asked without activating one.
bool secretServiceRunning() {
  // Without this variable GLib might look for a bus elsewhere or launch one, so its absence is
  // taken as no session.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') return false;
  GDBusConnection* bus = runBounded(
      [](GCancellable* c, Pending* p) { g_bus_get(G_BUS_TYPE_SESSION, c, onFinished, p); },
      [](GAsyncResult* r) -> GDBusConnection* {
        return r == nullptr ? nullptr : g_bus_get_finish(r, nullptr);
      });
  if (bus == nullptr) return false;
  const bool owned = runBounded(
      [bus](GCancellable* c, Pending* p) {
        // The question goes to the bus daemon and not to the Secret Service, so asking starts
        // nothing. Its own limit of 1000 ms lies within the call budget.
        g_dbus_connection_call(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
            G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, c, onFinished, p);
      },
      [bus](GAsyncResult* r) {
        if (r == nullptr) return false;
        GVariant* v = g_dbus_connection_call_finish(bus, r, nullptr);
        if (v == nullptr) return false;
        // The "(b)" format writes a gboolean, which is as wide as an int; a C++ bool would be too
        // small for it.
        gboolean has = FALSE;
        g_variant_get(v, "(b)", &has);
        g_variant_unref(v);
        return has != FALSE;
      });
  g_object_unref(bus);
  return owned;
}

// The table frees its keys and values with g_free, hence the copies by g_strdup. The caller
// releases the table.
GHashTable* attributesFor(const std::string& scope, const std::string& token) {
  GHashTable* a = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  g_hash_table_insert(a, g_strdup("scope"), g_strdup(scope.c_str()));
  g_hash_table_insert(a, g_strdup("token"), g_strdup(token.c_str()));
  return a;
}

std::string randomToken() {
  unsigned char raw[16];
  // 16 random bytes become a token of 32 hex digits. A failed generator throws, since the buffer
  // would otherwise hold unset bytes.
  if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("No random bytes for a token");
  return text::hexEncode(std::span<const unsigned char>(raw));
}

// A new token for each call makes each secret an item of its own; with equal attributes libsecret
// would overwrite the earlier item. An error, a refusal or a timeout yields nothing, and seal then
// turns to the file.
std::optional<std::string> keyringStore(const std::string& scope, const std::string& secret) {
  const std::string token = randomToken();
  GHashTable* attrs = attributesFor(scope, token);
  const bool stored = runBounded(
      [&](GCancellable* c, Pending* p) {
        secret_password_storev(schema(), attrs, SECRET_COLLECTION_DEFAULT,
                               "Ordovan intake-line signing secret", secret.c_str(), c, onFinished,
                               p);
      },
      [](GAsyncResult* r) {
        return r != nullptr && secret_password_store_finish(r, nullptr) != FALSE;
      });
  g_hash_table_unref(attrs);
  if (!stored) return std::nullopt;
  return token;
}

std::optional<std::string> keyringLookup(const std::string& scope, const std::string& token) {
  GHashTable* attrs = attributesFor(scope, token);
  std::optional<std::string> out =
      runBounded([&](GCancellable* c,
                     Pending* p) { secret_password_lookupv(schema(), attrs, c, onFinished, p); },
                 [](GAsyncResult* r) -> std::optional<std::string> {
                   if (r == nullptr) return std::nullopt;
                   gchar* pw = secret_password_lookup_finish(r, nullptr);
                   // Null stands for a missing item as well as for an error or a cancelled call;
                   // the caller cannot tell them apart.
                   if (pw == nullptr) return std::nullopt;
                   std::string s(pw);
                   // The text was allocated by libsecret and has to go back through its own
                   // function, not g_free.
                   secret_password_free(pw);
                   return s;
                 });
  g_hash_table_unref(attrs);
  return out;
}

// Joins the keyring and the sealed file behind one interface. The token records which of them
// holds a secret, so secrets sealed in the file stay readable after a keyring appears.
class PlatformVault final : public SecretVault {
 public:
  explicit PlatformVault(const std::filesystem::path& keyDir)
      : fallback_(makeSealedFileVault(keyDir)) {}

  std::string seal(std::string_view scope, std::string_view secret) override {
    if (keyringAvailable()) {
      if (auto token = keyringStore(std::string(scope), std::string(secret))) {
        return std::string(kPrefix) + *token;
      }
    }
    return fallback_->seal(scope, secret);
  }

  std::optional<std::string> unseal(std::string_view scope, std::string_view token) override {
    if (token.substr(0, kPrefix.size()) == kPrefix) {
      // The file vault is not tried, because a token with this prefix was never sealed there.
      if (!keyringAvailable()) return std::nullopt;
      return keyringLookup(std::string(scope), std::string(token.substr(kPrefix.size())));
    }
    return fallback_->unseal(scope, token);
  }

 private:
  bool keyringAvailable() {
    // Asked once and remembered, so later calls skip the two bus queries. A service that starts or
    // stops afterwards goes unnoticed for the life of this vault.
    if (!available_) available_ = secretServiceRunning();
    return *available_;
  }

  std::unique_ptr<SecretVault> fallback_;
  std::optional<bool> available_;
};

}  // namespace

std::unique_ptr<SecretVault> makePlatformVault(const std::filesystem::path& keyDir) {
  return keepingUnopened(std::make_unique<PlatformVault>(keyDir));
}

}  // namespace ordovan::workspace
