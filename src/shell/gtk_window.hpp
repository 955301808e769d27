// The launcher's one window: a GtkWindow holding the web view, made from the
// window definition (size, centring, no decorations, not resizable, not
// maximizable, transparent with an opaque fallback when the screen has no
// compositor), with the window operations the page may call. Main thread only.
//
// A window shown again after being hidden does not show the frame it was
// hidden with: the web view keeps drawing "nothing" (transparent, or the dark
// fallback colour) until the page has drawn its current state and the view
// holds a frame other than the one it was hidden with.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "shell/app_context.hpp"

namespace vesko::shell {

class ShellWindow {
 public:
  ShellWindow(const WindowDefinition& definition, const std::optional<WindowIcon>& icon,
              WebKitWebContext* context, WebKitUserContentManager* content, bool automation);
  ~ShellWindow();
  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;

  GtkWindow* window() const { return GTK_WINDOW(window_); }
  WebKitWebView* view() const { return view_; }
  const WindowDefinition& definition() const { return definition_; }
  bool composited() const { return composited_; }
  bool destroyed() const { return window_ == nullptr; }

  void load(const std::string& uri);
  void present();

  Status minimize();
  Status close();
  Status show();
  Status hide();
  Status set_focus();
  Status start_dragging();

  // Navigation away from the program's pages is refused and handed here
  // (the opener decides whether the address goes to the system browser).
  std::function<void(const std::string&)> on_external_link;
  // The page finished loading.
  std::function<void()> on_load_finished;
  // The window is gone (the main loop should end).
  std::function<void()> on_destroyed;

 private:
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_view_draw(GtkWidget*, cairo_t* cr, gpointer self);
  static void on_page_drawn(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_cover_timeout(gpointer self);
  static gboolean on_cover_check(gpointer self);

  // Hides what the web view last drew, once the window is shown again, until
  // the page has drawn a frame and the view holds one other than the hidden one.
  void cover_until_page_drawn();
  void uncover();
  // A small copy of what the web view draws now, made without the cover.
  std::vector<unsigned char> look_of_view();

  WindowDefinition definition_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GdkEvent* pressed_ = nullptr;  // the button press a drag may start from
  bool composited_ = false;
  bool covered_ = false;
  bool page_drawn_ = false;                 // the page has said it drew its state since the show
  GCancellable* cover_wait_ = nullptr;      // the pending wait for the page's frame
  guint cover_timeout_ = 0;                 // the limit of that wait
  guint cover_check_ = 0;                   // a pending look at the view's new drawing
  bool sampling_ = false;                   // look_of_view() is drawing the view
  std::vector<unsigned char> hidden_look_;  // the view's look when the window was hidden
};

}  // namespace vesko::shell
