// The Linux platform services: the XDG documents folder, the file manager through the
// freedesktop FileManager1 D-Bus call (falling back to opening the folder), and GIO's default
// handlers for addresses.
#include <gio/gio.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "deliverables/deliverables_dir.hpp"
#include "shell/bridge/shell_ops.hpp"
#include "shell/platform.hpp"

namespace ordovan::shell {

namespace {

constexpr int kDbusTimeoutMs = 3000;

PlatformStatus fromError(GError* error) {
  PlatformStatus s{false, error && error->message ? error->message : "The operation failed"};
  if (error) g_error_free(error);
  return s;
}

PlatformStatus launchDefault(const char* uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri, nullptr, &error)) return {};
  return fromError(error);
}

// Asks a running file manager to show the file selected; false when none answers.
bool showItemOverDbus(const char* uri) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  const char* uris[] = {uri, nullptr};
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kDbusTimeoutMs, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

// The application notifications are sent as: registered on first use (the window runs no
// GApplication of its own), under the id of the installed desktop file, so the notification
// server shows its name and icon.
GApplication* notifyingApplication() {
  static GApplication* app = [] {
    GApplication* a = g_application_new("org.tarrow.ordovan", G_APPLICATION_NON_UNIQUE);
    if (!g_application_register(a, nullptr, nullptr)) {
      g_object_unref(a);
      return static_cast<GApplication*>(nullptr);
    }
    return a;
  }();
  return app;
}

class LinuxPlatform final : public Platform {
 public:
  PlatformStatus notify(const std::string& id, const std::string& title,
                        const std::string& body) override {
    GApplication* app = notifyingApplication();
    if (app == nullptr) return {false, "No session bus for desktop notifications"};
    GNotification* n = g_notification_new(title.c_str());
    g_notification_set_body(n, body.c_str());
    g_notification_set_priority(n, G_NOTIFICATION_PRIORITY_URGENT);
    g_application_send_notification(app, id.c_str(), n);
    g_object_unref(n);
    return {};
  }

  std::string deliverablesDir() override { return deliverables::deliverablesDir(); }

  PlatformStatus revealFile(const std::string& path) override {
    GFile* file = g_file_new_for_path(path.c_str());
    if (!g_file_query_exists(file, nullptr)) {
      g_object_unref(file);
      return {false, std::strerror(ENOENT)};
    }
    char* uri = g_file_get_uri(file);
    PlatformStatus status;
    if (!showItemOverDbus(uri)) {
      GFile* parent = g_file_get_parent(file);
      char* folder = g_file_get_uri(parent ? parent : file);
      status = launchDefault(folder);
      g_free(folder);
      if (parent) g_object_unref(parent);
    }
    g_free(uri);
    g_object_unref(file);
    return status;
  }

  PlatformStatus openAddress(const std::string& address) override {
    // The same limit as the granted operation: a file: or custom-scheme address never reaches
    // the system's handlers, whoever asks.
    if (!isExternalAddress(address))
      return {false, "Only web, mailto and tel addresses can be opened"};
    return launchDefault(address.c_str());
  }

  PlatformStatus openFile(const std::string& path) override {
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    const PlatformStatus status = launchDefault(uri);
    g_free(uri);
    g_object_unref(file);
    return status;
  }
};

}  // namespace

Platform& systemPlatform() {
  static LinuxPlatform platform;
  return platform;
}

}  // namespace ordovan::shell
