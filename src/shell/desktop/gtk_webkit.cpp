// The Linux window: GTK 3 + WebKitGTK 4.1. Everything the page loads comes through the ordovan://
// scheme (embedded assets, /api/ commands, /shell/ operations), so the page's origin never changes
// between versions and no network address is involved. Commands run on GLib's worker threads and
// are answered back on the main loop, so a long export or pull never freezes the window.
//
// This file is the window module (ordovan-window.so): it reaches the application only through the
// host it is handed (window_module.hpp), and exports nothing but its entry table.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "shell/desktop/blob_stream.hpp"
#include "shell/desktop/form_parts.hpp"
#include "shell/desktop/window_module.hpp"
#include "shell/request_adapter.hpp"

namespace ordovan::shell {

namespace {

constexpr const char* kIdentifier = "org.tarrow.ordovan";
constexpr int kWidth = 1440;
constexpr int kHeight = 900;
constexpr int kMinWidth = 1024;
constexpr int kMinHeight = 680;

struct Shell {
  WindowHost* host = nullptr;
};

// One command on its way to a worker thread and back.
struct Job {
  Shell* shell = nullptr;
  SchemeRequest request;
  SchemeResponse response;
};

std::string header(SoupMessageHeaders* headers, const char* name) {
  const char* v = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  return v ? v : "";
}

// The whole request body, or nullopt when it exceeds the limit.
std::optional<std::string> readBody(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  std::string buffer(64 * 1024, '\0');
  bool tooLarge = false;
  for (;;) {
    const gssize n = g_input_stream_read(stream, buffer.data(), buffer.size(), nullptr, nullptr);
    if (n <= 0) break;
    if (body.size() + static_cast<std::size_t>(n) > kMaxBodyBytes) {
      tooLarge = true;
      break;
    }
    body.append(buffer.data(), static_cast<std::size_t>(n));
  }
  g_object_unref(stream);
  if (tooLarge) return std::nullopt;
  return body;
}

std::map<std::string, std::string> queryOf(const char* uri) {
  std::map<std::string, std::string> out;
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED_QUERY, nullptr);
  if (!parsed) return out;
  if (const char* q = g_uri_get_query(parsed)) {
    if (GHashTable* params = g_uri_parse_params(q, -1, "&", G_URI_PARAMS_WWW_FORM, nullptr)) {
      GHashTableIter it;
      gpointer k = nullptr;
      gpointer v = nullptr;
      g_hash_table_iter_init(&it, params);
      while (g_hash_table_iter_next(&it, &k, &v))
        out[static_cast<const char*>(k)] = static_cast<const char*>(v);
      g_hash_table_unref(params);
    }
  }
  g_uri_unref(parsed);
  return out;
}

std::string hostOf(const char* uri) {
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  std::string host = parsed && g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  if (parsed) g_uri_unref(parsed);
  return host;
}

// The answer's body as WebKit reads it: a large blob from the store as it is read, anything else
// from the one buffer it was built in.
GInputStream* bodyStream(SchemeResponse& r, gint64& length) {
  if (r.stream) {
    length = r.stream->length;
    return blobInputStream(std::move(*r.stream));
  }
  auto* owned = new std::string(std::move(r.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  length = static_cast<gint64>(g_bytes_get_size(bytes));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  return stream;
}

void finish(WebKitURISchemeRequest* request, SchemeResponse& r) {
  gint64 length = 0;
  GInputStream* stream = bodyStream(r, length);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, r.contentType.c_str());
  // WebKit takes the type from the header list once one is given, and nosniff then refuses a
  // style sheet without it.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", r.contentType.c_str());
  for (const auto& [name, value] : r.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void runJob(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<Job*>(data);
  job->response = job->shell->host->answer(std::move(job->request));
  g_task_return_boolean(task, TRUE);
}

void jobDone(GObject*, GAsyncResult* result, gpointer requestPtr) {
  auto* request = static_cast<WebKitURISchemeRequest*>(requestPtr);
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  finish(request, job->response);
  g_object_unref(request);
}

void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  auto job = std::make_unique<Job>();
  job->shell = shell;
  SchemeRequest& r = job->request;
  r.host = hostOf(uri);
  r.path = webkit_uri_scheme_request_get_path(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  r.method = method ? method : "GET";
  r.origin = header(headers, "Origin");
  r.contentType = header(headers, "Content-Type");
  if (const std::string range = header(headers, "Range"); !range.empty()) r.range = range;

  if (!shell->host->carriesBody(r.path)) {  // assets: answered at once
    SchemeResponse answer = shell->host->answer(std::move(r));
    finish(request, answer);
    return;
  }
  r.query = queryOf(uri);
  auto body = readBody(request);
  if (!body) {
    SchemeResponse tooLarge;
    tooLarge.status = 413;
    tooLarge.body = std::string(R"({"error":")") + kUploadTooLarge + "\"}";
    finish(request, tooLarge);
    return;
  }
  if (g_str_has_prefix(r.contentType.c_str(), "multipart/form-data")) {
    readFormParts(r.contentType, *body, r);
  } else {
    r.body = std::move(*body);
  }
  GTask* task = g_task_new(nullptr, nullptr, jobDone, g_object_ref(request));
  g_task_set_task_data(task, job.release(), [](gpointer p) { delete static_cast<Job*>(p); });
  g_task_run_in_thread(task, runJob);
  g_object_unref(task);
}

LinkClick clickOf(WebKitNavigationAction* action, bool newWindow) {
  const guint mods = webkit_navigation_action_get_modifiers(action);
  LinkClick click;
  click.opensNewWindow = newWindow;
  click.button = static_cast<int>(webkit_navigation_action_get_mouse_button(action));
  click.ctrl = (mods & GDK_CONTROL_MASK) != 0;
  click.shift = (mods & GDK_SHIFT_MASK) != 0;
  click.alt = (mods & GDK_MOD1_MASK) != 0;
  click.super = (mods & (GDK_SUPER_MASK | GDK_META_MASK)) != 0;
  return click;
}

bool staysInWindow(const char* uri) {
  return g_str_has_prefix(uri, "ordovan:") || g_str_has_prefix(uri, "about:") ||
         g_str_has_prefix(uri, "blob:") || g_str_has_prefix(uri, "data:");
}

// The link rule, and the window never leaving its own origin: a page from elsewhere would share
// the interface's view of the command API. Web, mailto and tel addresses go to the system's
// default handler; the window opens no second window.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    if (!webkit_response_policy_decision_is_mime_type_supported(
            WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
      webkit_policy_decision_download(decision);
      return TRUE;
    }
    return FALSE;
  }
  const bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri) uri = "";
  const LinkClick click = clickOf(action, newWindow);
  // The interface's own PDF (the quick-start guide) would replace the interface in the window:
  // it goes to the default handler from the cache folder instead, however the link was clicked.
  if (shell->host->openDocument(uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (!newWindow && staysInWindow(uri)) return FALSE;
  if (shell->host->opensExternally(uri, click) ||
      (!newWindow && shell->host->isExternalAddress(uri)))
    shell->host->openAddress(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The window's icons: the PNGs rendered from the mark at build time, the 32-pixel one first
// (the window's own icon), the larger ones for task switchers that show more.
GList* windowIcons(WindowHost& host) {
  GList* icons = nullptr;
  for (const char* path :
       {"/icon-32.png", "/icon-16.png", "/icon-64.png", "/icon-128.png", "/icon-256.png"}) {
    const std::string png = host.asset(path);
    if (png.empty()) continue;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) continue;
    const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()),
                                              png.size(), nullptr) &&
                      gdk_pixbuf_loader_close(loader, nullptr);
    if (GdkPixbuf* pixbuf = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr)
      icons = g_list_append(icons, g_object_ref(pixbuf));
    g_object_unref(loader);
  }
  return icons;
}

WebKitWebView* onCreateWebView(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

// WebKitWebDriver's session drives the one window there is.
void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Ordovan");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateWebView), view);
}

// The page's storage under the user's data and cache folders, apart from the workspaces.
WebKitWebContext* newContext(bool automation) {
  if (automation) return webkit_web_context_new_ephemeral();
  char* data = g_build_filename(g_get_user_data_dir(), "ordovan", "webview", nullptr);
  char* cache = g_build_filename(g_get_user_cache_dir(), "ordovan", "webview", nullptr);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data, "base-cache-directory", cache, nullptr);
  g_free(data);
  g_free(cache);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return context;
}

bool windowOpenDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if (!((x && *x) || (w && *w))) return false;
  // Both halves of WM_CLASS (and the Wayland app id) are the identifier, which is also the name
  // of the desktop entry and its StartupWMClass: the task switcher then shows the entry's icon.
  // GTK sets the class from the program name, capitalised, as it starts, so it is set after.
  g_set_prgname(kIdentifier);
  g_set_application_name("Ordovan");
  if (!gtk_init_check(nullptr, nullptr)) return false;
  gdk_set_program_class(kIdentifier);
  return true;
}

int windowRun(const DesktopOptions& options, WindowHost& host) {
  Shell shell{&host};

  WebKitWebContext* context = newContext(options.automation);
  webkit_web_context_register_uri_scheme(context, kSchemeName, onSchemeRequest, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kSchemeName);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kSchemeName);

  WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                     "is-controlled-by-automation",
                                                     options.automation ? TRUE : FALSE, nullptr));
  if (options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), view);
  }
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, options.automation ? TRUE : FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), &shell);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Ordovan");
  gtk_window_set_role(GTK_WINDOW(window), "main");
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  GList* icons = windowIcons(host);
  gtk_window_set_icon_list(GTK_WINDOW(window), icons);
  g_list_free_full(icons, g_object_unref);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, kStartAddress);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
  gtk_main();
  g_object_unref(context);
  return 0;
}

}  // namespace
}  // namespace ordovan::shell

extern "C" __attribute__((visibility("default"))) const ordovan::shell::WindowModule*
ordovan_window_module() {
  static const ordovan::shell::WindowModule module{ordovan::shell::kWindowModuleAbi,
                                                   ordovan::shell::windowOpenDisplay,
                                                   ordovan::shell::windowRun};
  return &module;
}
