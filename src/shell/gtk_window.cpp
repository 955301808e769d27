#include "shell/gtk_window.hpp"

#include <algorithm>

#include "shell/gtk_asset_server.hpp"

namespace vesko::shell {

namespace {

// The colour behind the page when the screen cannot show transparency: the
// page's own backdrop colour, so that the window is dark from its first frame,
// before the web view has drawn anything.
constexpr GdkRGBA kOpaqueFallback{10 / 255.0, 10 / 255.0, 14 / 255.0, 1.0};
constexpr const char* kOpaqueFallbackCss = "window { background-color: #0a0a0e; }";

// Resolves once the page has drawn a frame: the second animation frame of a
// shown page comes after the first one has been drawn.
constexpr const char* kAwaitDrawnFrame =
    "await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));";
// How long a window shown again stays covered when the page never draws (a
// page stuck in a script; a busy machine's page answers within a few seconds):
// after that it shows whatever the view has.
constexpr guint kCoverLimitMs = 5000;
// The page's own frame reaches the window some time after the page says it has
// drawn it (the web process paints and composites on threads of its own, and
// may first hand over the old picture again; on a busy machine up to a second
// later): the cover goes with the first drawing of the view that differs from
// the one the window was hidden with, or after this long when none does (a
// page that looks as it did).
constexpr guint kFrameHandOverLimitMs = 2000;
// The view's look is compared at this fraction of its size.
constexpr int kLookScale = 8;

// Paints the window itself in the fallback colour (GTK's theme would paint it
// light grey until the web view's first frame).
void paint_window_dark(GtkWidget* window) {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kOpaqueFallbackCss, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

}  // namespace

ShellWindow::ShellWindow(const WindowDefinition& definition, const std::optional<WindowIcon>& icon,
                         WebKitWebContext* context, WebKitUserContentManager* content,
                         bool automation)
    : definition_(definition) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(window_);
  gtk_window_set_title(w, definition.title.c_str());
  gtk_window_set_decorated(w, definition.decorations);
  gtk_window_set_resizable(w, definition.resizable);
  if (definition.center) gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  const int width = static_cast<int>(definition.width),
            height = static_cast<int>(definition.height);
  gtk_window_set_default_size(w, width, height);
  if (!definition.resizable) {
    // A fixed size: minimum and maximum are the content size.
    GdkGeometry hints{};
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    gtk_window_set_geometry_hints(
        w, nullptr, &hints, static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  }
  if (icon) {
    GBytes* pixels = g_bytes_new_static(icon->rgba.data(), icon->rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(
        pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
        static_cast<int>(icon->height), static_cast<int>(icon->width * 4));
    gtk_window_set_icon(w, pixbuf);
    g_object_unref(pixbuf);
    g_bytes_unref(pixels);
  }

  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                   "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);

  GdkScreen* screen = gtk_widget_get_screen(window_);
  GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
  composited_ = definition.transparent && rgba != nullptr && gdk_screen_is_composited(screen);
  if (composited_) {
    gtk_widget_set_visual(window_, rgba);
    gtk_widget_set_app_paintable(window_, TRUE);
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  } else {
    paint_window_dark(window_);
    webkit_web_view_set_background_color(view_, &kOpaqueFallback);
  }

  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings,
#ifdef VESKO_DEVTOOLS
                                              TRUE
#else
                                              FALSE
#endif
  );
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(on_button_release), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect_after(view_, "draw", G_CALLBACK(on_view_draw), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
}

ShellWindow::~ShellWindow() {
  uncover();
  if (pressed_ != nullptr) gdk_event_free(pressed_);
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(window_);
  }
}

void ShellWindow::load(const std::string& uri) {
  webkit_web_view_load_uri(view_, uri.c_str());
}

void ShellWindow::present() {
  if (!definition_.visible) return;
  gtk_widget_show_all(window_);
  if (definition_.focus) {
    gtk_window_present(GTK_WINDOW(window_));
    gtk_widget_grab_focus(GTK_WIDGET(view_));
  }
}

Status ShellWindow::minimize() {
  if (destroyed()) return fail("the window is closed");
  gtk_window_iconify(window());
  return {};
}

Status ShellWindow::close() {
  if (destroyed()) return fail("the window is closed");
  gtk_window_close(window());
  return {};
}

Status ShellWindow::show() {
  if (destroyed()) return fail("the window is closed");
  if (!gtk_widget_get_visible(window_)) cover_until_page_drawn();
  gtk_widget_show(window_);
  gtk_window_present(window());
  return {};
}

Status ShellWindow::hide() {
  if (destroyed()) return fail("the window is closed");
  // A window minimised first has no look on screen to hide.
  hidden_look_ = gtk_widget_get_mapped(window_) ? look_of_view() : std::vector<unsigned char>{};
  gtk_widget_hide(window_);
  return {};
}

void ShellWindow::cover_until_page_drawn() {
  uncover();
  covered_ = true;
  page_drawn_ = false;
  cover_wait_ = g_cancellable_new();
  webkit_web_view_call_async_javascript_function(view_, kAwaitDrawnFrame, -1, nullptr, nullptr,
                                                 nullptr, cover_wait_, on_page_drawn, this);
  cover_timeout_ = g_timeout_add(kCoverLimitMs, on_cover_timeout, this);
}

void ShellWindow::uncover() {
  if (cover_wait_ != nullptr) {
    g_cancellable_cancel(cover_wait_);
    g_object_unref(cover_wait_);
    cover_wait_ = nullptr;
  }
  if (cover_timeout_ != 0) {
    g_source_remove(cover_timeout_);
    cover_timeout_ = 0;
  }
  if (cover_check_ != 0) {
    g_source_remove(cover_check_);
    cover_check_ = 0;
  }
  if (covered_) {
    covered_ = false;
    if (window_ != nullptr) gtk_widget_queue_draw(GTK_WIDGET(view_));
  }
}

void ShellWindow::on_page_drawn(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) g_error_free(error);
  // A cancelled wait belongs to a cover already lifted (or a window gone).
  if (cancelled) return;
  auto* self = static_cast<ShellWindow*>(data);
  if (!self->covered_) return;
  self->page_drawn_ = true;
  if (self->cover_timeout_ != 0) g_source_remove(self->cover_timeout_);
  self->cover_timeout_ = g_timeout_add(kFrameHandOverLimitMs, on_cover_timeout, self);
  // The new frame may have come in before the page's word.
  gtk_widget_queue_draw(GTK_WIDGET(self->view_));
}

gboolean ShellWindow::on_cover_check(gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  self->cover_check_ = 0;
  if (self->covered_ && self->look_of_view() != self->hidden_look_) self->uncover();
  return G_SOURCE_REMOVE;
}

std::vector<unsigned char> ShellWindow::look_of_view() {
  GtkWidget* view = GTK_WIDGET(view_);
  const int width = std::max(1, gtk_widget_get_allocated_width(view) / kLookScale);
  const int height = std::max(1, gtk_widget_get_allocated_height(view) / kLookScale);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 1.0 / kLookScale, 1.0 / kLookScale);
  sampling_ = true;
  gtk_widget_draw(view, cr);
  sampling_ = false;
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<unsigned char> look;
  if (data != nullptr && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    look.assign(data, data + static_cast<size_t>(cairo_image_surface_get_stride(surface)) * height);
  }
  cairo_surface_destroy(surface);
  return look;
}

gboolean ShellWindow::on_cover_timeout(gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  self->cover_timeout_ = 0;
  self->uncover();
  return G_SOURCE_REMOVE;
}

gboolean ShellWindow::on_view_draw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  if (!self->covered_ || self->sampling_) return FALSE;
  // Once the page has drawn its state, each drawing of the view may bring its
  // frame: looked at outside this drawing, the cover staying until then.
  if (self->page_drawn_ && self->cover_check_ == 0) {
    self->cover_check_ = g_idle_add(on_cover_check, self);
  }
  // Drawn over the view's own drawing, which goes on underneath (so the page's
  // new frames keep arriving): what the window shows before the page's first
  // frame, nothing where the screen shows transparency, else the fallback colour.
  const GdkRGBA colour = self->composited_ ? GdkRGBA{0, 0, 0, 0} : kOpaqueFallback;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  gdk_cairo_set_source_rgba(cr, &colour);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

Status ShellWindow::set_focus() {
  if (destroyed()) return fail("the window is closed");
  gtk_window_present(window());
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  return {};
}

Status ShellWindow::start_dragging() {
  if (destroyed()) return fail("the window is closed");
  if (pressed_ == nullptr) return fail("cannot start dragging: no mouse button is held");
  const GdkEventButton& press = pressed_->button;
  gtk_window_begin_move_drag(window(), static_cast<int>(press.button),
                             static_cast<int>(press.x_root), static_cast<int>(press.y_root),
                             press.time);
  gdk_event_free(pressed_);
  pressed_ = nullptr;
  return {};
}

gboolean ShellWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
    if (self->pressed_ != nullptr) gdk_event_free(self->pressed_);
    self->pressed_ = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
  }
  return FALSE;  // the page still sees the press
}

gboolean ShellWindow::on_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  if (event->button == 1 && self->pressed_ != nullptr) {
    gdk_event_free(self->pressed_);
    self->pressed_ = nullptr;
  }
  return FALSE;
}

gboolean ShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_uri(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Leaving the program's pages: never in this view. A link the user
  // followed goes to the system browser (if the opener allows it); a dropped
  // file or a script's redirect simply does not load.
  webkit_policy_decision_ignore(decision);
  const auto navigation = webkit_navigation_action_get_navigation_type(action);
  const bool followed_link = navigation == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                             type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  if (followed_link && webkit_navigation_action_is_user_gesture(action) && uri != nullptr &&
      self->on_external_link) {
    self->on_external_link(uri);
  }
  return TRUE;
}

void ShellWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  if (event == WEBKIT_LOAD_FINISHED && self->on_load_finished) self->on_load_finished();
}

void ShellWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  self->window_ = nullptr;
  if (self->on_destroyed) self->on_destroyed();
}

void ShellWindow::on_view_close(WebKitWebView*, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  if (self->window_ != nullptr) gtk_widget_destroy(self->window_);
}

gboolean ShellWindow::on_window_state(GtkWidget* widget, GdkEventWindowState* event,
                                      gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  // Not maximizable: undo a maximize that a window manager applied anyway.
  if (!self->definition_.maximizable && (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) &&
      (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED)) {
    gtk_window_unmaximize(GTK_WINDOW(widget));
  }
  return FALSE;
}

}  // namespace vesko::shell
